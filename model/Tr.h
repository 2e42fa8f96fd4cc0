#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The application's text function. Its texts are English and stay English in every language
// (only the kit's own texts are translated); every user text passes through here before it is
// filled, so a table can be added later without touching the callers.
inline juce::String tr (const char* english)
{
    return english == nullptr ? juce::String() : juce::String::fromUTF8 (english);
}
}
