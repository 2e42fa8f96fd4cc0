#pragma once

#include "export/CountedStream.h"
#include "export/PackJob.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The pack build's last stage: the finished pack folder becomes one zip at the target.
namespace vesk::packexport::detail
{
// The framework's zip writer has no zip64: it counts entries in 16 bits and sizes and offsets
// in 32, and wraps silently beyond.
inline constexpr std::size_t kMaxZipEntries = 65535;
inline constexpr std::uint64_t kMaxZipBytes = 0xFFFFFFFFull;

struct ZipEntry
{
    juce::File file;
    juce::String name; // inside the zip, "/" between folders
    std::int64_t bytes = 0;
};

// True when a sorts before b: character by character, both upper-cased, a head before what
// it begins; paths that differ only in letter case fall back to their exact characters.
bool zipOrderBefore (const juce::String& a, const juce::String& b);

// Every file under the pack folder, in zip order, under the title folder; the pack file is named
// after the title but sorted by its own name.
std::vector<ZipEntry> zipEntries (const juce::File& packFolder, const juce::File& packFile, const juce::String& title);

// The most bytes a zip of these entries can take: stored or deflated data, both headers, the
// central directory's end.
std::uint64_t zipSizeBound (const std::vector<ZipEntry>& entries);

// Why a zip of this many entries and at most this many bytes cannot be written; empty when it can.
std::string zipLimitProblem (std::size_t entryCount, std::uint64_t sizeBound);

// Lets the builder write the whole zip through a CountedStream over out; false when the builder
// failed or any of its writes was refused or failed.
bool writeZip (const juce::ZipFile::Builder& builder, juce::OutputStream& out, std::int64_t total,
               CountedStream::ProgressFn progress);

// Zips the pack folder into a temporary file beside the target and moves it over the target.
// Sets the result's fileCount, bytes, kind and message; reports 0.8 to 0.99 while writing and 1.0
// when in place. The target is touched only by the final move; no temporary file outlives the call.
void zipPack (const juce::File& packFolder, const juce::File& packFile, const juce::String& title,
              const juce::File& target, const Progress& progress, Built& built);
}
