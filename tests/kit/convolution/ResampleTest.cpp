/*
 * Tests the windowed-sinc resampler and the memo that keeps its weight rows. A direct version
 * computes each weight anew and serves as the reference, and the resampler has to match its floats
 * to the bit. The other tests fix the output length, the inputs that are passed through or
 * refused, the handling of kernel values out of range, the accuracy on a sine and the fall at the
 * ends. The memo is also tested alone, for its lookups and for the point at which it stops.
 */
#include "tests/support/Signals.h"
#include "kit/convolution/PhaseMemo.h"
#include "kit/convolution/Resample.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace conv = korvell::convolution;

namespace
{
using testsignals::noise;

// Sums the power series of the modified Bessel function I0, each term made from the last by the
// factor (x * x / 4) / k^2. For x = 2 the terms are 1, 1, 0.25, 0.0278 and so on, giving about
// 2.2796.
double i0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 63; ++k)
    {
        term = term * (x * x / 4.0) / static_cast<double> (k * k);
        sum = sum + term;
        // A term this small can no longer change the sum in double precision, so stopping here
        // loses nothing.
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Every weight computed afresh for every output, no memo.
std::vector<float> directSinc (const std::vector<float>& x, double src, double dst, int hw, double beta, double cutoff)
{
    const double ratio = dst / src;
    // The length is rounded to nearest and is at least 1: 1000 samples from 44100 to 48000 give
    // 1088.4, so 1088, while 3 samples from 96000 to 1000 give 0.03, so 1.
    const auto nOut = std::max<long long> (1, std::llround (static_cast<double> (x.size()) * ratio));
    // The cutoff in cycles per input sample. Going up with cutoff 0.95 it is 0.475; going down it
    // shrinks with the ratio, to about 0.218 from 96000 to 44100, to remove what the lower rate
    // cannot carry.
    const double fc = std::min (ratio, 1.0) * 0.5 * cutoff;
    std::vector<float> out (static_cast<std::size_t> (nOut));
    for (long long e = 0; e < nOut; ++e)
    {
        // Sample centres are aligned, not first samples. From 44100 to 48000, output 0 falls at
        // -0.040625, so floor gives i = -1, where truncation would give 0. With hw = 64 its taps
        // then run from -64 to 63.
        const double h = (static_cast<double> (e) + 0.5) / ratio - 0.5;
        const auto i = static_cast<long long> (std::floor (h));
        double acc = 0.0;
        double wsum = 0.0;
        for (int j = 0; j < 2 * hw; ++j)
        {
            const long long idx = i - hw + 1 + j;
            const double d = h - static_cast<double> (idx);
            // At d = 0 the quotient would be 0/0; its limit is 2 * fc.
            const double sinc = std::fabs (d) < 1e-12 ? 2.0 * fc : std::sin (2.0 * M_PI * fc * d) / (M_PI * d);
            const double u = d / hw;
            // The test on u keeps the square root's argument positive and sets the weight to zero
            // at the window's edge.
            const double window = std::fabs (u) < 1.0 ? i0 (beta * std::sqrt (1.0 - u * u)) / i0 (beta) : 0.0;
            const double w = sinc * window;
            if (idx >= 0 && idx < static_cast<long long> (x.size()))
                acc += x[static_cast<std::size_t> (idx)] * w;
            // Weights outside the input still count in the divisor although no sample was added
            // for them. That is what makes the output fall toward zero at the ends.
            wsum += w;
        }
        out[static_cast<std::size_t> (e)] = wsum == 0.0 ? 0.0f : static_cast<float> (acc / wsum);
    }
    return out;
}

// Compares patterns, so 0.0 and -0.0 count as different. A length mismatch returns from this
// helper only; the calling test goes on.
void expectSameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t> (a[i]) != std::bit_cast<std::uint32_t> (b[i]))
            ++differing;
    EXPECT_EQ (differing, 0u);
}
}

