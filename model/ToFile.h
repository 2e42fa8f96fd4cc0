#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

namespace vesk
{
// The path's bytes read as UTF-8: the inverse of appdata::pathString. Any thread.
juce::File toFile (const std::filesystem::path& path);
}
