/*
 * Sorts mouse input on one register into a plain click, a popup request or a drag to another
 * register, and draws the register's state. mouseDown and mouseDrag classify the press and mouseUp
 * ends it; only a plain press reaches the TextButton handlers from start to end. A drag carries
 * the register's index as text, which the register under the pointer decodes with draggedIndex
 * before it shows interest or reports a drop.
 */
#include "kit/appkit/RegisterButton.h"

namespace korvell::appkit::chrome
{
namespace
{
constexpr float kCorner = 4.0f;
constexpr float kMarkPx = 4.0f;
}

RegisterButton::RegisterButton (const ChromeTheme& themeToUse, int index, const juce::String& letter)
    : juce::TextButton (letter), theme (themeToUse), registerIndex (index)
{
}

void RegisterButton::mouseDown (const juce::MouseEvent& e)
{
    // Remembered until the release, so that the base class sees neither the drag nor the release
    // of a press it was not told about. Set before onMenu runs; nothing of the button is touched
    // after that call.
    popupPress = e.mods.isPopupMenu();
    if (popupPress)
    {
        if (onMenu)
            onMenu();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void RegisterButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging && ! popupPress && e.getDistanceFromDragStart() > kDragThresholdPx)
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        {
            dragging = true;
            // The base class saw the press but will not see the release, so the pressed look is
            // taken back here.
            setState (juce::Button::buttonNormal);
            container->startDragging (juce::String (kDragPrefix) + juce::String (registerIndex), this,
                                      juce::ScaledImage(), false);
            return;
        }
    }
    if (! dragging && ! popupPress)
        juce::TextButton::mouseDrag (e);
}

void RegisterButton::mouseUp (const juce::MouseEvent& e)
{
    // The release that ends a drag stays here, so a drag does not count as a click on the register
    // it started from.
    if (dragging)
    {
        dragging = false;
        return;
    }
    if (popupPress)
    {
        popupPress = false;
        return;
    }
    juce::TextButton::mouseUp (e);
}

std::optional<int> RegisterButton::draggedIndex (const SourceDetails& details) const
{
    const auto description = details.description.toString();
    if (! description.startsWith (kDragPrefix))
        return std::nullopt;
    const auto number = description.fromFirstOccurrenceOf (kDragPrefix, false, false);
    // The empty test is needed because containsOnly accepts an empty string. For register 2, the
    // prefix followed by "0" gives 0, while "2", "-1" or nothing after it gives no value.
    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return std::nullopt;
    const auto from = number.getIntValue();
    return from == registerIndex ? std::nullopt : std::optional<int> (from);
}

bool RegisterButton::isInterestedInDragSource (const SourceDetails& details)
{
    return draggedIndex (details).has_value();
}

void RegisterButton::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void RegisterButton::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void RegisterButton::itemDropped (const SourceDetails& details)
{
    // itemDragExit may not follow a drop, so the hover frame is cleared here too.
    dropHover = false;
    repaint();
    if (const auto from = draggedIndex (details); from && onDrop)
        onDrop (*from, registerIndex);
}

void RegisterButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto r = getLocalBounds().toFloat();
    const bool selected = getToggleState();
    if (selected)
    {
        g.setColour (theme.accent.withAlpha (pressed ? 0.7f : 1.0f));
        g.drawRoundedRectangle (r.reduced (1.5f), kCorner, 1.5f);
    }
    else if (highlighted || pressed)
    {
        g.setColour (theme.text.withAlpha (pressed ? 0.16f : 0.08f));
        g.fillRoundedRectangle (r.reduced (1.0f), kCorner);
    }

    // Selection wins over hover, and an unset override falls back to the theme's colour.
    const auto ink = selected ? selectedInk.value_or (theme.bright)
                   : highlighted ? hoverInk.value_or (theme.text)
                                 : restingInk.value_or (theme.dim);
    g.setColour (ink);
    g.setFont (chromeFont (theme, fontHeight, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

    if (marked)
    {
        g.setColour (theme.signal.withAlpha (isEnabled() ? 0.95f : 0.4f));
        g.fillEllipse (r.getRight() - 7.0f, r.getY() + 3.0f, kMarkPx, kMarkPx);
    }
    if (dropHover)
    {
        g.setColour (theme.signal.withAlpha (0.9f));
        g.drawRoundedRectangle (r.reduced (1.0f), kCorner, 2.0f);
    }
}
}
