/*
 * Decodes the path's own characters as UTF-8, which presumes a platform whose paths are char
 * strings.
 */
#include "model/ToFile.h"

namespace vesk
{
juce::File toFile (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}
}
