#include "tests/support/Signals.h"
#include "kit/convolution/Convolver.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <pthread.h>
#include <random>
#include <vector>

// One engine block against a 0.5 s IR at 96 kHz: ours (zero latency, time-domain head) beside
// zita-convolver (uniform partitions of the same size, one block of latency). A 512-sample
// block at 96 kHz lasts 5.333 ms; "budget" is the share of that the block's CPU time takes.
namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 96000.0;
constexpr int kIrSamples = 48000;
constexpr double kBlockSeconds = kBlock / kRate;

std::vector<float> noise (std::size_t n, unsigned seed)
{
    return testsignals::noise (n, seed, 0.5f);
}

void budget (benchmark::State& state)
{
    state.counters["budget"] = benchmark::Counter (kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
}

void oursBlock512Ir05s96k (benchmark::State& state)
{
    korvell::convolution::Convolver c;
    c.prepare (kBlock, 524288, kBlock, 1);
    auto ir = noise (kIrSamples, 1);
    c.loadIr (ir.data(), kIrSamples);
    auto x = noise (kBlock, 2);
    float* io[] = { x.data() };
    for (int i = 0; i < 4; ++i)
        c.process (io, io, 1, kBlock); // finish the crossfade first
    for (auto _ : state)
    {
        c.process (io, io, 1, kBlock);
        benchmark::DoNotOptimize (x.data());
        benchmark::ClobberMemory();
    }
    budget (state);
}

void zitaBlock512Ir05s96k (benchmark::State& state)
{
    Convproc conv;
    if (conv.configure (1, 1, kIrSamples, kBlock, kBlock, kBlock, 0.0f) != 0)
    {
        state.SkipWithError ("zita-convolver refused the configuration");
        return;
    }
    auto ir = noise (kIrSamples, 1);
    conv.impdata_create (0, 0, 1, ir.data(), 0, kIrSamples);
    if (conv.start_process (0, SCHED_OTHER) != 0)
    {
        state.SkipWithError ("zita-convolver did not start");
        return;
    }
    const auto x = noise (kBlock, 2);
    for (auto _ : state)
    {
        std::copy (x.begin(), x.end(), conv.inpdata (0));
        conv.process (true);
        benchmark::DoNotOptimize (conv.outdata (0));
        benchmark::ClobberMemory();
    }
    conv.stop_process();
    conv.cleanup();
    budget (state);
}
}

BENCHMARK (oursBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k ours");
BENCHMARK (zitaBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k zita-convolver");
