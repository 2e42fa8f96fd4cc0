#include "audio/MixRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// mix response/8 channels: what one refresh of the Mix page's curves computes while a knob is
// dragged (every channel's response, the mix's and the summing curve at 256 points, FFT 8192),
// beside the 50 ms of one 20 Hz upkeep tick ("tick share": time per call / 50 ms).
namespace
{
std::vector<float> decayingNoise (std::size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> ir (count);
    for (std::size_t i = 0; i < count; ++i)
        ir[i] = uniform (random) * std::exp (-static_cast<float> (i) / 600.0f);
    return ir;
}

void refreshEightChannels (benchmark::State& state)
{
    constexpr std::size_t kIrSamples = 8192;
    std::vector<std::vector<float>> irs;
    std::vector<korvell::blend::StripParams> strips (8);
    for (unsigned i = 0; i < 8; ++i)
    {
        irs.push_back (decayingNoise (kIrSamples, i + 1));
        strips[i].gainDb = -static_cast<double> (i);
        strips[i].phaseDeg = 20.0 * i;
        strips[i].shiftMs = 0.1 * i;
        strips[i].hpf.on = i % 2 == 0;
    }
    korvell::blend::CurveOptions options;
    options.points = 256;
    options.minFftSize = 8192;
    options.normalise = true; // as the Mix page draws them

    for (auto _ : state)
    {
        double reference = std::numeric_limits<double>::quiet_NaN();
        benchmark::DoNotOptimize (vesk::mixrender::mixResponse (irs, strips, {}, 48000.0, options, 2, reference));
    }
    state.counters["tick share"] = benchmark::Counter (0.05 * static_cast<double> (state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (refreshEightChannels)->Name ("mix response/8 channels, FFT 8192, 256 points")->Unit (benchmark::kMillisecond);