TEST (Resample, ProducesTheRoundedLength)
{
    struct Case
    {
        std::size_t count;
        double src;
        double dst;
        std::size_t expected;
    };
    const Case cases[] = {
        { 1000, 44100.0, 48000.0, 1088 },
        { 22050, 44100.0, 48000.0, 24000 },
        { 4096, 48000.0, 44100.0, 3763 },
        { 441, 44100.0, 96000.0, 960 },
        { 1, 48000.0, 19200.0, 1 },
        { 3, 96000.0, 1000.0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (conv::resample (noise (c.count, 1), c.src, c.dst).size(), c.expected) << c.count << " " << c.dst;
}

// Rates less than one apart, such as 48000 and 48000.5, count as equal here. A target rate of zero
// or below also returns the input from resampleFloat, whereas resampleSinc answers a negative one
// with an empty result.
TEST (Resample, ReturnsTheInputWhenTheRatesAgree)
{
    const auto x = noise (500, 2);
    const auto same = conv::resample (x, 48000.0, 48000.5);
    ASSERT_EQ (same.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (same[i], static_cast<double> (x[i]));
    EXPECT_EQ (conv::resampleFloat (x, 48000.0, 0.0), x);
    EXPECT_EQ (conv::resampleFloat (x, 48000.0, -5.0), x);
    EXPECT_EQ (conv::resampleFloat (x, 48000.0, 47999.2), x);
}

TEST (Resample, RefusesWhatItCannotConvert)
{
    const auto x = noise (64, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const float* samples;
        std::int32_t count;
        double src;
        double dst;
        conv::SincKernel kernel;
    };
    // Each row spoils one thing and leaves the rest usable, except the pair 1e-300 and 1e300,
    // which are finite but whose ratio overflows to infinity. The last two rows show that a kernel
    // too large is refused, not reduced.
    const Case cases[] = {
        { x.data(), 64, nan, 48000.0, {} },
        { x.data(), 64, 44100.0, inf, {} },
        { nullptr, 64, 44100.0, 48000.0, {} },
        { x.data(), 0, 44100.0, 48000.0, {} },
        { x.data(), -4, 44100.0, 48000.0, {} },
        { x.data(), 64, 0.0, 48000.0, {} },
        { x.data(), 64, 44100.0, -1.0, {} },
        { x.data(), 64, 1e-300, 1e300, {} },
        { x.data(), 64, 44100.0, 48000.0, { 4097, 10.0, 0.95 } },
        { x.data(), 64, 44100.0, 48000.0, { 64, 53.5, 0.95 } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (conv::resampleSinc (c.samples, c.count, c.src, c.dst, c.kernel).empty()) << c.count << " " << c.dst;

    // More than 2^24 output samples.
    const std::vector<float> long16M (16000000, 0.0f);
    // 16000000 * 48000 / 44100 is about 17.4 million, above the limit of 16777216.
    EXPECT_TRUE (conv::resample (long16M, 44100.0, 48000.0).empty());
}

TEST (Resample, OutOfRangeKernelValuesFallBackToTheirDefaults)
{
    const auto x = noise (300, 4);
    struct Case
    {
        conv::SincKernel given;
        conv::SincKernel meant;
    };
    // A half-width below 1 acts as 1, a negative or NaN second value as 8.0, and a cutoff of 0 or
    // 1.5 as 0.95. Equal bits show that the replacement happens before any weight is computed.
    const Case cases[] = {
        { { 0, 10.0, 0.95 }, { 1, 10.0, 0.95 } },
        { { -7, 10.0, 0.95 }, { 1, 10.0, 0.95 } },
        { { 16, -3.0, 0.95 }, { 16, 8.0, 0.95 } },
        { { 16, std::numeric_limits<double>::quiet_NaN(), 0.95 }, { 16, 8.0, 0.95 } },
        { { 16, 10.0, 1.5 }, { 16, 10.0, 0.95 } },
        { { 16, 10.0, 0.0 }, { 16, 10.0, 0.95 } },
    };
    for (const auto& c : cases)
        expectSameBits (conv::resampleSinc (x.data(), 300, 44100.0, 48000.0, c.given),
                        conv::resampleSinc (x.data(), 300, 44100.0, 48000.0, c.meant));
}

TEST (Resample, RowsFromTheMemoGiveTheSameBitsAsRowsComputedAgain)
{
    const auto x = noise (3000, 5);
    struct Case
    {
        double src;
        double dst;
    };
    // Ratios whose phases repeat (the memo serves them) and one whose phases never do.
    const Case cases[] = { { 44100.0, 48000.0 }, { 48000.0, 96000.0 }, { 96000.0, 44100.0 }, { 44100.0, 47999.0 } };
    for (const auto& c : cases)
        expectSameBits (conv::resampleSinc (x.data(), 3000, c.src, c.dst, { 64, 10.0, 0.95 }),
                        directSinc (x, c.src, c.dst, 64, 10.0, 0.95));
}

TEST (Resample, KeepsASineAndAConstant)
{
    const double src = 44100.0;
    const double dst = 48000.0;
    std::vector<float> tone (8820);
    // The half-sample offset matches the resampler's centre alignment; without it in both formulas
    // the comparison would measure a shift in time.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * (static_cast<double> (i) + 0.5) / src));
    const auto out = conv::resample (tone, src, dst);
    ASSERT_EQ (out.size(), 9600u);
    double worst = 0.0;
    // The first and last 200 outputs, about 184 input samples at each end, are left out because
    // the kernel reaches past the input there.
    for (std::size_t e = 200; e < out.size() - 200; ++e)
        worst = std::max (worst, std::fabs (out[e] - std::sin (2.0 * M_PI * 1000.0 * (static_cast<double> (e) + 0.5) / dst)));
    EXPECT_LT (worst, 1e-5);

    // Past the ends the missing samples count as zeros, so a constant falls toward them.
    const auto flat = conv::resample (std::vector<float> (2000, 1.0f), src, dst);
    EXPECT_NEAR (flat[flat.size() / 2], 1.0, 1e-6);
    EXPECT_LT (flat.front(), 0.99);
    EXPECT_LT (flat.back(), 0.99);
}

TEST (PhaseMemo, StoresRowsAndGivesUpOnPhasesThatNeverRepeat)
{
    conv::detail::PhaseMemo sized (129, 1000000);
    EXPECT_EQ (sized.maxRows, 8128);
    EXPECT_EQ (sized.mask, 16383);
    // The second argument caps the rows when it is the smaller limit.
    EXPECT_EQ (conv::detail::PhaseMemo (129, 10).maxRows, 10);

    conv::detail::PhaseMemo memo (3, 100);
    const double row[] = { 0.25, 0.5, 0.75 };
    // A lookup that fails returns what insert needs to store the row, so the miss is handed back
    // to it. The second lookup then finds the row, and only that one counts as a hit.
    auto miss = memo.find (0.375);
    ASSERT_EQ (miss.row, nullptr);
    ASSERT_TRUE (miss.room);
    memo.insert (miss, row);
    const auto hit = memo.find (0.375);
    ASSERT_NE (hit.row, nullptr);
    EXPECT_EQ (hit.row[2], 0.75);
    EXPECT_EQ (memo.hits, 1);

    // The 4095 lookups use distinct phases and store nothing, so none can hit. The next one, the
    // 4096th without a hit, switches the memo off and offers no room for a row.
    conv::detail::PhaseMemo never (3, 100000);
    for (int i = 0; i < 4095; ++i)
        ASSERT_TRUE (never.find (i / 8192.0).room) << i;
    const auto last = never.find (0.9);
    EXPECT_FALSE (last.room);
    EXPECT_FALSE (never.enabled);
    EXPECT_EQ (never.find (0.0).row, nullptr);
}
