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

// Whether every sample in the range is a finite number. A recording that came in as NaN or
// infinities (an output heard back by its own input, a broken input) is never stored: it would
// play as silence or a blast.
bool finite (const std::vector<float>& samples, Kept kept);

// The onset: walked back from the first peak while the samples stay at 1% of it, then 8 samples
// and 50 ms earlier; the end: 250 ms after the last sample at 2% of the peak, within the
// recording. A silent recording is kept whole.
Kept trim (const std::vector<float>& samples, double rate);
}
