#include "tests/support/Signals.h"
#include "kit/convolution/Convolve.h"
#include "kit/convolution/Convolver.h"
#include "kit/convolution/Finite.h"

#include "tests/kit/convolution/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <cstdint>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using korvell::convolution::Convolver;

namespace
{
using testsignals::noise;
using testsignals::worstError;

// The oracle: y[t] = sum h[k] x[t - k], the first output sample already carrying h[0].
std::vector<double> direct (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t)
        for (std::size_t k = 0; k < h.size() && k <= t; ++k)
            y[t] += static_cast<double> (h[k]) * x[t - k];
    return y;
}

// Runs x through the convolver in blocks whose sizes come from the list in turn.
std::vector<float> run (Convolver& c, const std::vector<float>& x, const std::vector<int>& blocks)
{
    std::vector<float> y (x.size());
    std::size_t at = 0;
    for (std::size_t b = 0; at < x.size(); ++b)
    {
        const int n = std::min<int> (blocks[b % blocks.size()], static_cast<int> (x.size() - at));
        std::vector<float> buffer (x.begin() + static_cast<std::ptrdiff_t> (at), x.begin() + static_cast<std::ptrdiff_t> (at) + n);
        float* io[] = { buffer.data() };
        EXPECT_TRUE (c.process (io, io, 1, n));
        std::copy (buffer.begin(), buffer.end(), y.begin() + static_cast<std::ptrdiff_t> (at));
        at += static_cast<std::size_t> (n);
    }
    return y;
}

// Waits until the worker has given back the level it was handed, as a device's period would let
// it; the deadline only ends a worker that never does.
void awaitWorker (const Convolver& c)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (c.workerBusy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE (c.workerBusy()) << "the worker never finished its level";
}

// Feeds zeros, one sample a call, until a swap is primed and its fade is done.
void settle (Convolver& c)
{
    float sample = 0;
    float* io[] = { &sample };
    for (int i = 0; i < 1 << 20 && c.swapState() != 0; ++i)
    {
        ASSERT_NO_FATAL_FAILURE (awaitWorker (c));
        ASSERT_TRUE (c.process (io, io, 1, 1));
    }
    ASSERT_EQ (c.swapState(), 0);
}

// Loads an IR and settles it: the convolver then holds the IR and a silent history, as if fresh.
void loadNow (Convolver& c, const std::vector<float>& h)
{
    ASSERT_TRUE (c.loadIr (h.data(), static_cast<int> (h.size())));
    settle (c);
}
}

TEST (ConvolverFft, SlicedRealTransformGivesTheDiscreteBinsAndInvertsWithScaleN)
{
    namespace d = korvell::convolution::detail;
    for (int m : { 2, 4, 8, 64, 2048 })
    {
        const int n = 2 * m; // the real block
        d::AlignedVector<float> table, realTable;
        d::makeRotations (table, 4096); // a table for a larger size serves the smaller ones
        d::makeRealRotations (realTable, m);
        const auto w = d::rotationsOf (table);
        const auto real = d::rotationsOf (realTable);
        const auto x = noise (static_cast<std::size_t> (n), 7u + static_cast<unsigned> (n));
        std::vector<float> re (static_cast<std::size_t> (m)), im (static_cast<std::size_t> (m));
        // Every stage and pass cut into uneven slices: the slicing must not matter.
        auto sliced = [&] (auto&& step) {
            for (int first = 0; first < m / 2;)
            {
                const int end = std::min (m / 2, first + 1 + first % 5);
                step (first, end);
                first = end;
            }
        };
        sliced ([&] (int a, int b) { d::forwardFirstStage (x.data(), x.data() + m, re.data(), im.data(), m, a, b, w); });
        for (int h = m / 4; h >= 1; h /= 2)
            sliced ([&] (int a, int b) { d::forwardStage (re.data(), im.data(), h, a, b, w); });
        sliced ([&] (int a, int b) { d::realForwardPass (re.data(), im.data(), m, a, b, real); });

        int bits = 0;
        while ((1 << bits) < m)
            ++bits;
        auto bin = [&] (int k) {
            std::complex<double> sum;
            for (int t = 0; t < n; ++t)
                sum += static_cast<double> (x[static_cast<std::size_t> (t)]) * std::polar (1.0, -2.0 * std::numbers::pi * k * t / n);
            return sum;
        };
        EXPECT_NEAR (re[0], bin (0).real(), 1e-4 * n);
        EXPECT_NEAR (im[0], bin (m).real(), 1e-4 * n);
        for (int p = 1; p < m; ++p)
        {
            int k = 0; // position p holds bin rev(p)
            for (int b = 0; b < bits; ++b)
                k |= ((p >> b) & 1) << (bits - 1 - b);
            const auto want = bin (k);
            EXPECT_NEAR (re[static_cast<std::size_t> (p)], want.real(), 1e-4 * n) << m << " bin " << k;
            EXPECT_NEAR (im[static_cast<std::size_t> (p)], want.imag(), 1e-4 * n) << m << " bin " << k;
        }
        sliced ([&] (int a, int b) { d::realInversePass (re.data(), im.data(), m, a, b, real); });
        for (int h = 1; h < m; h *= 2)
            sliced ([&] (int a, int b) { d::inverseStage (re.data(), im.data(), h, a, b, w); });
        for (int t = 0; t < m; ++t)
        {
            EXPECT_NEAR (re[static_cast<std::size_t> (t)] / n, x[static_cast<std::size_t> (2 * t)], 1e-5) << m;
            EXPECT_NEAR (im[static_cast<std::size_t> (t)] / n, x[static_cast<std::size_t> (2 * t + 1)], 1e-5) << m;
        }
    }
}

