#include "audio/CaptureAnalysis.h"
#include "audio/Sweep.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// analysis/6 mics, 20 s sweep at 96 kHz: the whole capture analysis (checks, deconvolution, onsets,
// trim, scaling) of one capture with six microphones, on worker threads as the program runs it and
// on one thread beside it. The counter "of_sweep" is its wall time over the sweep's own 20 s;
// "peak_MB" the process's peak resident memory (VmHWM, in 10^6 bytes) while the case ran, its six
// recordings and the sweep included, read from the kernel.
namespace
{
// The kernel's record of the most memory the process has held, in bytes; 0 where it is not kept.
double peakResidentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.starts_with ("VmHWM:"))
            return 1024.0 * std::strtod (line.c_str() + 6, nullptr);
    return 0.0;
}

// Sets the peak back to what the process holds now, so a case does not see the one before it.
bool resetPeakResident()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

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

    if (! resetPeakResident())
        state.SetLabel ("peak since the process started");
    for (auto _ : state)
        benchmark::DoNotOptimize (qz::detail::extractIrs (recordings, sweep, kRate, 0.5, threads));
    state.counters["peak_MB"] = peakResidentBytes() / 1e6;
    state.counters["of_sweep"] = benchmark::Counter (kSweepSeconds * static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

// Argument 0: the worker threads the program runs it on (four at once here, by its memory
// bound); 1: one thread.
BENCHMARK (analyseSixMics)
    ->Name ("analysis/6 mics, 20 s sweep at 96 kHz, threads")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
