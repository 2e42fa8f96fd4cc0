#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's logo as a drawable. Message thread: the drawables are made on first use and kept
// for the life of the process.
namespace korvell::appkit::brand
{
// The logo in its own greys (white, 0x999999, 0x444444); null when its SVG cannot be parsed.
const juce::Drawable* quibMark();

// The logo tinted: white becomes the colour, 0x999999 the colour x 0.8, 0x444444 the colour x
// 0.45, each keeping the colour's alpha. White gives quibMark() itself; each colour is made once.
const juce::Drawable* quibMarkIn (juce::Colour colour);

namespace detail
{
// The logo's SVG text.
extern const char* const kQuibMarkSvg;
}
}