TEST (Convolver, PreparesTheEngineSizeAndRefusesBadShapes)
{
    Convolver c;
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    EXPECT_EQ (c.tailPartitionCount(), 1023);
    EXPECT_EQ (c.partitionSamples(), 512);
    EXPECT_TRUE (c.isReady());

    struct Case { int partition, maxIr, channels; };
    for (const Case bad : { Case { 0, 4096, 1 }, Case { -8, 4096, 1 }, Case { 1, 4096, 1 }, Case { 384, 4096, 1 }, Case { 512, 4096, 2 } })
    {
        Convolver refused;
        EXPECT_FALSE (refused.prepare (bad.partition, bad.maxIr, 512, bad.channels)) << bad.partition << "/" << bad.channels;
        float s = 1;
        float* io[] = { &s };
        EXPECT_FALSE (refused.process (io, io, 1, 1));
        EXPECT_FALSE (refused.loadIr (&s, 1));
        EXPECT_EQ (s, 1.0f);
    }

    // A prepared convolver holds two empty sets: silence.
    auto x = noise (2000, 1);
    const auto y = run (c, x, { 333 });
    for (float v : y)
        ASSERT_EQ (v, 0.0f);
}

TEST (Convolver, EqualsDirectConvolutionWithZeroLatency)
{
    struct Case { int partition; int maxIr; std::size_t irLength; std::vector<int> blocks; };
    const Case cases[] = {
        { 16, 160, 1, { 7 } },               // a single tap: the input itself, scaled
        { 16, 160, 16, { 16 } },             // head only, no partitions
        { 16, 160, 17, { 5, 11, 1 } },       // one sample into the first partition
        { 16, 160, 150, { 3, 64, 29, 16 } }, // several partitions, blocks across partition edges
        { 512, 8192, 5000, { 256 } },        // the engine's partition at a device block of 256
        { 512, 8192, 5000, { 1000, 17 } },   // blocks longer than a partition
    };
    for (const auto& k : cases)
    {
        Convolver c;
        ASSERT_TRUE (c.prepare (k.partition, k.maxIr, 1, 1));
        const auto h = noise (k.irLength, static_cast<unsigned> (k.irLength));
        loadNow (c, h);
        auto x = noise (static_cast<std::size_t> (k.maxIr) + 700, 99);
        x[0] = 0; // loadNow pushed zeros; keep the oracle's input aligned with them
        std::vector<float> fed (x.begin() + 1, x.end());
        const auto y = run (c, fed, k.blocks);
        std::vector<float> shifted (x.begin(), x.end());
        auto want = direct (shifted, h);
        want.erase (want.begin());
        EXPECT_LT (worstError (y, want), 2e-5 * std::sqrt (static_cast<double> (k.irLength))) << "IR " << k.irLength;
        if (k.irLength == 16)
        {
            EXPECT_EQ (c.partitionsInSet (c.activeSetIndex()), 0);
        }
    }
}

