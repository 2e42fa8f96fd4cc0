#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvell::appkit::chrome
{
// The colours and font of every chrome widget; each widget keeps its own copy.
struct ChromeTheme
{
    juce::Colour background { 0xff0e1014u }; // the bar, the blister; menus brightened
    juce::Colour hairline { 0x12ffffffu };   // the underline
    juce::Colour accent { 0xff9778ffu };     // pressed step arrows, the selected register, menu highlight
    juce::Colour signal { 0xffff8a3du };     // marks and badges
    juce::Colour text { 0xffd8d8d8u };       // text under the mouse, menu text
    juce::Colour dim { 0x99ffffffu };        // resting text, menu section headers
    juce::Colour bright { 0xffffffffu };     // text of a selected register
    juce::Typeface::Ptr typeface;            // null: the framework's default font
    float tracking = 0.0f;                   // extra space after each glyph, a fraction of the font height
};

// The font of chrome text at a height: the theme's typeface, else the default font in the
// given style.
juce::Font chromeFont (const ChromeTheme& theme, float height, int styleWithoutTypeface = juce::Font::plain);
}
