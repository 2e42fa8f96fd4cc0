#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// Reproducible test and benchmark signals: the same seed gives the same samples on every run.
namespace testsignals
{
// Uniform noise in [-amplitude, amplitude).
inline std::vector<float> noise (std::size_t count, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v (count);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

// A cabinet-like IR: Gaussian noise under an exponential decay of decaySamples.
inline std::vector<float> decayingNoise (std::size_t count, unsigned seed, float amplitude, float decaySamples)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> g;
    std::vector<float> x (count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = amplitude * g (rng) * std::exp (-static_cast<float> (i) / decaySamples);
    return x;
}

// The largest distance of `got` from `want`, sample by sample; a NaN counts as the worst of all.
inline double worstError (const std::vector<float>& got, const std::vector<double>& want)
{
    double worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        const double error = std::abs (got[i] - want[i]);
        if (! (error <= worst)) // a NaN is the worst of all
            worst = error;
    }
    return worst;
}
}
