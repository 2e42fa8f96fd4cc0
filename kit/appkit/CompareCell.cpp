/*
 * Lays out two history arrows and a row of lettered register buttons, and passes their events on
 * to the cell's own callbacks. The child buttons are created once in the constructor and keep
 * their number; resized() places them. The arrows are drawn as paths, the back arrow being the
 * forward one mirrored.
 */
#include "kit/appkit/CompareCell.h"

#include <cmath>

namespace korvell::appkit::chrome
{
namespace detail
{
HistoryArrowButton::HistoryArrowButton (const ChromeTheme& themeToUse, int towards)
    : theme (themeToUse), direction (towards)
{
}

void HistoryArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto bounds = getLocalBounds().toFloat();
    if ((highlighted || pressed) && isEnabled())
    {
        g.setColour (theme.text.withAlpha (pressed ? 0.16f : 0.08f));
        g.fillRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (0.0f, bounds.getWidth() - 2.0f),
                                std::max (0.0f, bounds.getHeight() - 2.0f), 4.0f);
    }

    // An arc from -2.4 to 1.0 rad, clockwise from twelve o'clock, with its head at the end.
    constexpr float start = -2.4f, end = 1.0f;
    const auto centre = bounds.getCentre();
    const auto r = 0.26f * std::min (bounds.getWidth(), bounds.getHeight());
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, start, end, true);
    // Angles run clockwise from twelve o'clock and y points down, hence sine for x and minus
    // cosine for y. At 1.0 rad the end lies 0.84 r right of the centre and 0.54 r above it.
    const juce::Point<float> arcEnd (centre.x + r * std::sin (end), centre.y - r * std::cos (end));
    // The direction of travel at the arc's end; with its perpendicular below it turns the head to
    // follow the curve, so changing the end angle needs no other edit.
    const juce::Point<float> along (std::cos (end), std::sin (end));
    const juce::Point<float> across (-std::sin (end), std::cos (end));
    juce::Path head;
    head.addTriangle (arcEnd + along * (0.85f * r), arcEnd + across * (0.55f * r), arcEnd - across * (0.55f * r));

    if (direction == 0)
    {
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y);
        arc.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    g.setColour ((highlighted ? theme.text : theme.dim).withMultipliedAlpha (isEnabled() ? 1.0f : 0.35f));
    g.strokePath (arc, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (head);
}
}

// The count is clamped, so 0 gives one register and 12 gives eight; registerButton() does no range
// check and needs an index below registerCount().
CompareCell::CompareCell (int registers, const ChromeTheme& themeToUse)
    : back (themeToUse, 0), forward (themeToUse, 1), count (std::clamp (registers, 1, kMaxRegisters)), theme (themeToUse)
{
    // The handlers look up the cell's callbacks at the moment of the click, so these may be set or
    // replaced after construction, and an empty one is skipped.
    back.onClick = [this] { if (onBack) onBack(); };
    forward.onClick = [this] { if (onForward) onForward(); };
    addAndMakeVisible (back);
    addAndMakeVisible (forward);

    for (int i = 0; i < count; ++i)
    {
        auto button = std::make_unique<RegisterButton> (theme, i, juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i)));
        button->onClick = [this, i] { if (onSelect) onSelect (i); };
        button->onMenu = [this, i] { if (onMenu) onMenu (i); };
        button->onDrop = [this] (int from, int to) { if (onDrop) onDrop (from, to); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

void CompareCell::resized()
{
    const auto h = getHeight() - 10;
    back.setBounds (0, 5, 22, h);
    forward.setBounds (22, 5, 22, h);
    // The arrows end at 44 px and the registers begin at 56, leaving a 12 px gap; register C
    // (index 2) starts at 56 + 2 * 26 = 108.
    for (int i = 0; i < count; ++i)
        buttons[static_cast<std::size_t> (i)]->setBounds (kArrowsWidth + kRegisterWidth * i, 5, kRegisterWidth, h);
}
}
