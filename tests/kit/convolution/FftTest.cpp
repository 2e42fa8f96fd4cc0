/*
 * Tests the sine and cosine behind the transform, then the complex transform, the convolution and
 * the real-input transform. Expected values come from slower code that is easy to follow: a plain
 * transform, a double-loop convolution or the standard library's functions. Where the arithmetic
 * is fixed the results must agree to the bit; elsewhere a tolerance allows for rounding. Random
 * inputs come from generators with fixed seeds, so a failure shows up again on the next run.
 */
#include "kit/convolution/Convolve.h"
#include "kit/convolution/Fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace conv = korvell::convolution;
using Complex = std::complex<double>;

namespace
{
std::vector<Complex> randomValues (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<Complex> x (n);
    // The braces evaluate left to right, so the real part takes the first draw and the imaginary
    // part the second. One seed and length therefore give the same list on each call.
    for (auto& v : x)
        v = { u (rng), u (rng) };
    return x;
}

// The transform written the plain way, one block after another with the twiddle advanced inside
// every block: the fast transform must give the same bits.
void plainTransform (std::vector<Complex>& x, int sign)
{
    // The length must be a power of two, because the index carry and the doubling stages both
    // depend on it. A length of 1 runs neither loop and leaves the value as it is.
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        // j counts in bit-reversed order: one is added at the top bit and the carry moves
        // downward. For n = 8 it takes the values 4, 2, 6, 1, 5, 3, 7. At i = 4 the old j = 6
        // loses bits 4 and 2 and gains bit 1.
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // A pair comes up twice, as (1, 4) and later as (4, 1). Swapping only when i is the
        // smaller keeps the second visit from undoing the first.
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        // The angle between neighbouring twiddles of a block: -pi/4 for len = 8 and sign -1. The
        // sign selects the forward (-1) or the unscaled inverse (+1) transform.
        const double theta = sign * 2.0 * 3.141592653589793 / static_cast<double> (len);
        // These are the functions the first tests check, not std::cos and std::sin. The platform's
        // versions may differ in the last bit, and that difference would spread through all the
        // later twiddles.
        const double lr = conv::detail::cosine (theta);
        const double li = conv::detail::sine (theta);
        for (std::size_t s = 0; s < n; s += len)
        {
            // The twiddle restarts at 1 for each block, so its rounding error depends on k alone
            // and not on the block's position.
            double wr = 1.0;
            double wi = 0.0;
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const Complex u = x[s + k];
                const Complex b = x[s + k + len / 2];
                // The product is written out by parts because equality to the bit depends on which
                // products are formed and in what order they are added.
                const Complex v { b.real() * wr - b.imag() * wi, b.real() * wi + b.imag() * wr };
                x[s + k] = u + v;
                x[s + k + len / 2] = u - v;
                // The new real part waits in nr, since the next line still needs the old wr.
                const double nr = wr * lr - wi * li;
                wi = wr * li + wi * lr;
                wr = nr;
            }
        }
    }
}

std::vector<double> directConvolution (const std::vector<double>& a, const std::vector<double>& b)
{
    // Both lists must hold at least one value: with two empty ones the unsigned length 0 + 0 - 1
    // would wrap around to a huge number.
    std::vector<double> out (a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}
}

