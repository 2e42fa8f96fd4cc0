#include "audio/FileAudioChunks.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace vesk::fileaudio
{
namespace
{
bool isOneOf (const Chunk& chunk, std::initializer_list<const char*> kinds) noexcept
{
    for (const auto* kind : kinds)
        if (chunk.is (kind))
            return true;
    return false;
}

// The chunks the WAV reader parses by their kind; it steps over any other by its size, and stops
// at an empty one.
bool wavReads (const Chunk& chunk) noexcept
{
    return isOneOf (chunk, { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" });
}

// The metadata chunks given to the readers as "JUNK" (idGivenToReader).
bool hiddenFromReader (const Chunk& chunk, bool aiff) noexcept
{
    return (aiff || chunk.length > 0)
        && isOneOf (chunk, { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn", "MARK", "COMT",
                             "basc", "cate" });
}

// The file's bytes at given offsets, as the readers read them: a value of which any byte lies
// past the end reads as zero. Reads go through a window of the file, so the headers of small
// chunks in a row cost one read of the stream between them, not a seek and a read each.
struct Bytes
{
    static constexpr int kWindow = 4096;

    juce::InputStream& in;
    std::int64_t size = in.getTotalLength();
    std::array<char, kWindow> window {};
    std::int64_t windowAt = 0;
    int windowBytes = 0;

    bool read (std::int64_t at, void* out, int count)
    {
        std::memset (out, 0, static_cast<std::size_t> (count));
        if (at < 0 || at > size - count)
            return false;
        if (at < windowAt || at + count > windowAt + windowBytes)
        {
            windowAt = at;
            windowBytes = 0;
            if (! in.setPosition (at))
                return false;
            windowBytes = std::max (0, in.read (window.data(), static_cast<int> (std::min<std::int64_t> (kWindow, size - at))));
            if (windowBytes < count)
                return false;
        }
        std::memcpy (out, window.data() + (at - windowAt), static_cast<std::size_t> (count));
        return true;
    }

    std::uint64_t value (std::int64_t at, int count, bool bigEndian)
    {
        std::uint8_t b[8] {};
        read (at, b, count);
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | b[bigEndian ? i : count - 1 - i];
        return v;
    }

    std::uint32_t little32 (std::int64_t at) { return static_cast<std::uint32_t> (value (at, 4, false)); }
    std::uint32_t big32 (std::int64_t at) { return static_cast<std::uint32_t> (value (at, 4, true)); }

    Chunk header (std::int64_t at, bool bigEndian)
    {
        Chunk chunk;
        read (at, chunk.id.data(), 4);
        chunk.at = at;
        chunk.length = bigEndian ? big32 (at + 4) : little32 (at + 4);
        return chunk;
    }

    bool spells (std::int64_t at, const char* kind)
    {
        char id[4];
        return read (at, id, 4) && std::memcmp (id, kind, 4) == 0;
    }
};

// The WAV reader gives up on a file whose format chunk names one of the Ogg Vorbis formats.
bool isOggVorbis (std::uint64_t format) noexcept
{
    for (const std::uint64_t vorbis : { 0x674f, 0x6750, 0x6751, 0x676f, 0x6770, 0x6771 })
        if (format == vorbis)
            return true;
    return false;
}

// Adds the chunk to the walk, or marks the walk as too long and says stop.
bool keep (FileAudioChunks& walked, const Chunk& chunk)
{
    if (walked.chunks.size() >= kMostChunks)
    {
        walked.tooMany = true;
        return false;
    }
    walked.chunks.push_back (chunk);
    return true;
}

void walkWav (Bytes& file, bool rf64, FileAudioChunks& walked)
{
    if (! file.spells (8, "WAVE"))
        return;
    // The end is counted in 64 bits from the RIFF size, or from the ds64 chunk's for RF64.
    std::uint64_t end = rf64 ? 0 : std::uint64_t { file.little32 (4) } + 8;
    std::int64_t at = 12;
    std::uint64_t dataLength = 0;
    if (rf64)
    {
        if (! file.spells (12, "ds64"))
            return;
        const auto length = file.little32 (16);
        if (length < 28)
            return;
        end = file.value (20, 8, false) + 8;
        dataLength = file.value (28, 8, false);
        at = 20 + static_cast<std::int64_t> (length) + (length & 1);
    }

    while (static_cast<std::uint64_t> (at) < end && at < file.size)
    {
        auto chunk = file.header (at, false);
        const auto body = at + 8;
        auto next = body + static_cast<std::int64_t> (chunk.length + (chunk.length & 1));
        // An RF64 data chunk's size is the ds64 chunk's when that gives one (a signed value there).
        if (rf64 && chunk.is ("data") && dataLength > 0 && dataLength < (std::uint64_t { 1 } << 63))
        {
            chunk.length = dataLength;
            next = dataLength >= static_cast<std::uint64_t> (file.size) ? file.size
                                                                        : body + static_cast<std::int64_t> (dataLength + (dataLength & 1));
        }
        if (! keep (walked, chunk))
            return;
        if (chunk.is ("fmt ") && isOggVorbis (file.value (body, 2, false)))
            return;
        at = next;
    }
}

void walkAiff (Bytes& file, FileAudioChunks& walked)
{
    if (! file.spells (8, "AIFF") && ! file.spells (8, "AIFC"))
        return;
    // The FORM size is read as a signed value.
    const auto end = 8 + static_cast<std::int64_t> (static_cast<std::int32_t> (file.big32 (4)));
    bool version = false;
    bool samples = false;
    bool common = false;
    for (std::int64_t at = 12; at < end && at < file.size;)
    {
        const auto chunk = file.header (at, true);
        const auto body = at + 8;
        if (! keep (walked, chunk))
            return;
        const bool hidden = hiddenFromReader (chunk, true);
        if (! hidden && chunk.is ("FVER"))
        {
            version = true;
            const auto v = file.big32 (body);
            if (v != 0 && v != 0xa2805140u)
                return;
        }
        else if (! hidden && chunk.is ("COMM"))
        {
            // The reader stops at a sample rate out of its range or a compression it cannot read.
            common = true;
            std::uint8_t rate[10];
            file.read (body + 8, rate, 10);
            if ((rate[0] & 0x80) != 0 || rate[0] <= 0x3F || rate[0] > 0x40 || (rate[0] == 0x40 && rate[1] > 0x1C))
                return;
            if (chunk.length > 18 && ! file.spells (body + 18, "NONE") && ! file.spells (body + 18, "twos")
                && ! file.spells (body + 18, "sowt") && ! file.spells (body + 18, "fl32") && ! file.spells (body + 18, "FL32"))
                return;
        }
        else if (! hidden && chunk.is ("SSND"))
        {
            samples = true;
        }
        else if ((version && samples && common) || body >= file.size)
        {
            // Any other chunk, once the reader has what it needs or at the end of the file.
            return;
        }
        const auto chunkEnd = body + static_cast<std::int64_t> (chunk.length);
        at = chunkEnd + (chunkEnd & 1);
    }
}
}

bool Chunk::is (const char* kind) const noexcept
{
    return std::memcmp (id.data(), kind, 4) == 0;
}

FileAudioChunks walkChunks (juce::InputStream& in)
{
    FileAudioChunks walked;
    Bytes file { in };
    if (file.spells (0, "RIFF") || file.spells (0, "RF64"))
        walkWav (file, file.spells (0, "RF64"), walked);
    else if (file.spells (0, "FORM"))
    {
        walked.aiff = true;
        walkAiff (file, walked);
    }
    return walked;
}

std::size_t FileAudioChunks::sampleChunks() const noexcept
{
    const auto* kind = aiff ? "SSND" : "data";
    return static_cast<std::size_t> (std::count_if (chunks.begin(), chunks.end(), [kind] (const Chunk& c) { return c.is (kind); }));
}

const char* idGivenToReader (const Chunk& chunk, bool aiff) noexcept
{
    if (hiddenFromReader (chunk, aiff))
        return "JUNK";
    if (! aiff && chunk.length == 0 && ! wavReads (chunk))
        return "iXML";
    return nullptr;
}
}
