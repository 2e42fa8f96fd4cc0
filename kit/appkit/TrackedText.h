#pragma once

#include <juce_graphics/juce_graphics.h>

// One line of text with extra space after each glyph. Message thread.
namespace korvell::appkit::chrome
{
// The glyphs' width in one line, plus (glyphs - 1) x tracking x the font's height.
float lineWidth (const juce::Font& font, const juce::String& text, float tracking);

// Draws the line in the area, vertically centred on the font's ascent and descent, placed by the
// justification's left (1), right (2) or otherwise centred flags.
void drawTextLine (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Justification justification, juce::Rectangle<float> area, float tracking);
}
