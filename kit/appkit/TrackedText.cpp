/*
 * Picks the theme's font, and measures and draws a line whose glyphs are spread by a fraction of
 * the font's height. Drawing lays the glyphs out at the origin, spreads them, measures the result
 * and then moves it into the area in one step.
 */
#include "kit/appkit/TrackedText.h"

#include "kit/appkit/ChromeTheme.h"

#include <algorithm>

namespace korvell::appkit::chrome
{
namespace
{
juce::GlyphArrangement trackedGlyphs (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Tracking 0.06 at height 20 gives a step of 1.2, so the glyph at index 3 moves by 3.6 and the
    // first stays put. Negative tracking is drawn as 0.
    const auto step = std::max (tracking, 0.0f) * font.getHeight();
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs (i, 1, static_cast<float> (i) * step, 0.0f);
    return glyphs;
}
}

juce::Font chromeFont (const ChromeTheme& theme, float height, int styleWithoutTypeface)
{
    // The style argument counts only in the fallback below.
    if (theme.typeface != nullptr)
        return juce::Font (theme.typeface).withHeight (height);
    return juce::Font (height, styleWithoutTypeface);
}

float lineWidth (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Glyphs are counted, not characters, since a font may join several characters into one glyph.
    const auto count = glyphs.getNumGlyphs();
    const auto width = font.getStringWidthFloat (text);
    return count >= 2 ? width + static_cast<float> (count - 1) * tracking * font.getHeight() : width;
}

void drawTextLine (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Justification justification, juce::Rectangle<float> area, float tracking)
{
    if (text.isEmpty())
        return;
    auto glyphs = trackedGlyphs (font, text, tracking);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    float left = area.getX() + area.getWidth() / 2.0f - box.getWidth() / 2.0f;
    if (justification.testFlags (juce::Justification::right))
        left = area.getRight() - box.getWidth();
    else if (justification.testFlags (juce::Justification::left))
        left = area.getX();
    // The glyphs lie on baseline 0, so the vertical shift is the new baseline: ascent 12 and
    // descent 4 in an area from 0 to 30 give 19, with the text reaching from 7 to 23.
    glyphs.moveRangeOfGlyphs (0, -1, left - box.getX(),
                              area.getY() + area.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f);
    glyphs.draw (g);
}
}
