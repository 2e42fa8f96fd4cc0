/*
 * Checks how blend::autoAlign lines one impulse response up with another, and where
 * blend::onsetIndex places the start of a response. The first test gives autoAlign a synthetic
 * reference beside delayed, negated and silent versions of it, then compares offset, polarity and
 * score. The second builds responses by hand around a zero point and compares the index that comes
 * back.
 */
#include "kit/blend/Align.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace blend = korvell::blend;

namespace
{
constexpr double kRate = 48000.0;

// A cabinet-like IR: silence, then a decaying noise burst from onsetAt.
std::vector<float> irWithOnset (std::size_t onsetAt, std::size_t length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> g;
    std::vector<float> x (length, 0.0f);
    // The unit sample stands well above the noise that follows (deviation 0.1), so it marks the
    // onset. onsetAt must be less than length.
    x[onsetAt] = 1.0f;
    for (std::size_t i = onsetAt + 1; i < length; ++i)
        x[i] = 0.1f * g (rng) * std::exp (-static_cast<float> (i - onsetAt) / 400.0f);
    return x;
}

std::vector<float> delayed (const std::vector<float>& x, std::size_t by)
{
    // The length stays the same, so the last samples fall off the end; with these IRs the tail has
    // decayed to almost nothing by then.
    std::vector<float> y (x.size(), 0.0f);
    for (std::size_t i = by; i < x.size(); ++i)
        y[i] = x[i - by];
    return y;
}
}

TEST (AutoAlign, FindsShiftAndPolarity)
{
    const auto reference = irWithOnset (300, 12000, 1);
    std::vector<float> negated (reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        negated[i] = -reference[i];

    struct Case
    {
        const char* what;
        std::vector<float> ir;
        double offsetMs;
        bool inverted;
        double score;
    };
    // A late IR needs a negative offset: 10 samples late gives -10 * 1000 / 48000, about -0.208
    // ms. Where no match is found, offset and score are both 0 and the polarity stays normal.
    const Case cases[] = {
        { "identical", reference, 0.0, false, 1.0 },
        { "10 samples late", delayed (reference, 10), -10.0 * 1000.0 / kRate, false, 1.0 },
        { "negated", negated, 0.0, true, 1.0 },
        { "onsets 200 samples apart", delayed (reference, 200), 0.0, false, 0.0 },
        { "silent", std::vector<float> (12000, 0.0f), 0.0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        // The 2 ms limit is 96 samples at 48 kHz, so the 10-sample delay can be found and the
        // 200-sample one cannot.
        const auto a = blend::autoAlign (reference, c.ir, kRate, 2.0);
        EXPECT_NEAR (a.offsetMs, c.offsetMs, 1e-12) << c.what;
        EXPECT_EQ (a.inverted, c.inverted) << c.what;
        EXPECT_NEAR (a.score, c.score, 1e-9) << c.what;
    }

    // A silent reference; IRs too short for a window of 64 samples past start + maxLag (start is 0
    // here: the onset lies less than maxLag = 96 from the beginning).
    EXPECT_EQ (blend::autoAlign (std::vector<float> (12000, 0.0f), reference, kRate, 2.0).score, 0.0);
    // 159 samples leave 63 after the largest lag, one too few; the 160 below leave exactly 64 and
    // score fully.
    const auto tooShort = irWithOnset (10, 96 + 63, 2);
    EXPECT_EQ (blend::autoAlign (tooShort, tooShort, kRate, 2.0).score, 0.0);
    const auto longEnough = irWithOnset (10, 96 + 64, 2);
    EXPECT_NEAR (blend::autoAlign (longEnough, longEnough, kRate, 2.0).score, 1.0, 1e-9);
}

TEST (Onset, StartsEightSamplesBeforeTheRunThatEndsAtThePeak)
{
    constexpr std::size_t g = 1000;
    struct Case
    {
        const char* what;
        std::vector<double> response;
        std::size_t zeroPoint;
        std::size_t expected;
    };
    auto withRun = [] (std::size_t runFrom, std::size_t peakAt, std::size_t length) {
        std::vector<double> h (length, 0.001);
        for (std::size_t i = runFrom; i < peakAt; ++i)
            h[i] = 0.05;
        // The peak is negative, so it is found only if magnitudes are compared. The run at 0.05
        // counts as part of the onset, the floor at 0.001 does not.
        h[peakAt] = -1.0;
        return h;
    };
    auto beforeZero = withRun (g + 300, g + 500, 4000);
    beforeZero[10] = 5.0; // louder, but before the zero point
    // The run starts at g + 300, and 8 samples earlier is g + 292. The result never goes below the
    // zero point: g + 8 gives g, g + 9 gives g + 1. A zero point past the end gives the last
    // index, 499.
    const Case cases[] = {
        { "run from g + 300 to a peak at g + 500", withRun (g + 300, g + 500, 4000), g, g + 292 },
        { "a louder sample before the zero point is not looked at", beforeZero, g, g + 292 },
        { "run reaching back to the zero point", withRun (g - 50, g + 500, 4000), g, g },
        { "run starting within 8 samples of it", withRun (g + 8, g + 500, 4000), g, g },
        { "run starting 9 samples after it", withRun (g + 9, g + 500, 4000), g, g + 1 },
        { "silent after the zero point", std::vector<double> (4000, 0.0), g, g },
        { "zero point past the end", std::vector<double> (500, 1.0), g, 499 },
        { "empty", {}, g, 0 },
        { "no zero point", withRun (5, 40, 100), 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (blend::onsetIndex (c.response.data(), c.response.size(), c.zeroPoint), c.expected) << c.what;
}
