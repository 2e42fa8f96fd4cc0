#pragma once

#include <cstdint>
#include <vector>

namespace qz
{
// What a sweep is made from; makeSweep clamps every value into its range.
struct SweepParams
{
    double f1 = 20.0;
    double f2 = 20000.0;
    double sweepSeconds = 5.0;
    double sampleRate = 48000.0;
    // Peak amplitude, full scale = 1.
    double level = 0.5;
    // Length of each raised-cosine fade.
    double fadeSeconds = 0.05;
    // Silence after the sweep, in which the decay is recorded.
    double tailSeconds = 1.0;
};

// An exponential sine sweep with its inverse filter and the values it was made from.
struct Sweep
{
    // sweepSamples values of the sweep, then the silent tail.
    std::vector<double> samples;
    // sweepSamples values; the sweep convolved with it peaks at exactly 1.
    std::vector<double> inverse;
    double f1 = 20.0;
    double f2 = 20000.0;
    double sweepSeconds = 5.0;
    double sampleRate = 48000.0;
    double level = 0.5;
    double fadeSeconds = 0.05;
    double tailSeconds = 1.0;
    std::int64_t sweepSamples = 0;
    // sweepSeconds / ln(f2 / f1), in seconds.
    double rateConstant = 0.0;
};

// The sweep for any parameters (out-of-range values are replaced or limited, never refused).
// Message thread (never the audio thread); allocates the sweep, its tail and its inverse.
Sweep makeSweep (const SweepParams& params);

// Fills samples, inverse, sweepSamples and rateConstant from the sweep's own (already clamped)
// parameters. Message thread; allocates.
void generateSweep (Sweep& sweep);
}
