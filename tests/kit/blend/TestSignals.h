#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace blendtest
{
// A cabinet-like IR: Gaussian noise under an exponential decay of decaySamples, from a fixed seed.
inline std::vector<float> decayingNoise (std::size_t n, unsigned seed, float amplitude, float decaySamples)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> g;
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * g (rng) * std::exp (-static_cast<float> (i) / decaySamples);
    return x;
}
}
