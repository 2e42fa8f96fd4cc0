/*
 * Times the resampling of two seconds of seeded noise, 88200 samples at 44.1 kHz, with the input
 * built once before the loop.
 */
#include "kit/convolution/Resample.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// resample/44.1 to 48 kHz, 2 s: an IR-length block through the program's kernel with its phase memo.
namespace
{
void resample44to48 (benchmark::State& state)
{
    std::vector<float> input (88200);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (auto& v : input)
        v = u (rng);
    for (auto _ : state)
        benchmark::DoNotOptimize (korvell::convolution::resampleFloat (input, 44100.0, 48000.0));
    // An inverted rate, so time divided by seconds of audio: 10 ms per iteration over 2 s of
    // signal reads 0.005, and lower is faster.
    state.counters["realtime_ratio"] = benchmark::Counter (2.0 * static_cast<double> (state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (resample44to48)->Name ("resample/44.1 to 48 kHz, 2 s")->Unit (benchmark::kMillisecond);
