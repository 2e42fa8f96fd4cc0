/*
 * Builds a complete WAV file in memory and passes the bytes on to be written whole. The encoder
 * checks every size before it reserves or writes a byte, and an empty result is its only sign of
 * refusal. The writers turn that into a result that is not ok and carries error 0, which sets it
 * apart from a failed system call. The trimmed and raw writers only choose the format and prepare
 * the samples.
 */
#include "export/WavWriter.h"

#include "export/WholeFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace vesk::packexport
{
namespace
{
// Low byte first, as WAV wants it: 0x1234 becomes 34 12. Higher bits are dropped, which lets put32
// pass its value unmasked.
void put16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back (static_cast<std::uint8_t> (v));
    out.push_back (static_cast<std::uint8_t> (v >> 8));
}

void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16 (out, v);
    put16 (out, v >> 16);
}

void putTag (std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert (out.end(), tag, tag + 4);
}

// floor (x * scale + 0.5), clamped to the format's range.
std::int64_t pcmValue (double x, double scale)
{
    if (! std::isfinite (x))
        return 0;
    // Halves round upwards: 0.5 becomes 1 and -0.5 becomes 0. At 16 bits an input of 1.0 scales to
    // 32768 and is clamped to 32767, while -1.0 fits as -32768.
    const auto v = std::floor (x * scale + 0.5);
    if (v <= -scale)
        return static_cast<std::int64_t> (-scale);
    if (v > scale - 1)
        return static_cast<std::int64_t> (scale - 1);
    return static_cast<std::int64_t> (v);
}
}

std::vector<std::uint8_t> encodeWav (const std::vector<std::vector<double>>& channels, unsigned bitsPerSample,
                                     bool isFloat, double rate)
{
    const bool accepted = (isFloat && bitsPerSample == 32) || (! isFloat && (bitsPerSample == 16 || bitsPerSample == 24));
    if (! accepted || channels.empty())
        return {};

    std::size_t frames = channels.front().size();
    for (const auto& channel : channels)
        frames = std::min (frames, channel.size());
    if (frames == 0)
        return {};

    if (! std::isfinite (rate) || rate <= 0 || rate > 4294967295.0 || channels.size() >= 65536)
        return {};

    const std::uint64_t bytesPerSample = bitsPerSample / 8;
    const std::uint64_t block = bytesPerSample * channels.size();
    // The header holds the frame size in 16 bits: 16383 float channels make 65532 bytes and pass,
    // 16384 make 65536 and are refused.
    if (block > 65535)
        return {};
    const std::uint64_t dataSize = static_cast<std::uint64_t> (frames) * block;
    // The limit is 2^32 less the 44 header bytes, so the RIFF size below, pad included, still fits
    // its 32 bits.
    if (dataSize >= 4294967252ull)
        return {};
    const auto rounded = static_cast<std::uint64_t> (std::round (rate));
    // A rate such as 0.4 passes the first check but rounds to 0, so it is refused here, as is a
    // byte rate that would not fit 32 bits.
    if ((rounded & 0xffffffffull) == 0 || rounded * block > 0xffffffffull)
        return {};

    // Chunks are padded to an even length. Three mono 24-bit frames are 9 bytes: the data size
    // says 9, the RIFF size counts the pad and says 46.
    const std::uint64_t pad = dataSize % 2;
    std::vector<std::uint8_t> out;
    out.reserve (static_cast<std::size_t> (44 + dataSize + pad));
    putTag (out, "RIFF");
    put32 (out, static_cast<std::uint32_t> (36 + dataSize + pad));
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, isFloat ? 3u : 1u);
    put16 (out, static_cast<std::uint32_t> (channels.size()));
    put32 (out, static_cast<std::uint32_t> (rounded));
    put32 (out, static_cast<std::uint32_t> (rounded * block));
    put16 (out, static_cast<std::uint32_t> (block));
    put16 (out, bitsPerSample);
    putTag (out, "data");
    put32 (out, static_cast<std::uint32_t> (dataSize));

    for (std::size_t f = 0; f < frames; ++f)
    {
        for (const auto& channel : channels)
        {
            const auto x = channel[f];
            if (isFloat)
            {
                put32 (out, std::bit_cast<std::uint32_t> (std::isfinite (x) ? static_cast<float> (x) : 0.0f));
                continue;
            }
            // The unsigned cast keeps the two's complement bits, so -1 is written as bytes of ff.
            const auto v = static_cast<std::uint32_t> (pcmValue (x, bitsPerSample == 16 ? 32768.0 : 8388608.0));
            out.push_back (static_cast<std::uint8_t> (v));
            out.push_back (static_cast<std::uint8_t> (v >> 8));
            if (bitsPerSample == 24)
                out.push_back (static_cast<std::uint8_t> (v >> 16));
        }
    }
    if (pad != 0)
        out.push_back (0);
    return out;
}

Written writeWav (const std::string& path, const std::vector<std::vector<double>>& channels, unsigned bitsPerSample,
               bool isFloat, double rate, Sync sync)
{
    const auto bytes = encodeWav (channels, bitsPerSample, isFloat, rate);
    if (bytes.empty())
        return {};
    return writeWholeFile (path, std::as_bytes (std::span (bytes)), sync);
}

Written writeTrimmedIr (const juce::File& file, const std::vector<double>& samples, std::int32_t length, double rate,
                     Sync sync)
{
    const auto available = static_cast<std::int64_t> (std::min<std::size_t> (samples.size(), std::numeric_limits<std::int32_t>::max()));
    // A negative length ends up below 8 here and is refused with the short ones.
    const auto n = std::min<std::int64_t> (length, available);
    if (n < 8)
        return {};

    std::vector<double> trimmed (samples.begin(), samples.begin() + n);
    // 80 samples fade over 10, 800 over 64. The minimum of 8 samples keeps m at 1 or more, so the
    // division below is never by zero.
    const auto m = std::min<std::int64_t> (n / 8, 64);
    // Counting from i + 1 brings the last factor to (1 + cos pi) / 2, which is 0. With m = 10 the
    // first factor is about 0.976.
    for (std::int64_t i = 0; i < m; ++i)
        trimmed[static_cast<std::size_t> (n - m + i)] *= (1.0 + std::cos (std::numbers::pi * static_cast<double> (i + 1) / static_cast<double> (m))) / 2.0;

    return writeWav (file.getFullPathName().toStdString(), { trimmed }, 24, false, rate, sync);
}

Written writeRawWav (const std::string& path, const std::vector<double>& samples, double rate, Sync sync)
{
    return writeWav (path, { samples }, 32, true, rate, sync);
}
}
