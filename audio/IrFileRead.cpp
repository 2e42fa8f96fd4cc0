#include "audio/IrFileRead.h"

#include "audio/FileAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vesk::irimport
{
namespace
{
// Input samples the resampler's kernel reaches past the last output position (its half width of
// 64 taps, and a little more).
constexpr std::int64_t kResamplerReach = 128;

// Rates closer than this are taken sample for sample.
constexpr double kSameRateHz = 1.0;
}

IrFileRead readIrFile (juce::AudioFormatManager& formats, const juce::File& file, double keepSeconds, double targetRate)
{
    IrFileRead out;
    fileaudio::FileAudio audio (formats, file);
    auto* const reader = audio.reader();
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1 || ! (reader->sampleRate > 0.0))
        return out;

    const double rate = reader->sampleRate;
    if (rate < kLowestFileRate || rate > kHighestFileRate)
    {
        out.reason = "its sample rate is outside 8 to 768 kHz";
        return out;
    }
    if (reader->numChannels > kMostFileChannels)
    {
        out.reason = "it has more than 64 channels";
        return out;
    }

    auto wanted = static_cast<std::int64_t> (std::llround (std::max (0.0, keepSeconds) * rate));
    if (targetRate > 0.0 && std::fabs (rate - targetRate) >= kSameRateHz)
        wanted += kResamplerReach;
    const auto count = static_cast<int> (std::clamp<std::int64_t> (reader->lengthInSamples, 1, std::max<std::int64_t> (wanted, 1)));

    IrFile read;
    read.sampleRate = rate;
    read.samples.assign (static_cast<std::size_t> (count), 0.0f);
    float* const channels[] = { read.samples.data() };
    // A file that ends before its header says is refused whole, not only where the kept part ends.
    if (! audio.holdsWholeLength() || ! audio.read (channels, 1, 0, count))
        return out;
    // A float file may hold NaN or infinities, which no IR has and which would silence or blast
    // every mix that plays it.
    if (! std::all_of (read.samples.begin(), read.samples.end(), [] (float s) { return std::isfinite (s); }))
    {
        out.reason = "it holds samples that are not numbers";
        return out;
    }
    out.file = std::move (read);
    return out;
}
}
