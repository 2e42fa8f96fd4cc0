/*
 * Draws a label inside a pill-shaped outline and works out the width that label needs. The setters
 * store what painting and measuring later read and ask for a repaint, but they don't resize the
 * button, so a new label or theme calls for reading the preferred width again.
 */
#include "app/shell/DeviceButton.h"

#include "kit/appkit/TrackedText.h"

#include <cmath>

namespace vesk::ui
{
namespace
{
constexpr float kFontHeight = 11.0f;
constexpr int kOutlineRoom = 20;
}

DeviceButton::DeviceButton() : juce::Button ("device")
{
}

void DeviceButton::setTheme (const korvell::appkit::chrome::ChromeTheme& chromeTheme)
{
    theme = chromeTheme;
    repaint();
}

void DeviceButton::setLabel (const juce::String& text, bool needsAttention)
{
    label = text;
    attention = needsAttention;
    setTooltip (text);
    repaint();
}

juce::Font DeviceButton::font() const
{
    // Without a typeface in the theme, the default one is used at the same height.
    return theme.typeface != nullptr ? juce::Font (theme.typeface).withHeight (kFontHeight) : juce::Font (kFontHeight);
}

int DeviceButton::preferredWidth() const
{
    const auto f = font();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, label, 0.0f, 0.0f);
    const auto inkWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // Tracking adds one gap fewer than there are characters: five letters at tracking 0.1 add 4 *
    // 11 * 0.1 = 4.4. The max keeps an empty label from giving a negative gap.
    const auto spacing = static_cast<float> (std::max (0, label.length() - 1)) * f.getHeight() * theme.tracking;
    return static_cast<int> (std::ceil (inkWidth + spacing)) + kOutlineRoom;
}

void DeviceButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    // The half-pixel inset keeps the one-pixel stroke inside the bounds.
    const juce::Rectangle<float> box (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                                      std::max (0.0f, bounds.getHeight() - 1.0f));
    const bool lit = over || down;

    g.setColour ((attention ? theme.signal : theme.dim).withAlpha (lit ? 0.9f : 0.5f));
    g.drawRoundedRectangle (box, box.getHeight() / 2.0f, 1.0f);

    g.setColour (attention ? theme.signal : (lit ? theme.text : theme.dim));
    korvell::appkit::chrome::drawTextLine (g, label, font(), juce::Justification::centred, box, theme.tracking);
}
}
