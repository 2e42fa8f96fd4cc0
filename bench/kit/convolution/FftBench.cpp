/*
 * Runs two forward transforms of the same random complex signal in each benchmark iteration and
 * sums the time of each separately. The clock is read right around each transform, so the copies
 * that restore the input stay out of the counters. The benchmark's own time per iteration does
 * include both transforms and those copies.
 */
#include "kit/convolution/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <complex>
#include <random>
#include <vector>

// fft/2^N ours vs fftw: the kit's transform beside FFTW 3 (double, complex, in place, an
// estimated plan made outside the timing) on the same data. The counter "ratio" is our time over
// FFTW's.
namespace
{
using Clock = std::chrono::steady_clock;

void fftOursVsFftw (benchmark::State& state)
{
    // The argument is the exponent: 12 gives 4096 points, 22 gives 4194304, which still fits the
    // int that FFTW takes.
    const auto n = std::size_t { 1 } << state.range (0);
    std::vector<std::complex<double>> source (n);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (auto& v : source)
        v = { u (rng), u (rng) };

    std::vector<std::complex<double>> ours (n);
    auto* theirs = fftw_alloc_complex (n);
    const auto plan = fftw_plan_dft_1d (static_cast<int> (n), theirs, theirs, FFTW_FORWARD, FFTW_ESTIMATE);

    double oursSeconds = 0.0;
    double fftwSeconds = 0.0;
    for (auto _ : state)
    {
        // Refilled from source each time, since the transform works on this buffer in place; the
        // sizes match, so the assignment does not reallocate.
        ours = source;
        const auto t0 = Clock::now();
        korvell::convolution::detail::fft (ours, -1);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (ours.data());

        // The plan overwrites its own input, so without this copy the next run would transform the
        // previous spectrum.
        for (std::size_t i = 0; i < n; ++i)
        {
            theirs[i][0] = source[i].real();
            theirs[i][1] = source[i].imag();
        }
        const auto t2 = Clock::now();
        fftw_execute (plan);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (theirs);

        oursSeconds += std::chrono::duration<double> (t1 - t0).count();
        fftwSeconds += std::chrono::duration<double> (t3 - t2).count();
    }

    const auto iterations = static_cast<double> (state.iterations());
    state.counters["ours_ms"] = 1e3 * oursSeconds / iterations;
    state.counters["fftw_ms"] = 1e3 * fftwSeconds / iterations;
    state.counters["ratio"] = oursSeconds / fftwSeconds;
    fftw_destroy_plan (plan);
    fftw_free (theirs);
}
}

BENCHMARK (fftOursVsFftw)->Name ("fft/2^N ours vs fftw")->DenseRange (12, 22)->Unit (benchmark::kMillisecond);
