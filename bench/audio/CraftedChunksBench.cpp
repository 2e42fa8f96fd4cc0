/*
 * Writes a WAV or AIFF file with millions of tiny chunks between its format header and its
 * samples, then times an import plan and a DI load of it. The writer works out the total length
 * first, because the header states it, then streams header, filler and samples in that order. All
 * writing happens before the timed loop.
 */
#include "audio/DiTrack.h"
#include "audio/IrImport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <string>
#include <vector>

// A crafted file of 250 MB: millions of tiny chunks before a valid 0.1 s of samples, read as the
// IR import and the DI load read a chosen file. Run one at a time under /usr/bin/time -v for the
// peak memory; each file is written afresh and removed afterwards.
namespace
{
// Low byte first: little (4800, 4) gives C0 12 00 00. At most four bytes, as shifting a 32-bit
// value by 32 is undefined.
std::string little (std::uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((v >> (8 * i)) & 0xff);
    return out;
}

std::string big (std::uint32_t v, int bytes)
{
    const auto out = little (v, bytes);
    return { out.rbegin(), out.rend() };
}

enum class Crafted
{
    wavUnknown, // 25 million two-byte chunks of a kind the reader does not know
    wavList,    // 25 million two-byte LIST chunks
    aiffEmpty,  // 30 million empty chunks
};

void writeCrafted (const juce::File& file, Crafted kind)
{
    const bool aiff = kind == Crafted::aiffEmpty;
    // The AIFF chunk needs its explicit length of 8, since a plain literal would end at the first
    // zero byte. A WAV chunk is 4 + 4 + 2 = 10 bytes, and its even payload needs no pad byte.
    const std::string chunk = aiff ? std::string ("abcd\0\0\0\0", 8) : (kind == Crafted::wavList ? "LIST" : "abcd") + little (2, 4) + "xy";
    const std::uint64_t count = aiff ? 30'000'000 : 25'000'000;
    const std::uint32_t frames = 4800;
    const std::uint64_t tail = aiff ? 8 + 8 + 2 * frames : 8 + 2 * frames;
    // Counts what follows the outer 8-byte header: for WAV 4 + 24 + 250,000,000 + 9,608 =
    // 250,009,636, which fits the 32-bit size field.
    const auto body = 4 + (aiff ? 8 + 18 : 8 + 16) + count * chunk.size() + tail;
    juce::FileOutputStream out (file, 1 << 20);
    // A JUCE file stream starts at the end of an existing file, so go back and cut it to nothing.
    out.setPosition (0);
    out.truncate();
    std::string head;
    if (aiff)
        head = "FORM" + big (static_cast<std::uint32_t> (body), 4) + "AIFFCOMM" + big (18, 4) + big (1, 2) + big (frames, 4) + big (16, 2)
             + std::string ("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10);
    else
        head = "RIFF" + little (static_cast<std::uint32_t> (body), 4) + "WAVEfmt " + little (16, 4) + little (1, 2) + little (1, 2)
             + little (48000, 4) + little (96000, 4) + little (2, 2) + little (16, 2);
    out.write (head.data(), head.size());
    std::string block;
    for (int i = 0; i < 100000; ++i)
        block += chunk;
    // Writes whole blocks only, so count must stay a multiple of 100,000 or the filler would
    // overrun the size in the header.
    for (std::uint64_t written = 0; written < count; written += 100000)
        out.write (block.data(), block.size());
    // Sample bytes are all 1, so each 16-bit sample is 257 in either byte order. The SSND size
    // includes the 8 zero bytes before the samples.
    const std::string samples = std::string (aiff ? "SSND" + big (8 + 2 * frames, 4) + std::string (8, '\0') : "data" + little (2 * frames, 4))
                              + std::string (2 * frames, '\1');
    out.write (samples.data(), samples.size());
}

void readCrafted (benchmark::State& state, Crafted kind)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile (kind == Crafted::aiffEmpty ? "crafted.aiff" : "crafted.wav");
    writeCrafted (file, kind);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto _ : state)
    {
        const auto plan = vesk::irimport::planImport (formats, { file }, vesk::irimport::newMixStart(), {});
        const auto track = vesk::ditrack::readDiTrack (formats, file);
        state.counters["irs"] = static_cast<double> (plan.irs.size());
        state.counters["di_read"] = track.outcome == vesk::ditrack::Outcome::read ? 1 : 0;
    }
    folder.getFile().deleteRecursively();
}
}

BENCHMARK_CAPTURE (readCrafted, wav, Crafted::wavUnknown)
    ->Name ("crafted/WAV of 25 million unknown chunks, IR import and DI load")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
BENCHMARK_CAPTURE (readCrafted, list, Crafted::wavList)
    ->Name ("crafted/WAV of 25 million LIST chunks, IR import and DI load")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
BENCHMARK_CAPTURE (readCrafted, aiff, Crafted::aiffEmpty)
    ->Name ("crafted/AIFF of 30 million empty chunks, IR import and DI load")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
