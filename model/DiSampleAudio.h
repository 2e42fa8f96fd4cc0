#pragma once

#include <cstdint>
#include <vector>

namespace vesk::library
{
// One stored DI sample's audio as the library hands it out and the Mix page turns it into a clip.
struct DiSampleAudio
{
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0; // Hz
    std::vector<float> samples;  // interleaved: the channels of a frame side by side
};
}