TEST (Convolver, MatchesDirectConvolutionForEveryBlockSizeAtTheEngineShape)
{
    // The older blocks' products are spread over the calls of a partition in proportion to the
    // samples each takes: block sizes below, at and above the partition, odd ones and a mix
    // must all give the direct convolution.
    const std::vector<std::vector<int>> blockSizes = { { 1 }, { 64 }, { 7 }, { 100 }, { 333 }, { 512 }, { 4096 }, { 1, 64, 500, 13, 2000, 511 } };
    for (std::size_t irLength : { 1u, 512u, 513u, 1500u, 5000u })
    {
        const auto h = noise (irLength, static_cast<unsigned> (irLength) + 40);
        auto x = noise (9000, 77);
        x[0] = 0; // loadNow pushes zeros first
        auto want = direct (x, h);
        want.erase (want.begin());
        const std::vector<float> fed (x.begin() + 1, x.end());
        for (const auto& blocks : blockSizes)
        {
            Convolver c;
            ASSERT_TRUE (c.prepare (512, 524288, 1, 1));
            loadNow (c, h);
            EXPECT_LT (worstError (run (c, fed, blocks), want), 2e-5 * std::sqrt (static_cast<double> (irLength)))
                << "IR " << irLength << ", first block " << blocks[0];
        }
    }
}

TEST (Convolver, ARestartEmptiesBothSetsUntilAnIrIsLoadedAgain)
{
    // Idle, a swap waiting or half faded: after a restart in the same shape nothing plays (the IR
    // was made for the old device's rate) until an IR is loaded again, which is then heard alone.
    enum class Swap { idle, waiting, fading };
    const auto first = noise (150, 20);
    const auto second = noise (90, 21);
    for (const Swap swap : { Swap::idle, Swap::waiting, Swap::fading })
    {
        Convolver c;
        ASSERT_TRUE (c.prepare (16, 160, 8, 1));
        ASSERT_TRUE (c.loadIr (first.data(), static_cast<int> (first.size())));
        (void) run (c, noise (100, 22), { 13 });
        ASSERT_EQ (c.swapState(), 0);
        if (swap != Swap::idle)
        {
            ASSERT_TRUE (c.loadIr (second.data(), static_cast<int> (second.size())));
        }
        if (swap == Swap::fading)
        {
            (void) run (c, noise (3, 23), { 3 });
            ASSERT_EQ (c.swapState(), 2);
        }

        ASSERT_TRUE (c.prepare (16, 160, 8, 1));
        EXPECT_TRUE (c.isReady());
        EXPECT_EQ (c.swapState(), 0) << static_cast<int> (swap);
        EXPECT_EQ (c.partitionsInSet (0) + c.partitionsInSet (1), 0);
        auto quiet = noise (200, 24);
        quiet.resize (400, 0.0f); // then a silent history longer than the IR, for the check below
        for (float v : run (c, quiet, { 7 }))
            ASSERT_EQ (v, 0.0f) << static_cast<int> (swap);

        loadNow (c, second);
        auto x = noise (400, 25);
        x[0] = 0;
        auto want = direct (x, second);
        want.erase (want.begin());
        EXPECT_LT (worstError (run (c, std::vector<float> (x.begin() + 1, x.end()), { 5 }), want), 2e-5 * std::sqrt (90.0))
            << static_cast<int> (swap);
    }

    // A new shape starts empty.
    Convolver c;
    ASSERT_TRUE (c.prepare (16, 160, 8, 1));
    loadNow (c, first);
    ASSERT_TRUE (c.prepare (32, 160, 8, 1));
    EXPECT_EQ (c.partitionsInSet (0) + c.partitionsInSet (1), 0);
    for (float v : run (c, noise (100, 25), { 10 }))
        ASSERT_EQ (v, 0.0f);
}

TEST (Convolver, CutsAnIrLongerThanItsCapacity)
{
    Convolver c;
    ASSERT_TRUE (c.prepare (8, 40, 1, 1)); // K = 4: capacity 8 x 5 = 40 samples
    ASSERT_EQ (c.tailPartitionCount(), 4);
    auto h = noise (64, 3);
    loadNow (c, h);
    EXPECT_EQ (c.partitionsInSet (c.activeSetIndex()), 4);
    auto x = noise (300, 4);
    x[0] = 0;
    const auto y = run (c, std::vector<float> (x.begin() + 1, x.end()), { 13 });
    auto want = direct (x, std::vector<float> (h.begin(), h.begin() + 40));
    want.erase (want.begin());
    EXPECT_LT (worstError (y, want), 1e-5);
}

