/*
 * Checks the live spectrum's measuring, windowing and smoothing, and the rules by which a
 * recording is judged too short or trimmed. The inputs are synthetic, so each expected value can
 * be worked out by hand. The spectrum tests turn a curve's index back into a frequency with
 * pointHz, which has to follow the same logarithmic axis as the measured curve.
 */
#include "audio/DiRecording.h"
#include "audio/LiveSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{
namespace
{
// With an amplitude of 0.5, a peak of exactly 0 dB shows that the curve is relative to its own
// maximum, not to full scale.
livespectrum::Block sine (double hz, double rate)
{
    livespectrum::Block block {};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979323846 * hz * static_cast<double> (i) / rate));
    return block;
}

// The frequency of point i of a curve from 20 Hz to top.
double pointHz (std::size_t i, double top)
{
    // With top at 20000, point 0 is 20 Hz, point 144 about 989 Hz and point 255 20000 Hz;
    // neighbours lie about 0.04 octave apart, so a twelfth of an octave allows roughly two points.
    return 20.0 * std::pow (top / 20.0, static_cast<double> (i) / 255.0);
}

std::size_t peakPoint (const std::vector<double>& curve)
{
    return static_cast<std::size_t> (std::max_element (curve.begin(), curve.end()) - curve.begin());
}

// The axis ends at 20 kHz or half the rate, whichever is lower: 32000 gives 16000, while 96000
// stays at 20000.
TEST (LiveSpectrum, ASinePeaksAtItsFrequencyAtZeroDbAndHalfTheRateBoundsTheAxis)
{
    struct Case
    {
        double rate, hz, top;
    };
    for (const auto& c : { Case { 48000.0, 1000.0, 20000.0 }, Case { 32000.0, 15000.0, 16000.0 }, Case { 96000.0, 100.0, 20000.0 } })
    {
        const auto curve = livespectrum::measure (sine (c.hz, c.rate), c.rate);
        ASSERT_EQ (curve.size(), 256u) << c.rate;
        const auto at = peakPoint (curve);
        EXPECT_DOUBLE_EQ (curve[at], 0.0) << c.rate;
        // Within a twelfth of an octave, plus the window's spread at the low end.
        EXPECT_NEAR (std::log2 (pointHz (at, c.top) / c.hz), 0.0, c.hz < 200.0 ? 0.25 : 1.0 / 12.0) << c.rate;
        EXPECT_LT (*std::min_element (curve.begin(), curve.end()), -40.0) << c.rate;
    }
}

