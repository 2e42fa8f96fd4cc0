#pragma once

#include <cstdint>
#include <vector>

namespace korvell::convolution
{
// The Kaiser-windowed sinc kernel of an offline rate conversion.
struct SincKernel
{
    // Input samples reached on each side of an output position; below 1 counts as 1, above 4096
    // refuses the conversion.
    std::int32_t halfWidth = 64;
    // Kaiser beta; negative or NaN means 8, above 53 refuses the conversion.
    double beta = 10.0;
    // Pass-band edge as a fraction of the lower rate's Nyquist frequency; used when in (0, 1],
    // otherwise 0.95.
    double cutoff = 0.95;
};

// Whole-block conversion with the program's kernel {64, 10, 0.95}. Rates less than 1 Hz apart give
// the input unchanged; 2^31 samples or more, or any refusal, give an empty list. Message thread
// (any thread but the audio thread); allocates.
std::vector<double> resample (const std::vector<float>& samples, double srcRate, double dstRate);

// The float form of resample; a dstRate of 0 or less means srcRate. Message thread; allocates.
std::vector<float> resampleFloat (const std::vector<float>& samples, double srcRate, double dstRate);

// The converter itself: llround(count * dstRate / srcRate) samples (at least 1), empty when
// refused (non-finite or non-positive rates, no samples, more than 2^24 output samples, a kernel
// out of range). Message thread; allocates.
std::vector<float> resampleSinc (const float* samples, std::int32_t count, double srcRate, double dstRate,
                                 SincKernel kernel);
}