namespace
{
// What a swap must sound like: the old IR's output up to a head-block boundary f in [from, to],
// then over fadeLength samples the smoothstep crossfade from the old output to the new one, then
// the new one alone: no gap, no step. Checked from checkFrom on; returns f (SIZE_MAX, with a
// failure, where none gives the output).
std::size_t checkSwap (const std::vector<float>& y, const std::vector<double>& before, const std::vector<double>& after,
                       std::size_t checkFrom, std::size_t from, std::size_t to, int fadeLength, double tolerance)
{
    auto want = [&] (std::size_t i, std::size_t f) {
        if (i < f)
            return before[i];
        const double u = std::min (1.0, static_cast<double> (i - f) / (fadeLength - 1));
        const double s = u * u * (3.0 - 2.0 * u);
        return (1.0 - s) * before[i] + s * after[i];
    };
    // The old output plays on up to the fade, which starts at most fadeLength samples before the
    // first sample that differs from it.
    std::size_t leaves = checkFrom;
    while (leaves < y.size() && std::abs (y[leaves] - before[leaves]) < tolerance)
        ++leaves;
    const auto fadeLengthSamples = static_cast<std::size_t> (fadeLength);
    const std::size_t lowest = std::max (from, leaves > fadeLengthSamples ? leaves - fadeLengthSamples : 0);
    for (std::size_t f = lowest - lowest % 64; f <= std::min (to, leaves); f += 64)
    {
        if (f < from)
            continue;
        bool matches = true;
        for (std::size_t i = f; i < y.size() && matches; ++i)
            matches = std::abs (y[i] - want (i, f)) < tolerance;
        if (matches)
            return f;
    }
    ADD_FAILURE() << "no fade start in [" << from << ", " << to << "] gives the output; it leaves the old IR's at " << leaves;
    return SIZE_MAX;
}

// Calls as a device makes them while a swap waits: each after the worker has done the level it
// holds, so the worker that primes the large levels keeps up as it does beside a device.
void pacedWhilePending (const Convolver& c)
{
    if (c.swapState() == 1)
        awaitWorker (c);
}
}

TEST (Convolver, ASwapPrimesThenCrossfadesWithoutAGlitchForAnySplitOfCalls)
{
    // IRs over the first three levels of the engine's layout, the third primed by the worker: the
    // new one is primed from the input already taken while the old one keeps playing, then faded
    // in over 512 samples.
    const auto first = noise (3000, 10);
    const auto second = noise (20000, 11);
    const auto x = noise (1536 + 12288, 12);
    constexpr std::size_t kSwapAt = 1536;

    for (bool fromSilence : { false, true })
    {
        const std::vector<float> input (x.begin() + (fromSilence ? static_cast<std::ptrdiff_t> (kSwapAt) : 0), x.end());
        const auto offset = fromSilence ? kSwapAt : 0;
        auto before = fromSilence ? std::vector<double> (input.size(), 0.0) : direct (input, first);
        auto after = direct (input, second);
        before.insert (before.begin(), offset, 0.0);
        after.insert (after.begin(), offset, 0.0);
        for (int block : { 512, 64 })
        {
            Convolver c;
            ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
            ASSERT_EQ (c.workerLevelCount(), c.hasWorker() ? 2 : 0);
            std::vector<float> out;
            std::size_t fadeFrom = 0, doneAt = 0;
            auto feed = [&] (int n) {
                const auto from = static_cast<std::ptrdiff_t> (out.size());
                std::vector<float> b (x.begin() + from, x.begin() + from + n);
                float* io[] = { b.data() };
                EXPECT_TRUE (c.process (io, io, 1, n));
                out.insert (out.end(), b.begin(), b.end());
            };
            if (! fromSilence)
            {
                EXPECT_TRUE (c.loadIr (first.data(), static_cast<int> (first.size())));
                while (out.size() < kSwapAt)
                    feed (512);
                EXPECT_EQ (c.swapState(), 0);
            }
            else
                out.assign (kSwapAt, 0.0f), feed (0);
            EXPECT_TRUE (c.loadIr (second.data(), static_cast<int> (second.size())));
            EXPECT_FALSE (c.loadIr (first.data(), 10)); // busy until the fade is done
            while (out.size() + static_cast<std::size_t> (block) <= x.size())
            {
                pacedWhilePending (c);
                const int wasState = c.swapState();
                const std::size_t from = out.size();
                feed (block);
                if (wasState == 1 && c.swapState() != 1)
                    fadeFrom = from;
                if (wasState != 0 && c.swapState() == 0)
                    doneAt = out.size();
            }
            ASSERT_GT (doneAt, 0u) << "the swap never ended, block " << block;
            EXPECT_GE (fadeFrom, kSwapAt);
            const auto f = checkSwap (out, before, after, fromSilence ? kSwapAt : 1024, fadeFrom,
                                      fadeFrom + static_cast<std::size_t> (block), 512, 5e-4);
            EXPECT_LE (f + 512, doneAt) << "block " << block << (fromSilence ? " from silence" : "");
        }
    }
}

