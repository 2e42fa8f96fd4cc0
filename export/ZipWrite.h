#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Writing a zip of files, within what its format holds without zip64.
namespace vesk::packexport::detail
{
// No zip64: entries are counted in 16 bits, sizes and offsets in 32.
inline constexpr std::size_t kMaxZipEntries = 65535;
inline constexpr std::uint64_t kMaxZipBytes = 0xFFFFFFFFull;

// One file of a zip.
struct ZipEntry
{
    juce::File file;
    juce::String name; // inside the zip, "/" between folders
    std::int64_t bytes = 0; // the file's size when it was listed; a file of another size fails the zip
};

// Why a zip of this many entries and at most this many bytes cannot be written; empty when it can.
std::string zipLimitProblem (std::size_t entryCount, std::uint64_t sizeBound);

// The zip's time and date fields for t in local time: seconds halved, so that a reader shows the
// two seconds at or below t, never a later time; a time before 1980, which the fields cannot
// hold, as 1980-01-01 00:00.
std::pair<std::uint16_t, std::uint16_t> zipTimeAndDate (juce::Time t);

// How a zip is written.
struct ZipRun
{
    int compressionLevel = 6; // 0: every entry stored
    std::size_t mostThreads = 0; // 0: one per core
    // As the zip is written: the bytes written so far against the entries' sizes before
    // compression (so it usually ends below 1); false stops the zip before the next write.
    std::function<bool (double fraction)> progress;
    // The most bytes of the files read at once (with their deflated pieces beside them): entries up
    // to this size are read whole in batches of whole entries, a larger one a batch at a time.
    std::int64_t batchBytes = 32 << 20;
};

// Writes the entries to out in their order: each entry marked as made on Unix with its file's
// permission bits and modification time, its name in UTF-8 (flagged, and repeated in the Unicode
// path field when it is not ASCII, for readers that ignore the flag), deflated or stored where
// deflate would not make it smaller. The files are read and deflated in pieces of 1 MiB on
// worker threads and written in order on the calling thread, with at most some tens of MiB in
// memory at once: an entry larger than a batch is written as it is read and its header filled in
// after it, so out must be able to go back (a file or memory stream); one that deflate does not
// make smaller is then read again and written stored in its place. False when a file could not be
// read, was not its listed size or changed while it was read, a write failed, or progress said stop.
bool writeZip (const std::vector<ZipEntry>& entries, juce::OutputStream& out, const ZipRun& run);
}
