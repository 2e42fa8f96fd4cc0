/*
 * Checks the curves drawn for impulse responses: the plain magnitude spectrum, the response on a
 * logarithmic frequency grid, and the set of curves for a whole mix. Inputs whose answer can be
 * worked out by hand, such as an impulse or two equal strips, are compared with that answer. Other
 * tests run the same noise IR under two settings that must agree, or must differ by a known
 * amount. Input that cannot be drawn is expected to give empty results.
 */
#include "kit/blend/Curves.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace blend = korvell::blend;

namespace
{
constexpr double kRate = 48000.0;

// An impulse has the same magnitude at every frequency, which makes its curve 0 dB throughout. n
// must be at least 1.
std::vector<float> impulse (std::size_t n)
{
    std::vector<float> x (n, 0.0f);
    x[0] = 1.0f;
    return x;
}

}

TEST (MagnitudeSpectrum, GivesHalfThePowerOfTwoBins)
{
    // The two 5.0 samples lie past the 8-point transform used below; if they were read, the bins
    // would no longer all be 1.
    const double x[] = { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 5.0, 5.0 };
    EXPECT_TRUE (blend::magnitudeSpectrum (x, 10, 1).empty());
    // A request for 5 points is rounded up to 8, and half of that gives 4 bins. The Nyquist bin is
    // not among them.
    const auto cut = blend::magnitudeSpectrum (x, 10, 5);
    ASSERT_EQ (cut.size(), 4u);
    for (const double m : cut)
        EXPECT_DOUBLE_EQ (m, 1.0);
    const double pair[] = { 1.0, 1.0 };
    const auto two = blend::magnitudeSpectrum (pair, 2, 4);
    ASSERT_EQ (two.size(), 2u);
    EXPECT_DOUBLE_EQ (two[0], 2.0);
    // With {1, 1} padded to 4 points, bin 1 is |1 - i|, the square root of 2.
    EXPECT_NEAR (two[1], std::sqrt (2.0), 1e-15);
}

TEST (LogResponse, IsAFlatCurveForAnImpulseAndRefusesWhatItCannotDraw)
{
    const blend::CurveOptions options;
    const auto flat = blend::logResponse (impulse (1024), kRate, options);
    ASSERT_EQ (flat.size(), 256u);
    for (const double v : flat)
        EXPECT_NEAR (v, 0.0, 1e-9);

    // Eight samples are the shortest IR that gets a curve. A zero rate, a reversed range and a
    // range wholly above Nyquist (30 kHz against 24 kHz) also give an empty curve.
    EXPECT_TRUE (blend::logResponse (impulse (7), kRate, options).empty());
    EXPECT_EQ (blend::logResponse (impulse (8), kRate, options).size(), 256u);
    EXPECT_TRUE (blend::logResponse (impulse (64), 0.0, options).empty());
    blend::CurveOptions inverted;
    inverted.fLowHz = 5000.0;
    inverted.fHighHz = 100.0;
    EXPECT_TRUE (blend::logResponse (impulse (64), kRate, inverted).empty());
    blend::CurveOptions aboveNyquist;
    aboveNyquist.fLowHz = 30000.0;
    aboveNyquist.fHighHz = 40000.0;
    EXPECT_TRUE (blend::logResponse (impulse (64), kRate, aboveNyquist).empty());

    blend::CurveOptions few;
    // A grid needs both of its ends, so a single point is raised to two.
    few.points = 1;
    EXPECT_EQ (blend::logResponse (impulse (64), kRate, few).size(), 2u);

    // A silent IR reads -200 dB, and is not normalised.
    blend::CurveOptions normalised;
    normalised.normalise = true;
    // -200 dB is a magnitude of 1e-10, a floor that keeps the logarithm finite. Normalising would
    // lift this flat curve to 0 dB and make silence look like a full response.
    for (const double v : blend::logResponse (std::vector<float> (64, 0.0f), kRate, normalised))
        EXPECT_NEAR (v, -200.0, 1e-9);
}