TEST (KitTrig, FollowsItsBitRules)
{
    // Comparing bit patterns is stricter than comparing doubles, where -0.0 equals 0.0: the sine
    // of zero has to be positive zero.
    EXPECT_EQ (std::bit_cast<std::uint64_t> (conv::detail::cosine (0.0)), std::bit_cast<std::uint64_t> (1.0));
    EXPECT_EQ (std::bit_cast<std::uint64_t> (conv::detail::sine (0.0)), std::bit_cast<std::uint64_t> (0.0));

    // 16777216 is 2^24, the first magnitude refused with NaN; 16777215.5, tested after the loop,
    // is still accepted.
    const double nanInputs[] = { 16777216.0, -16777216.0, 1e300, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    for (const double x : nanInputs)
    {
        EXPECT_TRUE (std::isnan (conv::detail::sine (x))) << x;
        EXPECT_TRUE (std::isnan (conv::detail::cosine (x))) << x;
    }
    EXPECT_FALSE (std::isnan (conv::detail::sine (16777215.5)));

    std::mt19937 rng (3);
    // Only positive values are drawn, up to 1e7 and so below 2^24. Negating them in the loop gives
    // the mirrored arguments without ever meeting the NaN range, where comparing bits would say
    // nothing about symmetry.
    std::uniform_real_distribution<double> u (1e-300, 1e7);
    std::vector<double> positives { 1e-300, 0.5, 0.7853981633974483, 1.5707963267948966, 3.141592653589793, 4.0,
                                    100.25, 16777215.0 };
    for (int i = 0; i < 200; ++i)
        positives.push_back (u (rng));
    for (const double x : positives)
    {
        EXPECT_EQ (std::bit_cast<std::uint64_t> (conv::detail::cosine (-x)),
                   std::bit_cast<std::uint64_t> (conv::detail::cosine (x)))
            << x;
        EXPECT_EQ (std::bit_cast<std::uint64_t> (conv::detail::sine (-x)),
                   std::bit_cast<std::uint64_t> (-conv::detail::sine (x)))
            << x;
    }
}

TEST (KitTrig, MatchesThePlatformsFunctions)
{
    struct Range
    {
        double limit;
        double tolerance;
    };
    // The three-part reduction by pi/2 keeps about 1e-16 up to 10^5; at 2^24 the argument's
    // own rounding dominates.
    const Range ranges[] = { { 3.2, 2.5e-16 }, { 1e5, 1e-15 }, { 16777215.0, 2e-9 } };
    // One generator runs through all the ranges. The narrow ranges get draws of their own because
    // a uniform draw up to 2^24 would hardly ever land within 3.2 of zero, where the tightest
    // tolerance applies.
    std::mt19937 rng (5);
    for (const auto& r : ranges)
    {
        std::uniform_real_distribution<double> u (-r.limit, r.limit);
        for (int i = 0; i < 2000; ++i)
        {
            const double x = u (rng);
            EXPECT_NEAR (conv::detail::sine (x), std::sin (x), r.tolerance) << x;
            EXPECT_NEAR (conv::detail::cosine (x), std::cos (x), r.tolerance) << x;
        }
    }
}

// Covers the 16 powers of two from 1 to 32768 in both directions. Any reordering of the arithmetic
// inside the fast transform that changes a rounding shows up here, even when the result is just as
// accurate.
TEST (Fft, GivesTheBitsOfThePlainTransformForEveryLength)
{
    for (std::size_t n = 1; n <= (std::size_t { 1 } << 15); n <<= 1)
        for (const int sign : { -1, +1 })
        {
            auto fast = randomValues (n, static_cast<unsigned> (n));
            auto plain = fast;
            conv::detail::fft (fast, sign);
            plainTransform (plain, sign);
            // Differences are counted and reported once per run; a check per element could print
            // tens of thousands of failures for a single cause.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (std::bit_cast<std::uint64_t> (fast[i].real()) != std::bit_cast<std::uint64_t> (plain[i].real())
                    || std::bit_cast<std::uint64_t> (fast[i].imag()) != std::bit_cast<std::uint64_t> (plain[i].imag()))
                    ++differing;
            EXPECT_EQ (differing, 0u) << "n " << n << " sign " << sign;
        }
}

TEST (Fft, MatchesTheDefinitionAndRoundTripsToNTimesTheInput)
{
    const auto input = randomValues (64, 11);
    auto x = input;
    conv::detail::fft (x, -1);
    for (std::size_t k = 0; k < input.size(); ++k)
    {
        Complex sum = 0.0;
        // Here n is the input index and k the bin. The angle -2 pi k n / 64 confirms that sign -1
        // is the forward direction.
        for (std::size_t n = 0; n < input.size(); ++n)
            sum += input[n] * std::polar (1.0, -2.0 * M_PI * static_cast<double> (k * n) / 64.0);
        EXPECT_NEAR (std::abs (x[k] - sum), 0.0, 1e-12) << k;
    }

    for (const std::size_t n : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 8 }, std::size_t { 4096 },
                                 std::size_t { 1 } << 18 })
    {
        // Neither direction scales, so a forward and an inverse pass return n times the input, and
        // the comparison divides by n.
        const auto original = randomValues (n, 17);
        auto y = original;
        conv::detail::fft (y, -1);
        conv::detail::fft (y, +1);
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::abs (y[i] / static_cast<double> (n) - original[i]));
        // The twiddles advanced by multiplication lose a little with every step of a long stage.
        EXPECT_LT (worst, 1e-15 + 1e-16 * static_cast<double> (n)) << n;
    }
}

TEST (Convolve, GivesTheFullLinearConvolution)
{
    struct Case
    {
        std::vector<double> a;
        std::vector<double> b;
        std::vector<double> expected;
    };
    // The first two cases show that an empty operand gives an empty result. In the fourth the
    // middle value is 1 * 4 + 2 * 3 = 10, and in the last a single 1.0 returns the other operand
    // unchanged.
    const Case cases[] = {
        { {}, { 1.0, 2.0 }, {} },
        { { 1.0 }, {}, {} },
        { { 3.0 }, { -2.5 }, { -7.5 } },
        { { 1.0, 2.0 }, { 3.0, 4.0 }, { 3.0, 10.0, 8.0 } },
        { { 1.0 }, { 0.5, -1.0, 2.0, 0.25, 4.0 }, { 0.5, -1.0, 2.0, 0.25, 4.0 } },
    };
    for (const auto& c : cases)
    {
        const auto got = conv::convolve (c.a, c.b);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // list by the result's length.
        ASSERT_EQ (got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], c.expected[i], 1e-14) << i;
    }

    // Random lengths, the IR longer than the input included, against the direct sum.
    std::mt19937 rng (23);
    std::uniform_int_distribution<int> length (1, 300);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<double> a (static_cast<std::size_t> (length (rng)));
        std::vector<double> b (static_cast<std::size_t> (length (rng)));
        for (auto& v : a)
            v = u (rng);
        for (auto& v : b)
            v = u (rng);
        const auto got = conv::convolve (a, b);
        const auto expected = directConvolution (a, b);
        ASSERT_EQ (got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], expected[i], 1e-12);
    }
}

