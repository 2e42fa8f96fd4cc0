#pragma once

#include "export/PackJob.h"
#include "export/ZipWrite.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The pack build's last stage: the finished pack folder becomes one zip at the target.
namespace vesk::packexport::detail
{
// True when a sorts before b: character by character, both upper-cased, a head before what
// it begins; paths that differ only in letter case fall back to their exact characters.
bool zipOrderBefore (const juce::String& a, const juce::String& b);

// Every file under the pack folder, in zip order, under the title folder; the pack file is named
// after the title but sorted by its own name.
std::vector<ZipEntry> zipEntries (const juce::File& packFolder, const juce::File& packFile, const juce::String& title);

// The most bytes a zip of these entries can take: stored or deflated data, both headers, the
// central directory's end.
std::uint64_t zipSizeBound (const std::vector<ZipEntry>& entries);

// Zips the pack folder into a temporary file beside the target and moves it over the target.
// Sets the result's fileCount, bytes, kind and message; reports 0.8 to 0.99 while writing and 1.0
// when in place. The target is touched only by the final move; no temporary file outlives the call.
void zipPack (const juce::File& packFolder, const juce::File& packFile, const juce::String& title,
              const juce::File& target, const Progress& progress, Built& built);
}
