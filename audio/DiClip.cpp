/*
 * Folds a stored sample's interleaved audio into one channel, keeping its own sample rate.
 */
#include "audio/DiClip.h"

#include <algorithm>

DiClip makeDiClip (const std::string& name, const vesk::library::DiSampleAudio& audio, std::int64_t sampleId)
{
    DiClip clip;
    clip.name = name;
    clip.sampleRate = static_cast<double> (audio.sampleRate);
    clip.sampleId = sampleId;

    // A channel count of 0 or below is taken as 1, so the divisions below stay defined; 7 values
    // at 2 channels make 3 frames.
    const auto channels = static_cast<std::size_t> (std::max (audio.channels, 1));
    const auto frames = audio.samples.size() / channels;
    clip.samples.resize (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += audio.samples[i * channels + c];
        clip.samples[i] = sum / static_cast<float> (channels);
    }
    return clip;
}
