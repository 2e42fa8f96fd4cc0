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
}
