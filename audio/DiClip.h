#pragma once

#include "model/DiSampleAudio.h"

#include <cstdint>
#include <string>
#include <vector>

// A DI clip ready to audition through the mix: a factory riff or one of the user's stored
// samples, always mono. Message thread; the audio thread sees only a copy of its samples.
struct DiClip
{
    std::string name;           // as the DI picker shows it
    std::vector<float> samples; // mono
    double sampleRate = 48000.0;
    std::int64_t sampleId = 0; // the stored sample's id; 0 for a factory riff (library ids start at 1)
};

// The clip of a stored sample: every frame's channels summed in single precision in channel
// order and divided by their count, so a stereo sample becomes the average of its two sides. A
// trailing partial frame is dropped. Any thread; allocates.
DiClip makeDiClip (const std::string& name, const vesk::library::DiSampleAudio& audio, std::int64_t sampleId);