TEST (LogResponse, EndsItsGridAtNyquistAndNormalisesToItsTop)
{
    const auto ir = testsignals::decayingNoise (3000, 3, 0.3f, 500.0f);
    blend::CurveOptions wide;
    blend::CurveOptions atNyquist;
    atNyquist.fHighHz = 16000.0;
    // Nyquist is 16 kHz at this rate and the default upper end lies above it, so both calls must
    // build the same grid and match exactly.
    EXPECT_EQ (blend::logResponse (ir, 32000.0, wide), blend::logResponse (ir, 32000.0, atNyquist));

    // A non-finite sample counts as silence.
    auto spoiled = ir;
    spoiled[100] = std::nanf ("");
    auto zeroed = ir;
    zeroed[100] = 0.0f;
    // This also proves the curve holds no NaN, since NaN never compares equal to itself.
    EXPECT_EQ (blend::logResponse (spoiled, kRate, wide), blend::logResponse (zeroed, kRate, wide));

    blend::CurveOptions normalised;
    normalised.normalise = true;
    const auto raw = blend::logResponse (ir, kRate, wide);
    const auto shifted = blend::logResponse (ir, kRate, normalised);
    // Normalising subtracts one value, the highest point, from the whole curve, so its shape is
    // kept and its top lands on 0 dB.
    const double top = *std::max_element (raw.begin(), raw.end());
    ASSERT_EQ (raw.size(), shifted.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        EXPECT_NEAR (shifted[i], raw[i] - top, 1e-12);
}

TEST (MixCurves, ShowsWhereStripsAddUpAndCancel)
{
    const auto ir = testsignals::decayingNoise (4000, 4, 0.3f, 500.0f);
    const blend::CurveOptions options;

    // Two equal strips in phase sum 3 dB above their powers; against each other they cancel.
    const auto same = blend::mixCurves ({ ir, ir }, { blend::StripParams {}, blend::StripParams {} }, {}, kRate, options);
    ASSERT_EQ (same.strips.size(), 2u);
    ASSERT_EQ (same.interference.size(), 256u);
    // Two equal signals double the amplitude, which is four times the power of one; the separate
    // powers add to only twice. The ratio is 2, or 3.01 dB.
    for (const double v : same.interference)
        EXPECT_NEAR (v, 10.0 * std::log10 (2.0), 1e-6);
    EXPECT_EQ (same.audible, (std::vector<bool> { true, true }));

    blend::StripParams inverted;
    inverted.phaseDeg = 180.0;
    const auto opposed = blend::mixCurves ({ ir, ir }, { blend::StripParams {}, inverted }, {}, kRate, options);
    for (const double v : opposed.interference)
        EXPECT_LT (v, -60.0);

    // With every strip muted nothing is heard and the interference reads 0.
    blend::StripParams muted;
    muted.mute = true;
    const auto silent = blend::mixCurves ({ ir, ir }, { muted, muted }, {}, kRate, options);
    EXPECT_EQ (silent.audible, (std::vector<bool> { false, false }));
    ASSERT_EQ (silent.interference.size(), 256u);
    for (const double v : silent.interference)
        EXPECT_EQ (v, 0.0);

    // One strip setting for two IRs, or an empty IR among them, gives no curves at all, not a
    // partial set.
    EXPECT_TRUE (blend::mixCurves ({ ir, ir }, { blend::StripParams {} }, {}, kRate, options).strips.empty());
    EXPECT_TRUE (blend::mixCurves ({ ir, {} }, { blend::StripParams {}, blend::StripParams {} }, {}, kRate, options)
                     .mix.empty());
}

TEST (MixCurves, FadesTheInterferenceWhereTheMasterCutsAndIgnoresNonFiniteSettings)
{
    const auto ir = testsignals::decayingNoise (4000, 5, 0.3f, 500.0f);
    const blend::CurveOptions options;
    blend::MasterParams master;
    // The fields are on, cutoff in Hz and slope in dB per octave.
    master.hpf = { true, 1000.0, 48 };
    const auto curves = blend::mixCurves ({ ir, ir }, { blend::StripParams {}, blend::StripParams {} }, master, kRate,
                                          options);
    // The first grid point (20 Hz) lies 5.6 octaves below the cut: faded to nothing; the top is not.
    EXPECT_LT (std::fabs (curves.interference.front()), 1e-6);
    // Far above the cutoff the master leaves the signal alone, so the 3.01 dB of two equal strips
    // shows in full.
    EXPECT_NEAR (curves.interference.back(), 10.0 * std::log10 (2.0), 1e-3);
    // The strip curves are taken before the master. With the cut in them too, the mix would lie
    // about 6 dB above a strip here, not 60 dB below.
    EXPECT_LT (curves.mix.front(), curves.strips[0].front() - 60.0);

    // Gain, phase, shift and cutoff are each non-finite, and together they must act like the
    // defaults. The cutoff belongs to a filter that is switched off.
    blend::StripParams broken;
    broken.gainDb = std::nan ("");
    broken.phaseDeg = INFINITY;
    broken.shiftMs = std::nan ("");
    broken.hpf = { false, std::nan (""), 24 };
    const auto fixed = blend::mixCurves ({ ir }, { broken }, {}, kRate, options);
    const auto plain = blend::mixCurves ({ ir }, { blend::StripParams {} }, {}, kRate, options);
    EXPECT_EQ (fixed.strips, plain.strips);
    EXPECT_EQ (fixed.mix, plain.mix);
}
