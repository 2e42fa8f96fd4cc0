#pragma once

#include <cstddef>
#include <vector>

// What a dry recording of the live input keeps as a DI sample: nothing under a quarter of a
// second, else the riff from just before its onset to a quarter second after its last loud
// sample. No window.
namespace vesk::direcording
{
inline constexpr int kRecordSeconds = 60;

// Fewer samples than a quarter second at the rate.
bool tooShort (std::size_t count, double rate);

// The kept range [begin, end) of the samples.
struct Kept
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The onset: walked back from the first peak while the samples stay at 1% of it, then 8 samples
// and 50 ms earlier; the end: 250 ms after the last sample at 2% of the peak, within the
// recording. A silent recording is kept whole.
Kept trim (const std::vector<float>& samples, double rate);
}
