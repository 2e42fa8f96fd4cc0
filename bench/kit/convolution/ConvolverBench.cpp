#include "tests/support/Signals.h"
#include "kit/convolution/Convolver.h"
#include "kit/convolution/FlushDenormals.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <pthread.h>
#include <random>
#include <thread>
#include <time.h>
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
    const auto x = noise (kBlock, 2);
    std::vector<float> y (kBlock);
    float* io[] = { y.data() };
    for (int i = 0; i < 100 && c.swapState() != 0; ++i)
        c.process (io, io, 1, kBlock); // prime and finish the crossfade first
    for (auto _ : state)
    {
        // The same noise each call: fed its own output, the block would grow without bound.
        std::copy (x.begin(), x.end(), y.begin());
        c.process (io, io, 1, kBlock);
        benchmark::DoNotOptimize (y.data());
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

// The device's view: calls of 64 samples at 96 kHz (667 us each), paced in real time as a device
// paces them, each timed on its own. "cpu_us" is the process's CPU time per call, so the worker
// threads of zita-convolver count as well as the calling thread; "worst_share" is the worst
// call's share of the block's time (the goal is at most 0.25).
constexpr int kDeviceBlock = 64;
constexpr int kPacedCallbacks = 3000;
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

// The calling thread's own CPU time: what a call costs without the time another process held
// the core.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

// "over_quarter" counts the calls above a quarter of the block and "p999_us" is the 99.9th
// percentile: on a shared machine a single call can be held up by another process, so the worst
// alone does not tell the convolver's cost from the machine's.
class CallbackTimes
{
public:
    CallbackTimes() { times.reserve (1 << 20); }

    template <typename Callback>
    double time (Callback&& callback)
    {
        const auto start = std::chrono::steady_clock::now();
        callback();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (times.size() < times.capacity())
            times.push_back (seconds);
        return seconds;
    }

    void report (benchmark::State& state)
    {
        if (times.empty())
            return;
        double total = 0;
        for (double t : times)
            total += t;
        const auto over = std::count_if (times.begin(), times.end(), [] (double t) { return t > 0.25 * kDeviceBlockSeconds; });
        std::sort (times.begin(), times.end());
        const double worst = times.back();
        state.counters["mean_us"] = total / static_cast<double> (times.size()) * 1e6;
        state.counters["p999_us"] = times[times.size() * 999 / 1000] * 1e6;
        state.counters["worst_us"] = worst * 1e6;
        state.counters["worst_share"] = worst / kDeviceBlockSeconds;
        state.counters["over_quarter"] = static_cast<double> (over);
    }

private:
    std::vector<double> times;
};

// Calls the callback kPacedCallbacks times, one every 64 samples of real time, and reports the
// process CPU per call beside the calls' own times.
template <typename Callback>
void paced (benchmark::State& state, Callback&& callback)
{
    const auto period = std::chrono::nanoseconds (static_cast<long> (kDeviceBlockSeconds * 1e9));
    CallbackTimes times;
    double cpu = 0;
    long calls = 0;
    for (auto _ : state)
    {
        auto next = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        for (int k = 0; k < kPacedCallbacks; ++k)
        {
            times.time ([&] { callback (k); });
            next += period;
            std::this_thread::sleep_until (next);
        }
        cpu += processCpuSeconds() - cpuStart;
        calls += kPacedCallbacks;
    }
    times.report (state);
    state.counters["cpu_us"] = cpu / static_cast<double> (calls) * 1e6;
}

// Ours in the engine's shape with an IR of irSamples, primed and faded in; each call takes the
// k-th 64-sample block of a noise input.
class LiveOurs
{
public:
    explicit LiveOurs (int irSamples)
    {
        c.prepare (512, 524288, 512, 1); // the engine's shape
        const auto ir = noise (static_cast<std::size_t> (irSamples), 1);
        c.loadIr (ir.data(), irSamples);
        for (int i = 0; i < 2000 && c.swapState() != 0; ++i)
            c.process (channels, channels, 1, kDeviceBlock); // prime and finish the crossfade
    }

    void call (int k) { call (x.data() + k * kDeviceBlock); }

    void call (const float* block)
    {
        std::copy_n (block, kDeviceBlock, io.begin());
        c.process (channels, channels, 1, kDeviceBlock);
        benchmark::DoNotOptimize (io.data());
        benchmark::ClobberMemory();
    }

private:
    korvell::convolution::Convolver c;
    const std::vector<float> x = noise (static_cast<std::size_t> (kDeviceBlock) * kPacedCallbacks, 2);
    std::vector<float> io = std::vector<float> (kDeviceBlock);
    float* channels[1] = { io.data() };
};

// zita-convolver with a 64-sample quantum and first partition and larger partitions up to its
// 8192, computed on its own worker threads; "sync" says whether a call waits for the partitions
// due. ok() is false, with the bench told why, when it could not be set up.
class LiveZita
{
public:
    LiveZita (benchmark::State& state, int irSamples, int priority, int policy)
    {
        if (conv.configure (1, 1, static_cast<std::uint32_t> (irSamples), kDeviceBlock, kDeviceBlock, Convproc::MAXPART, 0.0f) != 0)
        {
            state.SkipWithError ("zita-convolver refused the configuration");
            return;
        }
        auto ir = noise (static_cast<std::size_t> (irSamples), 1);
        conv.impdata_create (0, 0, 1, ir.data(), 0, irSamples);
        if (conv.start_process (priority, policy) != 0)
        {
            state.SkipWithError ("zita-convolver did not start");
            return;
        }
        started = true;
    }

    ~LiveZita()
    {
        if (started)
            conv.stop_process();
        conv.cleanup();
    }

    bool ok() const { return started; }

    void call (int k, bool sync)
    {
        std::copy_n (x.begin() + k * kDeviceBlock, kDeviceBlock, conv.inpdata (0));
        conv.process (sync);
        benchmark::DoNotOptimize (conv.outdata (0));
        benchmark::ClobberMemory();
    }

private:
    Convproc conv;
    bool started = false;
    const std::vector<float> x = noise (static_cast<std::size_t> (kDeviceBlock) * kPacedCallbacks, 2);
};

void oursPaced (benchmark::State& state)
{
    LiveOurs ours (static_cast<int> (state.range (0)));
    const RealTimeThread realTime;
    state.counters["realtime"] = realTime.granted ? 1 : 0;
    paced (state, [&] (int k) { ours.call (k); });
}

// Unsynchronised ("sync" 0), as a live host runs it; its workers take priorities below the
// callback's, as in a real-time host.
void zitaPaced (benchmark::State& state)
{
    const RealTimeThread realTime;
    state.counters["realtime"] = realTime.granted ? 1 : 0;
    LiveZita zita (state, static_cast<int> (state.range (0)), realTime.granted ? kRealTimePriority : 0,
                   realTime.granted ? SCHED_FIFO : SCHED_OTHER);
    if (zita.ok())
        paced (state, [&] (int k) { zita.call (k, false); });
}

// The work alone: calls back to back, no pacing, the process's CPU time per call. zita-convolver
// runs synchronised here ("sync" 1): each call waits (asleep) until its workers have done the
// partitions due, so all of its work is counted and none of it is skipped as late.
constexpr int kBackToBackCallbacks = 20000;

template <typename Callback>
void backToBack (benchmark::State& state, Callback&& callback)
{
    double cpu = 0;
    long calls = 0;
    for (auto _ : state)
    {
        const double cpuStart = processCpuSeconds();
        for (int k = 0; k < kBackToBackCallbacks; ++k)
            callback (k % kPacedCallbacks);
        cpu += processCpuSeconds() - cpuStart;
        calls += kBackToBackCallbacks;
    }
    state.counters["cpu_us"] = cpu / static_cast<double> (calls) * 1e6;
}

void oursBackToBack (benchmark::State& state)
{
    LiveOurs ours (static_cast<int> (state.range (0)));
    backToBack (state, [&] (int k) { ours.call (k); });
}

void zitaBackToBack (benchmark::State& state)
{
    LiveZita zita (state, static_cast<int> (state.range (0)), 0, SCHED_OTHER);
    if (zita.ok())
        backToBack (state, [&] (int k) { zita.call (k, true); });
}

// A call that meets a NaN, at the engine's shape with an IR of irSamples: it plays silence and
// clears the input history and every level's spectra and sums, whose size grows with the IR.
// Each timed call follows one of noise, so there is a history to clear; the time is that call's.
void oursNaNCall (benchmark::State& state)
{
    LiveOurs ours (static_cast<int> (state.range (0)));
    const std::vector<float> bad (kDeviceBlock, std::numeric_limits<float>::quiet_NaN());
    int k = 0;
    for (auto _ : state)
    {
        ours.call (k++ % kPacedCallbacks);
        const auto start = std::chrono::steady_clock::now();
        ours.call (bad.data());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

// A mixer knob moved every ~100 ms (150 calls) while the calls are paced at the device's period
// at normal priority, as a device without real-time rights calls them: every call is timed,
// among them the calls that prime and fade the new IR. loadIr runs on a thread of its own, as the
// message thread would run it, retried every millisecond while the last change is still under
// way. "heard_ms" is the worst time from the start of loadIr to the end of the call that starts
// the new IR's fade; "load_ms" is the worst loadIr alone; "swap_worst_us" the worst call from a
// change to 48 calls after its fade starts, and "swap_over_quarter" the calls among those above a
// quarter of the block (a shared machine's hold-ups land in "over_quarter" too, anywhere).
// "cpu_worst_us" and "cpu_over_quarter" measure each call by the audio thread's own CPU time
// instead, which a hold-up does not add to.
constexpr int kSwaps = 80;
constexpr int kCallsPerSwap = 150;

void oursKnobMoves (benchmark::State& state)
{
    const int irSamples = static_cast<int> (state.range (0));
    korvell::convolution::Convolver c;
    c.prepare (512, 524288, 512, 1);
    const std::vector<float> irs[] = { noise (static_cast<std::size_t> (irSamples), 1), noise (static_cast<std::size_t> (irSamples), 3) };
    const auto x = noise (kDeviceBlock, 2);
    std::vector<float> io (kDeviceBlock);
    float* channels[] = { io.data() };
    state.counters["realtime"] = 0;
    CallbackTimes times;
    double swapWorst = 0, heardWorst = 0, loadWorst = 0, heardTotal = 0;
    int heardCount = 0, swapOver = 0, cpuOver = 0;
    double cpuWorst = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        std::atomic<int> callsDone { 0 };
        std::atomic<bool> stop { false };
        // When the knob moved (the first loadIr try), stored before the change is handed over.
        std::atomic<Clock::rep> loadStart { 0 };
        std::thread message ([&] {
            for (int swap = 0; swap < kSwaps && ! stop.load(); ++swap)
            {
                // Start the next change elsewhere in a partition.
                const int at = swap * kCallsPerSwap + (swap * 37) % kCallsPerSwap;
                while (callsDone.load() < at && ! stop.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                const auto& ir = irs[swap % 2];
                const auto start = Clock::now();
                loadStart.store (start.time_since_epoch().count());
                for (;;)
                {
                    const auto attempt = Clock::now();
                    if (c.loadIr (ir.data(), irSamples) || stop.load())
                    {
                        loadWorst = std::max (loadWorst, std::chrono::duration<double> (Clock::now() - attempt).count());
                        break;
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            }
        });
        const auto period = std::chrono::nanoseconds (static_cast<long> (kDeviceBlockSeconds * 1e9));
        auto next = Clock::now();
        int sinceLoad = 1 << 20;
        for (int k = 0; k < kSwaps * kCallsPerSwap + kCallsPerSwap; ++k)
        {
            const bool pending = c.swapState() == 1;
            const double cpuStart = threadCpuSeconds();
            const double seconds = times.time ([&] {
                std::copy (x.begin(), x.end(), io.begin());
                c.process (channels, channels, 1, kDeviceBlock);
                benchmark::DoNotOptimize (io.data());
                benchmark::ClobberMemory();
            });
            if (pending && c.swapState() != 1)
            {
                // The new IR is heard from the call that starts its fade.
                const double heard = std::chrono::duration<double> (Clock::now() - Clock::time_point (Clock::duration (loadStart.load()))).count();
                heardWorst = std::max (heardWorst, heard);
                heardTotal += heard;
                ++heardCount;
                sinceLoad = 0;
            }
            const double cpu = threadCpuSeconds() - cpuStart;
            cpuWorst = std::max (cpuWorst, cpu);
            if (cpu > 0.25 * kDeviceBlockSeconds)
                ++cpuOver;
            if (pending || sinceLoad++ < 48)
            {
                swapWorst = std::max (swapWorst, seconds);
                if (seconds > 0.25 * kDeviceBlockSeconds)
                    ++swapOver;
            }
            callsDone.store (k + 1);
            next += period;
            std::this_thread::sleep_until (next);
        }
        stop.store (true);
        message.join();
    }
    times.report (state);
    state.counters["swap_worst_us"] = swapWorst * 1e6;
    state.counters["swap_over_quarter"] = swapOver;
    state.counters["cpu_worst_us"] = cpuWorst * 1e6;
    state.counters["cpu_over_quarter"] = cpuOver;
    state.counters["heard_ms"] = heardWorst * 1e3;
    state.counters["heard_mean_ms"] = heardTotal / std::max (heardCount, 1) * 1e3;
    state.counters["heard_count"] = heardCount;
    state.counters["load_ms"] = loadWorst * 1e3;
}
// Silence after a loud block, through a long IR whose tail decays below the normal range (a room
// faded out: denormal past some 300,000 samples, as are the spectra of its late partitions), with
// flush-to-zero and denormals-are-zero set as the audio callback sets them ("flush" 1) or not (0).
// Each 64-sample call is timed on its own: "loud_us" is the mean over 1 s of noise, "silence_us"
// (mean), "silence_p99_us" and "silence_worst_us" over the 4 s of silence after it, while the loud
// block is still in the input history of the largest partitions.
constexpr int kLoudCalls = 1500;
constexpr int kSilentCalls = 6000;

void oursSilenceAfterLoud (benchmark::State& state)
{
    korvell::convolution::Convolver c;
    c.prepare (512, 524288, 512, 1);
    const auto ir = testsignals::decayingNoise (524288, 1, 0.5f, 4000.0f);
    c.loadIr (ir.data(), static_cast<int> (ir.size()));
    std::vector<float> io (kDeviceBlock, 0.0f);
    float* channels[] = { io.data() };
    for (int i = 0; i < 20000 && c.swapState() != 0; ++i)
    {
        c.process (channels, channels, 1, kDeviceBlock);
        std::this_thread::sleep_for (std::chrono::microseconds (100)); // the worker primes the large levels
    }
    const auto loud = noise (static_cast<std::size_t> (kDeviceBlock) * kLoudCalls, 2);
    std::optional<korvell::convolution::ScopedFlushDenormals> flush;
    if (state.range (0) != 0)
        flush.emplace();
    double loudTotal = 0, silentTotal = 0, silentWorst = 0;
    long rounds = 0;
    std::vector<double> silent;
    silent.reserve (kSilentCalls);
    for (auto _ : state)
    {
        for (int k = 0; k < kLoudCalls + kSilentCalls; ++k)
        {
            if (k < kLoudCalls)
                std::copy_n (loud.begin() + k * kDeviceBlock, kDeviceBlock, io.begin());
            else
                std::fill (io.begin(), io.end(), 0.0f);
            const auto start = std::chrono::steady_clock::now();
            c.process (channels, channels, 1, kDeviceBlock);
            benchmark::DoNotOptimize (io.data());
            benchmark::ClobberMemory();
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            if (k < kLoudCalls)
                loudTotal += seconds;
            else
            {
                silentTotal += seconds;
                silentWorst = std::max (silentWorst, seconds);
                if (silent.size() < silent.capacity())
                    silent.push_back (seconds);
            }
        }
        ++rounds;
    }
    state.counters["loud_us"] = loudTotal / static_cast<double> (rounds * kLoudCalls) * 1e6;
    state.counters["silence_us"] = silentTotal / static_cast<double> (rounds * kSilentCalls) * 1e6;
    state.counters["silence_worst_us"] = silentWorst * 1e6;
    std::sort (silent.begin(), silent.end());
    if (! silent.empty())
        state.counters["silence_p99_us"] = silent[silent.size() * 99 / 100] * 1e6;
}

}

BENCHMARK (oursPaced)->Name ("convolver/block64@96k paced ours")->ArgName ("ir")->Arg (192000)->Arg (480000)->Arg (524288)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (zitaPaced)->Name ("convolver/block64@96k paced zita-convolver")->ArgName ("ir")->Arg (192000)->Arg (480000)->Arg (524288)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oursBackToBack)->Name ("convolver/block64@96k back-to-back ours")->ArgName ("ir")->Arg (192000)->Arg (480000)->Arg (524288)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (zitaBackToBack)->Name ("convolver/block64@96k back-to-back zita-convolver")->ArgName ("ir")->Arg (192000)->Arg (480000)->Arg (524288)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oursKnobMoves)->Name ("convolver/block64@96k knob moves ours")->ArgName ("ir")->Arg (192000)->Arg (524288)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oursSilenceAfterLoud)->Name ("convolver/block64@96k silence after a loud block ours")->ArgName ("flush")->Arg (1)->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oursNaNCall)->Name ("convolver/block64@96k a NaN call ours")->ArgName ("ir")->Arg (48000)->Arg (524288)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (oursBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k ours");
BENCHMARK (zitaBlock512Ir05s96k)->Name ("convolver/block512 ir0.5s@96k zita-convolver");
