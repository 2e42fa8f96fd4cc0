#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvell::blend
{
// The best lag of an IR against a reference; all zero when nothing was found.
struct LagMatch
{
    // Samples to shift the IR by, positive = later.
    double lag = 0.0;
    bool inverted = false;
    // The best normalised correlation, at most 1.
    double score = 0.0;
};

struct Alignment
{
    double offsetMs = 0.0;
    bool inverted = false;
    double score = 0.0;
};

// Shift (within maxMs) and polarity that line ir up with reference. Message thread (any thread but
// the audio thread); allocates two widened copies.
Alignment autoAlign (const std::vector<float>& reference, const std::vector<float>& ir, double rate, double maxMs);

// The first index of the largest magnitude among samples[from ... count - 1]; from when that range
// is empty. Any thread: wait-free.
std::size_t peakIndex (const double* samples, std::size_t count, std::size_t from) noexcept;

// Where a response begins: from its peak at or after zeroPoint back over the run of samples of at
// least 1% of the peak (not before zeroPoint), less 8 samples of lead-in, never before zeroPoint.
// zeroPoint when the response is silent from there on; count - 1 (0 for none) when zeroPoint lies
// past the end. Any thread: wait-free.
std::size_t onsetIndex (const double* samples, std::size_t count, std::size_t zeroPoint) noexcept;

// Onset-gated normalised cross-correlation of b against the reference a over lags -maxLag..maxLag
// and at most window samples. Any thread: no allocation.
LagMatch bestLag (const double* a, std::size_t countA, const double* b, std::size_t countB, std::int64_t maxLag,
                  std::size_t window) noexcept;
}
