#pragma once

#include "export/CountedStream.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Writing a zip with the framework's builder, within what its format can hold.
namespace vesk::packexport::detail
{
// The framework's zip writer has no zip64: it counts entries in 16 bits and sizes and offsets
// in 32, and wraps silently beyond.
inline constexpr std::size_t kMaxZipEntries = 65535;
inline constexpr std::uint64_t kMaxZipBytes = 0xFFFFFFFFull;

// Why a zip of this many entries and at most this many bytes cannot be written; empty when it can.
std::string zipLimitProblem (std::size_t entryCount, std::uint64_t sizeBound);

// Adds a file under storedPath, stamped with its modification time. The framework's builder opens
// every added file at once and writes the seconds into the zip's time field unhalved (which puts
// entries up to a minute in the future); here the file opens only while its entry is written and
// the stamp is the one the field can hold, in two-second steps.
void addFile (juce::ZipFile::Builder& builder, const juce::File& file, int compressionLevel, const juce::String& storedPath);

// What the builder must be given so that its time field reads back as t, to the two seconds below.
juce::Time timeForZipField (juce::Time t);

// Lets the builder write the whole zip through a CountedStream over out; false when the builder
// failed or any of its writes was refused or failed.
bool writeZip (const juce::ZipFile::Builder& builder, juce::OutputStream& out, std::int64_t total,
               CountedStream::ProgressFn progress);
}
