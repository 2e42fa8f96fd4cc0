#include "tests/support/Signals.h"
#include "kit/convolution/Convolver.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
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

// The worst device callback, not the mean, decides whether the live mix drops out: 10,000
// callbacks of 64 samples at 96 kHz (667 us each), each timed on its own. "worst_share" is the
// worst callback's share of the block's time; the goal is at most 0.25.
constexpr int kDeviceBlock = 64;
constexpr int kCallbacks = 10000;
constexpr double kDeviceBlockSeconds = kDeviceBlock / kRate;

// A device's audio thread runs with a real-time policy; without it the worst callback measures
// the other processes of the machine. Where the policy is refused the run stays as it was, and
// "realtime" reads 0.
constexpr int kRealTimePriority = 70;

class RealTimeThread
{
public:
    RealTimeThread()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParam);
        sched_param p {};
        p.sched_priority = kRealTimePriority;
        granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &p) == 0;
    }
    ~RealTimeThread() { pthread_setschedparam (pthread_self(), oldPolicy, &oldParam); }
    RealTimeThread (const RealTimeThread&) = delete;
    RealTimeThread& operator= (const RealTimeThread&) = delete;

    bool granted = false;

private:
    int oldPolicy = SCHED_OTHER;
    sched_param oldParam {};
};

class CallbackTimes
{
public:
    template <typename Callback>
    void time (Callback&& callback)
    {
        const auto start = std::chrono::steady_clock::now();
        callback();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        total += seconds;
        worst = std::max (worst, seconds);
        ++count;
    }

    void report (benchmark::State& state) const
    {
        state.counters["mean_us"] = total / static_cast<double> (std::max (count, 1L)) * 1e6;
        state.counters["worst_us"] = worst * 1e6;
        state.counters["worst_share"] = worst / kDeviceBlockSeconds;
    }

private:
    double total = 0, worst = 0;
    long count = 0;
};

void oursBlock64 (benchmark::State& state)
{
    const int irSamples = static_cast<int> (state.range (0));
    korvell::convolution::Convolver c;
    c.prepare (512, 524288, 512, 1); // the engine's shape
    const auto ir = noise (static_cast<std::size_t> (irSamples), 1);
    c.loadIr (ir.data(), irSamples);
    const auto x = noise (static_cast<std::size_t> (kDeviceBlock) * kCallbacks, 2);
    std::vector<float> io (kDeviceBlock);
    float* channels[] = { io.data() };
    for (int i = 0; i < 64; ++i)
        c.process (channels, channels, 1, kDeviceBlock); // finish the crossfade, fill the ring's start
    const RealTimeThread realTime;
    state.counters["realtime"] = realTime.granted ? 1 : 0;
    CallbackTimes times;
    for (auto _ : state)
    {
        for (int k = 0; k < kCallbacks; ++k)
        {
            std::copy_n (x.begin() + k * kDeviceBlock, kDeviceBlock, io.begin());
            times.time ([&] { c.process (channels, channels, 1, kDeviceBlock); });
            benchmark::DoNotOptimize (io.data());
            benchmark::ClobberMemory();
        }
    }
    times.report (state);
}

// The callback in which a new IR starts to fade in: it primes the new set's whole tail at once,
// because the fade begins at once. Measured over 200 swaps, each after the previous one is done.
void oursSwapStart (benchmark::State& state)
{
    const int irSamples = static_cast<int> (state.range (0));
    korvell::convolution::Convolver c;
    c.prepare (512, 524288, 512, 1);
    const auto ir = noise (static_cast<std::size_t> (irSamples), 1);
    const auto x = noise (kDeviceBlock, 2);
    std::vector<float> io (kDeviceBlock);
    float* channels[] = { io.data() };
    auto callback = [&] {
        std::copy (x.begin(), x.end(), io.begin());
        c.process (channels, channels, 1, kDeviceBlock);
    };
    const RealTimeThread realTime;
    state.counters["realtime"] = realTime.granted ? 1 : 0;
    CallbackTimes times;
    for (auto _ : state)
    {
        for (int swap = 0; swap < 200; ++swap)
        {
            c.loadIr (ir.data(), irSamples);
            times.time (callback);
            while (c.swapState() != 0)
                callback();
            for (int i = 0; i < 8 + swap % 8; ++i) // start the next swap elsewhere in a partition
                callback();
        }
    }
    times.report (state);
}

// zita-convolver with a 64-sample quantum and first partition and larger partitions up to its
// 8192, computed on its own worker threads. Unsynchronised ("sync" 0, how a live host runs it)
// the callback only hands blocks to the workers; synchronised (1) it waits for every partition
// due in this callback, so the callback carries the whole work as ours does.
void zitaBlock64 (benchmark::State& state)
{
    const int irSamples = static_cast<int> (state.range (0));
    const bool sync = state.range (1) != 0;
    Convproc conv;
    if (conv.configure (1, 1, static_cast<std::uint32_t> (irSamples), kDeviceBlock, kDeviceBlock, Convproc::MAXPART, 0.0f) != 0)
    {
        state.SkipWithError ("zita-convolver refused the configuration");
        return;
    }
    auto ir = noise (static_cast<std::size_t> (irSamples), 1);
    conv.impdata_create (0, 0, 1, ir.data(), 0, irSamples);
    const RealTimeThread realTime;
    state.counters["realtime"] = realTime.granted ? 1 : 0;
    // Its workers take priorities below the callback's, as in a real-time host.
    if (conv.start_process (realTime.granted ? kRealTimePriority : 0, realTime.granted ? SCHED_FIFO : SCHED_OTHER) != 0)
    {
        state.SkipWithError ("zita-convolver did not start");
        return;
    }
    const auto x = noise (static_cast<std::size_t> (kDeviceBlock) * kCallbacks, 2);
    CallbackTimes times;
    for (auto _ : state)
    {
        for (int k = 0; k < kCallbacks; ++k)
        {
            std::copy_n (x.begin() + k * kDeviceBlock, kDeviceBlock, conv.inpdata (0));
            times.time ([&] { conv.process (sync); });
            benchmark::DoNotOptimize (conv.outdata (0));
            benchmark::ClobberMemory();
        }
    }
    conv.stop_process();
    conv.cleanup();
    times.report (state);
}
}

BENCHMARK (oursBlock64)->Name ("convolver/block64@96k worst callback ours")->ArgName ("ir")->Arg (48000)->Arg (192000)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (oursSwapStart)->Name ("convolver/block64@96k swap-start callback ours")->ArgName ("ir")->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (zitaBlock64)->Name ("convolver/block64@96k worst callback zita-convolver")->ArgNames ({ "ir", "sync" })->ArgsProduct ({ { 48000, 192000 }, { 0, 1 } })->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (oursBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k ours");
BENCHMARK (zitaBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k zita-convolver");
