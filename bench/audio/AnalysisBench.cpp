#include "audio/CaptureAnalysis.h"
#include "audio/Sweep.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// analysis/6 mics, 20 s sweep at 96 kHz: the whole capture analysis (checks, deconvolution, onsets,
// trim, scaling) of one capture with six microphones, on worker threads as the program runs it and
// on one thread beside it. The counter "of_sweep" is its wall time over the sweep's own 20 s.
namespace
{
void analyseSixMics (benchmark::State& state)
{
    const auto threads = static_cast<std::size_t> (state.range (0));
    constexpr double kRate = 96000.0;
    constexpr double kSweepSeconds = 20.0;
    const auto sweep = qz::makeSweep ({ 20.0, 20000.0, kSweepSeconds, kRate, 0.5, 0.05, 2.7 });

    std::mt19937_64 rng (4);
    std::normal_distribution<double> noise (0.0, 3e-5);
    std::vector<std::vector<double>> recordings (6, std::vector<double> (sweep.samples.size(), 0.0));
    for (std::size_t m = 0; m < recordings.size(); ++m)
    {
        const std::size_t latency = 100 + 17 * m;
        const double gain = 0.9 - 0.1 * static_cast<double> (m);
        for (std::size_t n = latency; n < recordings[m].size(); ++n)
            recordings[m][n] = gain * sweep.samples[n - latency];
        for (auto& v : recordings[m])
            v += noise (rng);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (qz::detail::extractIrs (recordings, sweep, kRate, 0.5, threads));
    state.counters["of_sweep"] = benchmark::Counter (kSweepSeconds * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

// Argument 0: one thread per core, as the program runs it; 1: one thread.
BENCHMARK (analyseSixMics)
    ->Name ("analysis/6 mics, 20 s sweep at 96 kHz, threads")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