// At a rate of 40 the upper end, 20 Hz, meets the lower one and no axis is left; 41 leaves 20 to
// 20.5 Hz, which is enough for a full curve.
TEST (LiveSpectrum, ARateThatLeavesNoAxisGivesNothing)
{
    const auto block = sine (10.0, 48000.0);
    for (const double rate : { 40.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_TRUE (livespectrum::measure (block, rate).empty()) << rate;
    EXPECT_EQ (livespectrum::measure (block, 41.0).size(), 256u);
}

TEST (LiveSpectrum, TheWindowIsZeroAtBothEndsAndOneInTheMiddle)
{
    livespectrum::Block ones;
    ones.fill (1.0f);
    const auto w = livespectrum::windowed (ones);
    EXPECT_EQ (w.front(), 0.0f);
    EXPECT_NEAR (w.back(), 0.0f, 1e-6f);
    EXPECT_NEAR (w[1023], 1.0f, 1e-5f);
    // Indices 1 and 2046 mirror each other about 1023.5, which is also why the middle sample at
    // 1023 is compared with a tolerance.
    EXPECT_FLOAT_EQ (w[1], w[2046]);
}

// Each step covers 40% of the remaining distance: from -120 towards 0 gives -120 + 0.4 * 120 =
// -72, towards -20 gives -80, and the second step from -72 gives -43.2.
TEST (LiveSpectrum, TheShownCurveStartsAtMinus120AndMovesFortyPercentEachStep)
{
    std::vector<double> shown;
    const std::vector<double> measured { 0.0, -20.0, -120.0 };
    EXPECT_TRUE (livespectrum::step (shown, measured));
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_DOUBLE_EQ (shown[0], -72.0);
    EXPECT_DOUBLE_EQ (shown[1], -80.0);
    EXPECT_DOUBLE_EQ (shown[2], -120.0);
    livespectrum::step (shown, measured);
    EXPECT_DOUBLE_EQ (shown[0], -72.0 * 0.6);

    // Another size starts over; nothing measured empties it once.
    livespectrum::step (shown, { 0.0, 0.0 });
    // Had the old values been carried on, the first point would have moved from -43.2 to -25.92
    // instead of starting at -72 again.
    EXPECT_EQ (shown, (std::vector<double> { -72.0, -72.0 }));
    EXPECT_TRUE (livespectrum::step (shown, {}));
    EXPECT_TRUE (shown.empty());
    // The result tells whether the shown curve changed, so clearing one that is already empty
    // gives false.
    EXPECT_FALSE (livespectrum::step (shown, {}));
}

// The limit itself is kept: a quarter second is 12000 samples at 48 kHz and 11025 at 44.1 kHz, and
// one sample less is too short.
TEST (DiRecording, AQuarterSecondIsTheShortestRecordingKept)
{
    EXPECT_FALSE (direcording::tooShort (12000, 48000.0));
    EXPECT_TRUE (direcording::tooShort (11999, 48000.0));
    EXPECT_FALSE (direcording::tooShort (11025, 44100.0));
    EXPECT_TRUE (direcording::tooShort (11024, 44100.0));
}

TEST (DiRecording, TrimKeepsFiftyMillisecondsBeforeTheOnsetAndAQuarterSecondAfterTheLastLoudSample)
{
    constexpr double kRate = 1000.0; // 50 ms = 50 samples, 250 ms = 250 samples
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        std::size_t begin, end;
    };
    const auto riff = []
    {
        std::vector<float> x (2000, 0.0f);
        // A quiet lead-in below 1% of the peak, a swell from 300, the peak at 310, a tail that
        // falls below 2% of the peak after 900.
        for (std::size_t i = 100; i < 300; ++i)
            x[i] = 0.005f;
        // Rises from 0.1 at 300 to 1.1 at 310, so 1% of the peak is 0.011 and 2% is 0.022; the
        // lead-in at 0.005 and the late 0.01 stay below both.
        for (std::size_t i = 300; i <= 310; ++i)
            x[i] = 0.1f * static_cast<float> (i - 299);
        for (std::size_t i = 311; i <= 900; ++i)
            x[i] = -0.5f;
        x[1500] = 0.01f; // below 2%: not loud
        return x;
    }();
    // The riff is kept from 242 to 1150. In the third case both bounds would fall outside the 2000
    // samples and are held to 0 and 2000. In the last, the start follows the first peak and the
    // end the second, giving 642 to 1450.
    const std::vector<Case> cases {
        { "a riff in the middle", riff, 300 - 8 - 50, 900 + 250 },
        { "silence is kept whole", std::vector<float> (2000, 0.0f), 0, 2000 },
        { "an onset near the start and a loud last sample", [] { std::vector<float> x (2000, 0.0f); x[5] = 1.0f; x[1999] = 0.5f; return x; }(), 0, 2000 },
        { "the first of two equal peaks", [] { std::vector<float> x (2000, 0.0f); x[700] = -1.0f; x[1200] = 1.0f; return x; }(), 700 - 8 - 50, 1200 + 250 },
    };
    for (const auto& c : cases)
    {
        const auto kept = direcording::trim (c.samples, kRate);
        EXPECT_EQ (kept.begin, c.begin) << c.name;
        EXPECT_EQ (kept.end, c.end) << c.name;
    }
}
}
}