TEST (Convolver, ALateWorkerDelaysTheChangeAndNeverTheSound)
{
    // The worker held at its first read of the new IR while calls run four periods of the largest
    // level by: every job it is handed ends void, and the old IR must play on exactly until the
    // change is ready, however late. Let go, it primes the new IR and the change comes in.
    Convolver c;
    std::atomic<bool> hold { false }, held { false };
    c.beforeWorkerRead = [&hold, &held] (int, int, const float*, std::size_t) {
        while (hold.load())
        {
            held = true;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    };
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    if (! c.hasWorker())
        GTEST_SKIP() << "no worker thread could be started";
    const auto first = noise (200000, 50), second = noise (200000, 51);
    const auto x = noise (12 * 32768, 52);
    ASSERT_TRUE (c.loadIr (first.data(), static_cast<int> (first.size())));
    std::vector<float> y;
    std::size_t swapAt = 0;
    for (std::size_t at = 0; at < x.size(); at += 4096)
    {
        if (at == 3 * 32768) // the first IR is in by then
        {
            ASSERT_EQ (c.swapState(), 0);
            hold = true;
            ASSERT_TRUE (c.loadIr (second.data(), static_cast<int> (second.size())));
            swapAt = at;
        }
        if (swapAt > 0 && at == swapAt + 4 * 32768)
        {
            EXPECT_EQ (c.swapState(), 1) << "no fade begins while the new IR's large levels are unprimed";
            hold = false;
        }
        if (! hold)
        {
            ASSERT_NO_FATAL_FAILURE (pacedWhilePending (c));
        }
        const auto part = run (c, std::vector<float> (x.begin() + static_cast<std::ptrdiff_t> (at), x.begin() + static_cast<std::ptrdiff_t> (at) + 4096), { 4096 });
        y.insert (y.end(), part.begin(), part.end());
        if (at == swapAt && swapAt > 0)
        {
            // The first call handed the worker its levels: it is held at its first read.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (! held && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_TRUE (held) << "the worker was never handed the new IR";
        }
    }
    EXPECT_EQ (c.swapState(), 0);
    const std::vector<double> xd (x.begin(), x.end());
    const auto before = korvell::convolution::convolve (xd, std::vector<double> (first.begin(), first.end()));
    const auto after = korvell::convolution::convolve (xd, std::vector<double> (second.begin(), second.end()));
    (void) checkSwap (y, before, after, swapAt, swapAt, y.size() - 4096, 512, 2e-5 * std::sqrt (200000.0));
}

TEST (Convolver, EqualsDirectConvolutionThroughEveryLevel)
{
    // A small scale gives five levels (partitions of 2 up to 8192 samples) within a cheap oracle.
    Convolver c;
    ASSERT_TRUE (c.prepare (16, 40000, 1, 1));
    ASSERT_EQ (c.levelCount(), 5);
    const auto h = noise (40000, 31);
    auto x = noise (48000, 32);
    x[0] = 0;
    auto want = direct (x, h);
    want.erase (want.begin());
    const std::vector<float> fed (x.begin() + 1, x.end());
    for (const std::vector<int>& blocks : { std::vector<int> { 64 }, std::vector<int> { 1, 7, 333, 4096, 2 } })
    {
        Convolver d;
        ASSERT_TRUE (d.prepare (16, 40000, 1, 1));
        loadNow (d, h);
        EXPECT_LT (worstError (run (d, fed, blocks), want), 2e-5 * std::sqrt (40000.0)) << "first block " << blocks[0];
    }
}

TEST (Convolver, StaysWithinMinus100DbOfTheExactResultAtTheLongestIr)
{
    // The engine's shape and its longest IR, a decaying noise like a long room: error power
    // against the double-precision convolution over the output's power.
    Convolver c;
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    const auto h = testsignals::decayingNoise (524288, 41, 0.5f, 100000.0f);
    loadNow (c, h);
    const auto x = noise (600000, 42);
    const auto y = run (c, x, { 64 });
    const std::vector<double> xd (x.begin(), x.end()), hd (h.begin(), h.end());
    const auto want = korvell::convolution::convolve (xd, hd);
    double error = 0, power = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        error += (y[i] - want[i]) * (y[i] - want[i]);
        power += want[i] * want[i];
    }
    EXPECT_LT (10.0 * std::log10 (error / power), -100.0);
}

