#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace juce
{
class AudioFormatManager;
}

// Reading an audio file the user loads as a DI sample. Its header is outside input: it never
// sizes a buffer on its own. Only the first 60 seconds and the first two channels are read, of a
// file of any channel count and rate; a file that ends before its header says is refused, and so
// is one whose kept samples are not all finite numbers.
// Message thread (any thread but the audio thread); allocates.
namespace vesk::ditrack
{
// What a factory riff may have: 8 channels, 60 seconds at 384 kHz at most. A loaded DI file keeps
// at most kMostFrames frames whatever its rate.
inline constexpr unsigned int kMostChannels = 8;
inline constexpr double kHighestRate = 384000.0;
inline constexpr std::int64_t kMostFrames = 23040000;
// A loaded file is cut to this length.
inline constexpr int kKeepSeconds = 60;
// A stored sample keeps at most two channels: a DI sample is mono or stereo.
inline constexpr int kKeptChannels = 2;

enum class Outcome
{
    read,
    unreadable, // no reader, no length or no rate, samples it cannot decode, or fewer than its header says
    notFinite,  // a kept sample is a NaN or an infinity (a float file): it would play as silence or a blast
};

struct DiTrack
{
    Outcome outcome = Outcome::unreadable;
    std::int32_t channels = 0;     // kept: 1 or 2
    std::int32_t sampleRateHz = 0; // the file's rate rounded to whole hertz
    double fileRate = 0.0;
    std::int64_t frames = 0; // kept
    bool capped = false;     // the file is longer than the frames kept
    std::vector<float> samples; // interleaved, frames x channels
};

DiTrack readDiTrack (juce::AudioFormatManager& formats, const juce::File& file);

// The status line after a track is stored, or after it is refused: {file} is the file's name with
// its extension.
juce::String loadedText (const juce::String& fileName, const DiTrack& track);
juce::String refusedText (const juce::String& fileName, Outcome outcome);
}
