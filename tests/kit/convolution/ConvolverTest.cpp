#include "tests/support/Signals.h"
#include "kit/convolution/Convolver.h"

#include "tests/kit/convolution/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using korvell::convolution::Convolver;

namespace
{
using testsignals::noise;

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

double worstError (const std::vector<float>& got, const std::vector<double>& want)
{
    double worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max (worst, std::abs (got[i] - want[i]));
    return worst;
}

// Loads an IR and lets a zero-length crossfade make it active at once.
void loadNow (Convolver& c, const std::vector<float>& h)
{
    ASSERT_TRUE (c.loadIr (h.data(), static_cast<int> (h.size())));
    float sample = 0;
    float* io[] = { &sample };
    ASSERT_TRUE (c.process (io, io, 1, 1)); // the one-sample fade takes the first sample
}
}

TEST (ConvolverFft, MatchesTheDiscreteTransformAndInvertsWithScaleN)
{
    for (int n : { 2, 8, 64, 1024 })
    {
        const auto re = noise (static_cast<std::size_t> (n), 7u + static_cast<unsigned> (n));
        std::vector<std::complex<float>> data (re.begin(), re.end());
        korvell::convolution::detail::fftInPlace (data.data(), n, false);
        for (int m = 0; m < n; ++m)
        {
            std::complex<double> want;
            for (int t = 0; t < n; ++t)
                want += static_cast<double> (re[static_cast<std::size_t> (t)]) * std::polar (1.0, -2.0 * std::numbers::pi * m * t / n);
            EXPECT_NEAR (data[static_cast<std::size_t> (m)].real(), want.real(), 1e-4 * n) << n << " bin " << m;
            EXPECT_NEAR (data[static_cast<std::size_t> (m)].imag(), want.imag(), 1e-4 * n) << n << " bin " << m;
        }
        korvell::convolution::detail::fftInPlace (data.data(), n, true);
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR (data[static_cast<std::size_t> (t)].real() / n, re[static_cast<std::size_t> (t)], 1e-5);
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
        x[0] = 0; // loadNow already pushed one zero; keep the oracle's input aligned with it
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
        x[0] = 0; // loadNow pushes one zero first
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

TEST (Convolver, ARestartInTheSameShapeKeepsTheIr)
{
    // Idle: the IR stays. A swap waiting or half faded: the restart ends on the new IR.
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
        const auto x = noise (400, 24);
        const auto y = run (c, x, { 5 });
        EXPECT_EQ (c.swapState(), 0);
        const auto want = direct (x, swap == Swap::idle ? first : second);
        // The input before the restart is forgotten; a waiting set fades in over 8 samples first.
        const std::size_t from = swap == Swap::waiting ? 8 : 0;
        EXPECT_LT (worstError (std::vector<float> (y.begin() + static_cast<std::ptrdiff_t> (from), y.end()),
                               std::vector<double> (want.begin() + static_cast<std::ptrdiff_t> (from), want.end())),
                   2e-4)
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

TEST (Convolver, CrossfadeSplitOverCallsEqualsOneCall)
{
    const auto first = noise (3000, 10);
    const auto second = noise (2500, 11);
    const auto x = noise (4096, 12);

    auto render = [&] (int blockDuringFade, bool fromSilence) {
        Convolver c;
        EXPECT_TRUE (c.prepare (512, 524288, 512, 1));
        std::vector<float> out;
        auto feed = [&] (std::size_t from, int n) {
            std::vector<float> b (x.begin() + static_cast<std::ptrdiff_t> (from), x.begin() + static_cast<std::ptrdiff_t> (from) + n);
            float* io[] = { b.data() };
            EXPECT_TRUE (c.process (io, io, 1, n));
            out.insert (out.end(), b.begin(), b.end());
        };
        std::size_t at = 0;
        if (! fromSilence)
        {
            EXPECT_TRUE (c.loadIr (first.data(), static_cast<int> (first.size())));
            for (; at < 1536; at += 512)
                feed (at, 512);
            EXPECT_EQ (c.swapState(), 0);
        }
        EXPECT_TRUE (c.loadIr (second.data(), static_cast<int> (second.size())));
        EXPECT_FALSE (c.loadIr (first.data(), 10)); // busy until the fade is done
        for (int i = 0; i < 512 / blockDuringFade; ++i, at += static_cast<std::size_t> (blockDuringFade))
        {
            EXPECT_NE (c.swapState(), 0);
            feed (at, blockDuringFade);
        }
        EXPECT_EQ (c.swapState(), 0);
        feed (at, 1024);
        return out;
    };

    for (bool fromSilence : { false, true })
    {
        const auto whole = render (512, fromSilence);
        const auto split = render (64, fromSilence);
        ASSERT_EQ (whole.size(), split.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ (whole[i], split[i]) << "sample " << i << (fromSilence ? " from silence" : "");

        // After the fade the output is the new IR's alone; from silence the fade starts at zero.
        const std::size_t fadeStart = fromSilence ? 0 : 1536;
        const auto want = direct (std::vector<float> (x.begin(), x.begin() + static_cast<std::ptrdiff_t> (whole.size())), second);
        for (std::size_t i = fadeStart + 512; i < whole.size(); ++i)
        {
            ASSERT_NEAR (whole[i], want[i], 2e-4) << i;
        }
        if (fromSilence)
        {
            EXPECT_EQ (whole[0], 0.0f);
        }
    }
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

TEST (Convolver, ProcessAndSwapAllocateNothing)
{
    Convolver c;
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1));
    const auto h = noise (48000, 5);
    auto x = noise (256, 6);
    float* io[] = { x.data() };
    ASSERT_TRUE (c.loadIr (h.data(), static_cast<int> (h.size())));

    halcyra::test::AllocationScope scope;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (c.process (io, io, 1, 256)); // prime, crossfade and steady blocks
    EXPECT_EQ (c.swapState(), 0);
    ASSERT_TRUE (c.prepare (512, 524288, 512, 1)); // a device restart keeps the buffers
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (c.process (io, io, 1, 64));
    EXPECT_EQ (scope.allocations(), 0u);
}