TEST (Convolver, RefusesWithoutTouchingAndIgnoresEmptyCalls)
{
    Convolver c;
    ASSERT_TRUE (c.prepare (16, 64, 1, 1));
    std::vector<float> h (40, 0.0f);
    h[0] = 1;
    h[20] = 0.5f;
    loadNow (c, h);

    float a[4] = { 1, 2, 3, 4 }, b[4] = { 5, 6, 7, 8 };
    float* two[] = { a, b };
    EXPECT_FALSE (c.process (two, two, 2, 4));
    EXPECT_FALSE (c.process (two, two, -1, 4));
    EXPECT_FALSE (c.process (two, two, 1, -4));
    EXPECT_EQ (a[0], 1.0f);
    EXPECT_TRUE (c.process (two, two, 1, 0));

    // The zero-length call changed nothing: an impulse still comes out as the IR.
    std::vector<float> x (64, 0.0f);
    x[0] = 1;
    const auto y = run (c, x, { 64 });
    EXPECT_FLOAT_EQ (y[0], 1.0f);
    EXPECT_FLOAT_EQ (y[20], 0.5f);

    // A call with no channels forgets the input history: the 0.5 echo of a pending impulse is gone.
    x.assign (64, 0.0f);
    x[10] = 1;
    (void) run (c, std::vector<float> (x.begin(), x.begin() + 16), { 16 });
    EXPECT_TRUE (c.process (nullptr, nullptr, 0, 16));
    const auto after = run (c, std::vector<float> (32, 0.0f), { 32 });
    for (float v : after)
        EXPECT_NEAR (v, 0.0f, 1e-6);
}

TEST (AllFinite, FindsEveryNaNAndInfinityAndNothingElseAtAnyPlaceOfABlock)
{
    // The edges of the bit test: the largest float and the smallest denormal are finite, NaN of
    // either sign and a signalling one are not; at every place of blocks that fill the lanes, end
    // in a tail, or both.
    using limits = std::numeric_limits<float>;
    const std::pair<float, bool> values[] = {
        { 0.0f, true }, { -0.0f, true }, { limits::max(), true }, { -limits::max(), true }, { limits::denorm_min(), true },
        { limits::infinity(), false }, { -limits::infinity(), false }, { limits::quiet_NaN(), false },
        { -limits::quiet_NaN(), false }, { limits::signaling_NaN(), false },
    };
    EXPECT_TRUE (korvell::convolution::allFinite (nullptr, 0));
    for (int n = 1; n <= 19; ++n)
        for (int at = 0; at < n; ++at)
            for (const auto& [value, finite] : values)
            {
                std::vector<float> x (static_cast<std::size_t> (n), 0.5f);
                x[static_cast<std::size_t> (at)] = value;
                ASSERT_EQ (korvell::convolution::allFinite (x.data(), n), finite) << value << " at " << at << " of " << n;
            }
}

TEST (Convolver, ACallMeetingANaNOrAnInfinityIsSilentAndTheNextStartFromAnEmptyHistory)
{
    // The engine's shape and IRs over its first three levels, the third primed by the worker. A
    // call with a bad sample, or whose output overflows, is silence; from the next call on the
    // output is the convolution of what came after it alone, whatever the history held, also when
    // the call came in the middle of a swap's prime.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> bad; // (index in the call, value); empty: every sample huge
        int calls;
        bool duringSwap;
    };
    const Case cases[] = {
        { "a NaN first", { { 0, nan } }, 1, false },
        { "infinities inside and last", { { 30, inf }, { 63, -inf } }, 1, false },
        { "finite samples that overflow", {}, 1, false },
        { "three NaN calls in a row", { { 5, nan } }, 3, false },
        { "a NaN while a new IR is primed", { { 17, nan } }, 1, true },
    };
    const auto first = noise (10000, 60), second = noise (9000, 61);
    const auto before = noise (12000, 62), after = noise (9000, 63);
    const auto wantFirst = direct (after, first), wantSecond = direct (after, second);
    for (const auto& k : cases)
    {
        // The worker is held at its first read of the new IR, so the bad call surely comes while
        // the swap is still being primed, however fast the worker would have been.
        std::atomic<bool> hold { false };
        Convolver c;
        c.beforeWorkerRead = [&hold] (int, int, const float*, std::size_t) {
            while (hold.load())
                std::this_thread::yield();
        };
        const struct Release
        {
            std::atomic<bool>& hold;
            ~Release() { hold = false; }
        } release { hold };
        ASSERT_TRUE (c.prepare (512, 524288, 64, 1));
        if (k.duringSwap && ! c.hasWorker())
            GTEST_SKIP() << "no worker thread could be started";
        loadNow (c, first);
        (void) run (c, before, { 64 });
        if (k.duringSwap)
        {
            hold = true;
            ASSERT_TRUE (c.loadIr (second.data(), static_cast<int> (second.size())));
            (void) run (c, noise (64, 64), { 64 });
            ASSERT_EQ (c.swapState(), 1) << k.what;
        }
        for (int call = 0; call < k.calls; ++call)
        {
            auto x = noise (64, 65 + static_cast<unsigned> (call));
            if (k.bad.empty())
                std::fill (x.begin(), x.end(), 3e38f);
            for (const auto& [at, v] : k.bad)
                x[static_cast<std::size_t> (at)] = v;
            float* io[] = { x.data() };
            ASSERT_TRUE (c.process (io, io, 1, 64));
            for (float v : x)
                ASSERT_EQ (v, 0.0f) << k.what;
        }
        if (k.duringSwap)
        {
            hold = false;
            settle (c);
        }
        const auto y = run (c, after, { 64, 100, 7 });
        const auto& want = k.duringSwap ? wantSecond : wantFirst;
        EXPECT_LT (worstError (y, want), 2e-5 * std::sqrt (10000.0)) << k.what;
    }
}

