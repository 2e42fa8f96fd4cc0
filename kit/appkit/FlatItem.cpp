/*
 * Draws a button as plain text, with an optional fainter prefix. Measuring and drawing use the
 * same font and tracking, which keeps the shortened text and the centring in step with what
 * appears on screen.
 */
#include "kit/appkit/FlatItem.h"

#include "kit/appkit/TrackedText.h"

namespace korvell::appkit::chrome
{
namespace
{
// The gap between the prefix and the text, as a share of the font height.
constexpr float kPrefixGap = 0.45f;
}

FlatItem::FlatItem (const ChromeTheme& themeToUse, float fontHeight, bool fitText)
    : theme (themeToUse), heightPx (fontHeight), fit (fitText)
{
}

void FlatItem::setPrefix (const juce::String& text)
{
    prefixText = text;
    repaint();
}

juce::Font FlatItem::font() const
{
    return chromeFont (theme, heightPx);
}

float FlatItem::measure (const juce::String& text) const
{
    return lineWidth (font(), text, theme.tracking);
}

juce::String FlatItem::fitted (const juce::String& text, float room) const
{
    if (measure (text) <= room)
        return text;
    auto shorter = text;
    // Drops one character at a time and measures again with the dots. Trimming trailing spaces
    // avoids a blank before the dots. When nothing fits the result is just "...", even if that is
    // wider than the room.
    while (shorter.isNotEmpty())
    {
        shorter = shorter.dropLastCharacters (1).trimEnd();
        if (shorter.isEmpty() || measure (shorter + "...") <= room)
            break;
    }
    return shorter + "...";
}

void FlatItem::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto colour = (highlighted ? theme.text : theme.dim).withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f);
    const auto bounds = getLocalBounds().toFloat();
    const auto gap = kPrefixGap * heightPx;
    const auto prefixWidth = prefixText.isEmpty() ? 0.0f : measure (prefixText);
    // The prefix is never shortened; its width and the gap come off the room for the text, which
    // may then be negative and leave only the dots.
    const auto room = bounds.getWidth() - (prefixText.isEmpty() ? 0.0f : prefixWidth + gap);
    const auto text = fit ? fitted (getButtonText(), room) : getButtonText();

    if (prefixText.isEmpty())
    {
        g.setColour (colour);
        drawTextLine (g, text, font(), juce::Justification::centred, bounds, theme.tracking);
        return;
    }

    const auto textWidth = measure (text);
    // Centres prefix, gap and text as one group. With a 30 px prefix, a 5.4 px gap and 60 px of
    // text in 200 px, the group is 95.4 wide and starts at 52.3.
    const auto x0 = bounds.getX() + bounds.getWidth() / 2.0f - (prefixWidth + gap + textWidth) / 2.0f;
    g.setColour (colour.withMultipliedAlpha (0.5f));
    // The extra pixel of width here and below is slack against rounding in the measured width.
    drawTextLine (g, prefixText, font(), juce::Justification::left,
                  { x0, bounds.getY(), prefixWidth + 1.0f, bounds.getHeight() }, theme.tracking);
    g.setColour (colour);
    drawTextLine (g, text, font(), juce::Justification::left,
                  { x0 + prefixWidth + gap, bounds.getY(), textWidth + 1.0f, bounds.getHeight() }, theme.tracking);
}
}
