#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace vesk::irimport::testing
{
enum class Format
{
    wav,
    aiff,
    flac,
};

// Writes a 24-bit file (32-bit float for WAV when asked) with `first` as its first channel and
// every further channel at 0.3 throughout, through the framework's own writers.
juce::File writeIr (const juce::File& file, Format format, double rate, const std::vector<float>& first,
                    int channels = 1, bool floatWav = false);

// Writes one channel per list (all of the first list's length) in the same way.
juce::File writeChannels (const juce::File& file, Format format, double rate, const std::vector<std::vector<float>>& channels,
                          bool floatWav = false);

// Files a damaged or foreign writer leaves, each made from a sound file the framework wrote into
// folder and named for what is wrong with it: a WAV holding only its header; a WAV, an AIFF and a
// FLAC cut in half; an AIFF whose SSND length leaves out the chunk's own 8 bytes, with a chunk
// after it; a WAV whose data size reads 0xFFFFFFFF with a chunk after its samples; 12- and 20-bit
// PCM WAVs, which the framework opens but does not decode.
std::vector<juce::File> damagedFiles (const juce::File& folder);

// An IR of the given length with a single click of `peak` at `at` on a quiet floor.
std::vector<float> clickAt (std::size_t length, std::size_t at, float peak = 0.8f);
}