// Both operands are transformed for the same pair of lengths, each call naming its own count first
// and the other's second. The mismatch at the end of the loop asks for b.size() + 1. For 1000 and
// 777 that means 1777 result samples instead of 1776, which still fit 2048 points, so comparing
// transform sizes alone would not be enough to refuse it.
TEST (Convolve, APreparedKernelGivesTheConvolutionToRounding)
{
    std::mt19937 rng (29);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    // Lengths whose transforms are 1, 2, 4 and 2048 points: the smallest ones, where the packed
    // real bins meet, and a long one.
    const std::pair<std::size_t, std::size_t> lengths[] = { { 1, 1 }, { 1, 2 }, { 2, 3 }, { 1000, 777 } };
    for (const auto& [countA, countB] : lengths)
    {
        std::vector<double> a (countA);
        std::vector<double> b (countB);
        for (auto& v : a)
            v = u (rng);
        for (auto& v : b)
            v = u (rng);

        const auto kernel = conv::detail::transformKernel (b.data(), b.size(), a.size());
        ASSERT_EQ (kernel.bins.size(), conv::detail::transformSize (a.size(), b.size()));
        // The first operand's transform made in a list of its own keeps that list's memory.
        std::vector<double> work;
        // The reserve must cover the whole spectrum and the address must be read before the move;
        // otherwise growth would allocate new memory and the pointer check would fail.
        work.reserve (kernel.bins.size());
        const auto* memory = work.data();
        const auto own = conv::detail::transformKernel (a.data(), a.size(), b.size(), std::move (work));
        EXPECT_EQ (own.bins.data(), memory);
        const auto prepared = conv::detail::convolveWith (own, kernel);
        const auto expected = directConvolution (a, b);
        ASSERT_EQ (prepared.size(), expected.size()) << countA;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (prepared[i], expected[i], 1e-12) << countA << " at " << i;

        // Spectra not made for each other give nothing.
        EXPECT_TRUE (conv::detail::convolveWith (conv::detail::transformKernel (a.data(), a.size(), b.size() + 1), kernel).empty());
    }
    // An empty operand is answered with an empty spectrum and a transform size of 0, even though
    // the other length is 10.
    EXPECT_TRUE (conv::detail::transformKernel (nullptr, 0, 10).bins.empty());
    EXPECT_EQ (conv::detail::transformSize (0, 10), 0u);
}

// The real transform packs its bins into the n doubles it was given. Slot 0 holds bin 0 and slot 1
// holds bin n/2, both purely real for real input; slots 2k and 2k + 1 hold the parts of bin k. For
// n = 8, bin 4 is in slot 1 and bin 3 in slots 6 and 7. The bins above n/2 are conjugates of those
// below and are not stored.
TEST (RealFft, GivesTheComplexTransformsBinsAndRoundTripsToNTimesTheInput)
{
    for (std::size_t n = 2; n <= (std::size_t { 1 } << 18); n <<= 1)
    {
        std::mt19937 rng (static_cast<unsigned> (n));
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        std::vector<double> input (n);
        for (auto& v : input)
            v = u (rng);
        std::vector<Complex> full (input.begin(), input.end());
        conv::detail::fft (full, -1);

        auto x = input;
        conv::detail::realFft (x.data(), n);
        // The same twiddle error as the complex transform's, and a little more from the pass.
        const double tolerance = 1e-14 + 1e-16 * static_cast<double> (n);
        double worst = std::max (std::fabs (x[0] - full[0].real()), std::fabs (x[1] - full[n / 2].real()));
        // For n = 2 this loop is empty, and the two real bins checked above are the whole result.
        for (std::size_t k = 1; k < n / 2; ++k)
            worst = std::max (worst, std::abs (Complex (x[2 * k], x[2 * k + 1]) - full[k]));
        // The bins of random input grow roughly with the square root of n, so the allowed absolute
        // error grows with them.
        EXPECT_LT (worst, tolerance * std::sqrt (static_cast<double> (n))) << n;

        // The inverse works in place on the packed bins the forward pass left in x, so this half
        // depends on the one before it.
        conv::detail::inverseRealFft (x.data(), n);
        worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::fabs (x[i] / static_cast<double> (n) - input[i]));
        EXPECT_LT (worst, tolerance) << n;
    }
}