TEST (Convolver, ANaNOrAnInfinityInAnIrCountsAsZero)
{
    // In the head and in a partition: the rest of the IR plays as it is.
    auto h = noise (3000, 70);
    h[3] = std::numeric_limits<float>::quiet_NaN();
    h[2000] = -std::numeric_limits<float>::infinity();
    Convolver c;
    ASSERT_TRUE (c.prepare (512, 524288, 64, 1));
    loadNow (c, h);
    h[3] = h[2000] = 0.0f;
    const auto x = noise (5000, 71);
    EXPECT_LT (worstError (run (c, x, { 64 }), direct (x, h)), 2e-5 * std::sqrt (3000.0));
}

TEST (Convolver, ProcessPrimeAndSwapAllocateNothing)
{
    // The engine's shape and IRs up to its longest, swapped in 64-sample calls; loadIr, on the
    // message thread, may allocate; the worker priming the large levels does not. A restart in the
    // middle of a swap keeps the buffers too.
    Convolver c;
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    const auto shorter = noise (48000, 5), longest = noise (524288, 7);
    auto x = noise (64, 6);
    float* io[] = { x.data() };
    auto untilIdle = [&] {
        for (int i = 0; i < 2000 && c.swapState() != 0; ++i)
        {
            pacedWhilePending (c);
            ASSERT_TRUE (c.process (io, io, 1, 64));
        }
        EXPECT_EQ (c.swapState(), 0);
    };
    for (const auto* ir : { &shorter, &longest, &shorter })
    {
        ASSERT_TRUE (c.loadIr (ir->data(), static_cast<int> (ir->size())));
        halcyra::test::AllocationScope scope;
        untilIdle();
        for (int i = 0; i < 600; ++i) // a whole period of the largest partitions
            ASSERT_TRUE (c.process (io, io, 1, 64));
        EXPECT_EQ (scope.allocations(), 0u);
    }
    ASSERT_TRUE (c.loadIr (longest.data(), static_cast<int> (longest.size())));
    halcyra::test::AllocationScope scope;
    ASSERT_TRUE (c.process (io, io, 1, 64));
    ASSERT_NE (c.swapState(), 0); // primed at the soonest, not yet faded in
    x[9] = std::numeric_limits<float>::quiet_NaN(); // the history cleared while the worker primes
    ASSERT_TRUE (c.process (io, io, 1, 64));
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1)); // a device restart
    untilIdle();
    EXPECT_EQ (scope.allocations(), 0u);
}

namespace
{
// The ids of the process's threads of that name.
std::vector<pid_t> threadsNamed (const std::string& name)
{
    std::vector<pid_t> found;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        if (std::getline (comm, line) && line == name)
            found.push_back (static_cast<pid_t> (std::stoi (task.path().filename().string())));
    }
    return found;
}
}

