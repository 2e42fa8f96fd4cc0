/*
 * Loads an audio file into a bounded, interleaved DiTrack and words the status line for either
 * result. The track starts out as unreadable, and each early return leaves it without samples; the
 * outcome becomes read only after the length check, the block reads and the finiteness scan have
 * all passed.
 */
#include "audio/DiTrack.h"

#include "audio/FileAudio.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::ditrack
{
namespace
{
constexpr int kBlockFrames = 65536;
}

DiTrack readDiTrack (juce::AudioFormatManager& formats, const juce::File& file)
{
    DiTrack track;
    fileaudio::FileAudio audio (formats, file);
    auto* const reader = audio.reader();
    // A rate is stored in whole hertz as a 32-bit number.
    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0) || reader->numChannels < 1
        || ! (reader->sampleRate < static_cast<double> (std::numeric_limits<std::int32_t>::max())))
        return track;

    // Any channel count and rate: only the first two channels are read, and never more frames than
    // 60 seconds at the highest rate a DI sample has, so the memory held stays bounded.
    const double rate = reader->sampleRate;
    // Taking the minimum as a double first keeps the cast in range for very high rates. At 44100
    // Hz the limit is 2646000 frames; at 768000 Hz 60 seconds would be 46080000, so kMostFrames
    // applies.
    const auto limit = static_cast<std::int64_t> (std::min (rate * kKeepSeconds, static_cast<double> (kMostFrames)));
    const auto frames = std::min<std::int64_t> ({ reader->lengthInSamples, limit, kMostFrames });
    // A rate so low that 60 seconds hold less than one frame ends here too. The length check
    // covers the whole file, even when only its start is kept, and comes before the sample buffer
    // is sized.
    if (frames <= 0 || ! audio.holdsWholeLength())
        return track;

    // Read a block at a time and interleaved at once, so no more than the kept samples are held.
    const int kept = std::min (static_cast<int> (reader->numChannels), kKeptChannels);
    const auto width = static_cast<std::size_t> (kept);
    track.samples.resize (static_cast<std::size_t> (frames) * width);
    std::vector<float> left (kBlockFrames), right (kBlockFrames);
    // For a mono file the second pointer is null; width is then 1, so the interleaving loop
    // doesn't touch it.
    float* destinations[kKeptChannels] = { left.data(), kept > 1 ? right.data() : nullptr };
    for (std::int64_t at = 0; at < frames; at += kBlockFrames)
    {
        const auto count = static_cast<int> (std::min<std::int64_t> (kBlockFrames, frames - at));
        if (! audio.read (destinations, kept, at, count))
        {
            // Blocks already copied are dropped, so a failed read doesn't pass on a partial track.
            track.samples = {};
            return track;
        }
        auto* out = track.samples.data() + static_cast<std::size_t> (at) * width;
        for (int i = 0; i < count; ++i)
            for (std::size_t c = 0; c < width; ++c)
                *out++ = destinations[c][i];
    }
    if (! std::all_of (track.samples.begin(), track.samples.end(), [] (float s) { return std::isfinite (s); }))
    {
        track.samples = {};
        track.outcome = Outcome::notFinite;
        return track;
    }

    track.outcome = Outcome::read;
    track.channels = kept;
    track.fileRate = rate;
    // The rate was checked to be below the 32-bit maximum, so the rounded value fits.
    track.sampleRateHz = static_cast<std::int32_t> (std::lround (rate));
    track.frames = frames;
    track.capped = reader->lengthInSamples > frames;
    return track;
}

namespace
{
// Above 384 kHz the frame bound cuts a file before 60 seconds.
juce::String limitText (double rate)
{
    // At 768000 Hz this gives 30.0 seconds; at 384000 Hz and below the text is the plain 60.
    const double seconds = static_cast<double> (kMostFrames) / rate;
    return seconds >= kKeepSeconds ? juce::String (kKeepSeconds) : juce::String (seconds, 1);
}
}

juce::String loadedText (const juce::String& fileName, const DiTrack& track)
{
    // Divides by fileRate, which is 0 until a read succeeds, so the track must have the outcome
    // read.
    const auto seconds = juce::String (static_cast<double> (track.frames) / track.fileRate, 1);
    if (track.capped)
        return korvell::appkit::i18n::fill (
            vesk::tr ("Loaded {file} ({seconds} s, capped at {limit} s). Play it dry or through the IR."),
            { { "file", fileName }, { "seconds", seconds }, { "limit", limitText (track.fileRate) } });
    return korvell::appkit::i18n::fill (vesk::tr ("Loaded {file} ({seconds} s). Play it dry or through the IR."),
                                        { { "file", fileName }, { "seconds", seconds } });
}

juce::String refusedText (const juce::String& fileName, Outcome outcome)
{
    // Every outcome other than notFinite gets the general text below.
    if (outcome == Outcome::notFinite)
        return korvell::appkit::i18n::fill (vesk::tr ("Could not read {file}: it holds samples that are not numbers."),
                                            { { "file", fileName } });
    return korvell::appkit::i18n::fill (vesk::tr ("Could not read {file}"), { { "file", fileName } });
}
}
