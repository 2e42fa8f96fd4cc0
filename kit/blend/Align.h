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

// Onset-gated normalised cross-correlation of b against the reference a over lags -maxLag..maxLag
// and at most window samples. Any thread: no allocation.
LagMatch bestLag (const double* a, std::size_t countA, const double* b, std::size_t countB, std::int64_t maxLag,
                  std::size_t window) noexcept;
}