TEST (Convolver, TheWorkerRunsAtTheNormalPolicyBelowNormalWhicheverThreadPreparesIt)
{
    // The device-start thread may be a real-time one, or of raised or lowered niceness.
    const int base = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid()));
    struct Case
    {
        const char* name;
        int policy;
        int priority;
        int nice;
    };
    const Case cases[] = { { "FIFO", SCHED_FIFO, 10, base }, { "round robin", SCHED_RR, 5, base },
                           { "niceness raised", SCHED_OTHER, 0, base - 5 }, { "niceness lowered", SCHED_OTHER, 0, base + 7 } };
    std::vector<std::string> notPermitted;
    for (const auto& c : cases)
    {
        // The last case's worker, joined, may still be listed for a moment.
        const auto earlier = threadsNamed ("convolver");
        Convolver convolver;
        bool permitted = false;
        std::thread preparer ([&] {
            const sched_param param { c.priority };
            permitted = pthread_setschedparam (pthread_self(), c.policy, &param) == 0
                     && setpriority (PRIO_PROCESS, static_cast<id_t> (gettid()), c.nice) == 0;
            if (permitted)
            {
                EXPECT_TRUE (convolver.prepare (512, 524288, 512, 1));
            }
        });
        preparer.join();
        if (! permitted)
        {
            notPermitted.push_back (c.name);
            continue;
        }
        ASSERT_TRUE (convolver.hasWorker()) << c.name;
        // The worker names itself once it has set its scheduling.
        pid_t worker = 0;
        while (worker == 0)
        {
            for (const auto id : threadsNamed ("convolver"))
                if (std::find (earlier.begin(), earlier.end(), id) == earlier.end())
                    worker = id;
            std::this_thread::yield();
        }
        EXPECT_EQ (sched_getscheduler (worker), SCHED_OTHER) << c.name;
        EXPECT_EQ (getpriority (PRIO_PROCESS, static_cast<id_t> (worker)), std::min (std::max (c.nice, 0) + 1, 19)) << c.name;
    }
    if (! notPermitted.empty())
        GTEST_SKIP() << "this user may not give a thread these schedulings: " << ::testing::PrintToString (notPermitted);
}

TEST (Convolver, TheAudioThreadNeverWritesTheSpectrumTheWorkerReads)
{
    // The worker stops while it reads the oldest input spectrum of the largest level's job; the
    // audio thread meanwhile runs two of that level's periods, whose first boundary makes that
    // spectrum's buffer the newest one, written from then on. What the worker reads must not change.
    constexpr std::size_t kLargest = 2 * 32768;
    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false, goOn = false, checked = false, unchanged = false;
    Convolver c; // its worker ends before what the hook uses
    c.beforeWorkerRead = [&] (int product, int products, const float* spectrum, std::size_t floats) {
        if (floats != kLargest || product != products - 1)
            return;
        std::unique_lock<std::mutex> hold (lock);
        if (stopped)
            return;
        const std::vector<float> before (spectrum, spectrum + floats);
        stopped = true;
        changed.notify_all();
        changed.wait (hold, [&] { return goOn; });
        unchanged = std::equal (before.begin(), before.end(), spectrum);
        checked = true;
        changed.notify_all();
    };
    // However the test ends, the worker is let go before the convolver joins it.
    struct LetGo
    {
        std::mutex& lock;
        std::condition_variable& changed;
        bool& goOn;
        ~LetGo()
        {
            {
                const std::lock_guard<std::mutex> hold (lock);
                goOn = true;
            }
            changed.notify_all();
        }
    } letGo { lock, changed, goOn };
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    if (! c.hasWorker())
        GTEST_SKIP() << "no worker thread could be started";
    const auto h = noise (524288, 60);
    const auto x = noise (20 * 32768, 61);
    ASSERT_TRUE (c.loadIr (h.data(), static_cast<int> (h.size())));
    std::size_t at = 0;
    const auto feed = [&] (std::size_t samples) {
        for (const auto end = at + samples; at < end; at += 512)
        {
            std::vector<float> block (x.begin() + static_cast<std::ptrdiff_t> (at), x.begin() + static_cast<std::ptrdiff_t> (at) + 512);
            float* io[] = { block.data() };
            ASSERT_TRUE (c.process (io, io, 1, 512));
        }
    };
    // The largest level's job is handed over once the prime begins; noise fills the spectra.
    // Between two blocks the worker has the time a device's period would give it: it gives back
    // its level or stops in the hook, however slow the machine.
    const auto isStopped = [&] {
        const std::lock_guard<std::mutex> hold (lock);
        return stopped;
    };
    while (! isStopped())
    {
        ASSERT_LT (at, x.size() - 3 * 32768) << "the worker never read the largest level";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (c.workerBusy() && ! isStopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (! isStopped())
            feed (512);
    }
    feed (2 * 32768);
    {
        const std::lock_guard<std::mutex> hold (lock);
        goOn = true;
    }
    changed.notify_all();
    std::unique_lock<std::mutex> hold (lock);
    changed.wait (hold, [&] { return checked; });
    EXPECT_TRUE (unchanged);
}
