#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string_view>

// The maker's colours and wordmark typeface, shared by the kit's chrome and the application.
namespace korvell::appkit::brand
{
// The accent.
inline const juce::Colour violet { 0xff9778ffu };
// The secondary accent.
inline const juce::Colour lilac { 0xffb9a6ffu };
// Attention and warmth.
inline const juce::Colour orange { 0xffff8a3du };

// Entries 0 to 5 belong to the six microphone places in place order (four grille places, room,
// rear); 6 and 7 continue the cycle for lists longer than six.
inline const std::array<juce::Colour, 8> slotColours {
    juce::Colour { 0xffff8a3du }, juce::Colour { 0xff4fc3f7u }, juce::Colour { 0xfff06292u },
    juce::Colour { 0xff81c784u }, juce::Colour { 0xffb9a6ffu }, juce::Colour { 0xffffd54fu },
    juce::Colour { 0xffe57373u }, juce::Colour { 0xff4db6acu },
};

// A new typeface from the font the program carries as Base64 text; null when it cannot be
// decoded or loaded.
juce::Typeface::Ptr makeWordmarkTypeface();

// The shared wordmark typeface, made on the first call (thread-safe) and kept until the framework
// shuts down; may be null, in which case users draw in the framework's default font.
juce::Typeface::Ptr wordmarkTypeface();

namespace detail
{
// A typeface from a TrueType font stored as standard Base64 text; null on any fault.
juce::Typeface::Ptr typefaceFromBase64 (std::string_view base64);
}
}

namespace korvell::appkit::chrome
{
// The ink of the maker's line in the product header and the about panel.
inline const juce::Colour kMakerInk { 0xffac93ffu };
}
