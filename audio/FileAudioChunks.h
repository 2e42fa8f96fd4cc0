#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace juce
{
class InputStream;
}

// The chunk list of a WAV (RIFF or RF64) or AIFF (FORM) file, walked by its sizes as the
// framework's readers walk it while they open the file, with the metadata chunks hidden from them
// (FileAudio). One walk serves the readers' hiding, the AIFF check of what the SSND chunk holds
// and the import fuzz target's count of the frames a file holds.
namespace vesk::fileaudio
{
struct Chunk
{
    std::array<char, 4> id {};
    // The offset of the chunk's id; its body starts 8 bytes on.
    std::int64_t at = 0;
    // The body's length as the reader takes it: the header's, or for an RF64 data chunk the one
    // its ds64 chunk gives. It may reach past the end of the file.
    std::uint64_t length = 0;

    bool is (const char* kind) const noexcept;
};

// The most chunks a file may have: recorders write a few dozen, and the readers walk every one with
// a read of its own, so a file of millions of tiny chunks would hold the window for minutes.
inline constexpr std::size_t kMostChunks = 4096;

struct FileAudioChunks
{
    bool aiff = false;
    // Every chunk whose header the reader reads, in file order, up to the chunk it stops at;
    // empty for a file of another kind. At most kMostChunks.
    std::vector<Chunk> chunks;
    // The reader would walk more than kMostChunks chunks: the file is refused as unreadable, and
    // chunks holds only the first kMostChunks.
    bool tooMany = false;

    // The sample chunks among them: "SSND" in an AIFF file, "data" in a WAV file. Any thread:
    // wait-free.
    std::size_t sampleChunks() const noexcept;
};

// Walks the file from its start, reading the headers through a small buffer; the stream's
// position is left anywhere. Time and memory are bounded by kMostChunks. Any thread but the audio
// thread; allocates.
FileAudioChunks walkChunks (juce::InputStream& in);

// The id the readers are given in place of the chunk's own, or null when they read its own.
// "JUNK", a chunk they skip by its size, for a metadata chunk the application never reads, and
// which the framework's parsers read past its end (XML), size allocations by (smpl, cue) or take
// quadratic time over (MARK); an empty one is hidden only in an AIFF file, as the WAV reader reads
// nothing of an empty metadata chunk. "iXML" for an empty chunk of a WAV file that the reader does
// not know: it stops at one and would never reach the samples after it, and reads nothing of an
// empty iXML chunk. Any thread: wait-free.
const char* idGivenToReader (const Chunk& chunk, bool aiff) noexcept;
}
