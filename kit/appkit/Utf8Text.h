#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace korvell::appkit
{
// The framework's string of UTF-8 bytes that need not end in NUL. Any thread.
inline juce::String fromUtf8 (std::string_view bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}
}
