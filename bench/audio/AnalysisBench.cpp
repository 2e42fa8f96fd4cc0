#include "audio/CaptureAnalysis.h"
#include "audio/Sweep.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// analysis/6 mics, 20 s sweep at 96 kHz: the whole capture analysis (checks, deconvolution, onsets,
// trim, scaling) of one capture with six microphones. The counter "of_sweep" is its time over the
// sweep's own 20 s.
namespace
{
void analyseSixMics (benchmark::State& state)
{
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
        benchmark::DoNotOptimize (qz::extractIrs (recordings, sweep, kRate, 0.5));
    state.counters["of_sweep"] = benchmark::Counter (kSweepSeconds * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (analyseSixMics)->Name ("analysis/6 mics, 20 s sweep at 96 kHz")->Unit (benchmark::kMillisecond)->Iterations (3);
