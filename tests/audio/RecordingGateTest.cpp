#include "audio/RecordingGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// A sweep whose inverse is a unit impulse: the deconvolved response is the recording itself, so a
// test can place the response's peak and its start exactly.
qz::Sweep wire()
{
    qz::Sweep s;
    s.inverse = { 1.0 };
    s.sampleRate = 48000.0;
    return s;
}

qz::GateReport gate (const std::vector<double>& recording)
{
    return qz::gateRecording (recording, wire(), 3, 0.999, 1000.0);
}

// Silence with a few samples set from index 3000 on (past the start the detection looks at).
std::vector<double> withSamplesAt3000 (std::vector<double> values, std::size_t length = 5000)
{
    std::vector<double> x (length, 0.0);
    std::copy (values.begin(), values.end(), x.begin() + 3000);
    return x;
}
}

TEST (RecordingGate, RefusesInTheOrderEmptyNonFiniteClippedNotDetected)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto spoiled = withSamplesAt3000 ({ 0.9995, 0.9995, 0.9995 });
    spoiled[4000] = nan;
    auto infinite = withSamplesAt3000 ({ 0.5 });
    infinite[10] = -inf;

    struct Case
    {
        const char* what;
        std::vector<double> recording;
        bool passed;
        const char* reason;
        double peakDbfs;
        int clipRun;
        bool clipped;
    };
    const Case cases[] = {
        { "empty", {}, false, "empty recording", -120.0, 0, false },
        { "zeros", std::vector<double> (5000, 0.0), false, "sweep not detected", -120.0, 0, false },
        { "a NaN", spoiled, false, "non-finite samples in recording", -120.0, 0, false },
        { "an infinity", infinite, false, "non-finite samples in recording", -120.0, 0, false },
        { "two samples at 0.9995", withSamplesAt3000 ({ 0.9995, 0.9995 }), true, "", 20.0 * std::log10 (0.9995), 2,
          false },
        { "three samples at 0.9995", withSamplesAt3000 ({ 0.9995, 0.9995, 0.9995 }), false,
          "clipped (nonlinearity would bleed into IR)", 20.0 * std::log10 (0.9995), 3, true },
        { "three at -0.999", withSamplesAt3000 ({ -0.999, -0.999, -0.999, 0.5 }), false,
          "clipped (nonlinearity would bleed into IR)", 20.0 * std::log10 (0.999), 3, true },
        { "three at 0.99899", withSamplesAt3000 ({ 0.99899, 0.99899, 0.99899 }), true, "", 20.0 * std::log10 (0.99899),
          0, false },
        { "a broken run", withSamplesAt3000 ({ 1.0, 1.0, 0.5, 1.0, 1.0 }), true, "", 0.0, 2, false },
        { "clipped and no sweep", std::vector<double> (5000, 1.0), false, "clipped (nonlinearity would bleed into IR)",
          0.0, 5000, true },
    };
    for (const auto& c : cases)
    {
        const auto r = gate (c.recording);
        EXPECT_EQ (r.passed, c.passed) << c.what;
        EXPECT_EQ (r.reason, c.reason) << c.what;
        EXPECT_NEAR (r.peakDbfs, c.peakDbfs, 1e-12) << c.what;
        EXPECT_EQ (r.clipRun, c.clipRun) << c.what;
        EXPECT_EQ (r.clipped, c.clipped) << c.what;
    }

    const auto silent = gate (std::vector<double> (5000, 0.0));
    EXPECT_EQ (silent.detectionRatio, 0.0);
    EXPECT_EQ (gate (spoiled).snrDb, 0.0);
    EXPECT_EQ (gate (withSamplesAt3000 ({ 0.25, -0.75 })).peakIndex, 3001u);

    // No inverse at all: nothing to deconvolve with.
    const auto noInverse = qz::gateRecording (withSamplesAt3000 ({ 0.5 }), qz::Sweep {}, 3, 0.999, 1000.0);
    EXPECT_EQ (noInverse.reason, "sweep not detected");
}

TEST (RecordingGate, DetectsTheSweepByThePeakOverTheStartsRms)
{
    struct Case
    {
        const char* what;
        std::size_t length;
        std::size_t startValues;
        double startLevel;
        bool detected;
    };
    // The start is an eighth of the response plus one value, at most 2000: the value just past it
    // is loud and must not count.
    const Case cases[] = {
        { "80 values use their first 11", 80, 11, 0.0009, true },
        { "a start just too loud", 80, 11, 0.0011, false },
        { "100000 values use their first 2000", 100000, 2000, 0.0009, true },
        { "5000 values use their first 626", 5000, 626, 0.0009, true },
    };
    for (const auto& c : cases)
    {
        std::vector<double> x (c.length, 0.0);
        for (std::size_t i = 0; i < c.startValues; ++i)
            x[i] = i % 2 == 0 ? c.startLevel : -c.startLevel;
        x[c.startValues] = 0.9;
        x[c.length - 5] = 1.0;
        const auto r = gate (x);
        EXPECT_EQ (r.detected, c.detected) << c.what;
        EXPECT_NEAR (r.detectionRatio, 1.0 / (c.startLevel + 1e-12), 1e-6) << c.what;
    }
}

TEST (RecordingGate, EstimatesTheSnrFromTheSweepsMiddleAndTheTailsEnd)
{
    // 4095 samples get no estimate, 4096 do: a middle with signal over a silent end reads far
    // above 0 dB.
    for (const std::size_t length : { std::size_t { 4095 }, std::size_t { 4096 } })
    {
        auto x = withSamplesAt3000 ({ 0.5 }, length);
        for (std::size_t i = 700; i < 2200; ++i)
            x[i] = 0.01 * std::sin (0.3 * static_cast<double> (i));
        EXPECT_EQ (gate (x).snrDb > 100.0, length == 4096) << length;
    }

    // White noise of one level all through a capture-length recording. The band energies are
    // unscaled sums over the bins, so the estimate is the ratio of the two transform lengths:
    // 131072 for the 115200-sample signal slice, 32768 for the 28800-sample noise slice.
    std::mt19937 rng (9);
    std::normal_distribution<double> g (0.0, 0.01);
    std::vector<double> x (288000);
    for (auto& v : x)
        v = g (rng);
    x[200000] = 0.9;
    const auto r = gate (x);
    EXPECT_NEAR (r.snrDb, 10.0 * std::log10 (131072.0 / 32768.0), 0.3);

    // A sweep-like middle 40 dB above the tail's noise.
    for (std::size_t i = 43200; i < 158400; ++i)
        x[i] *= 100.0;
    EXPECT_NEAR (gate (x).snrDb, 40.0 + 10.0 * std::log10 (131072.0 / 32768.0), 0.3);
}

TEST (LevelVerdict, FullScaleSitsJustBelowZeroDecibels)
{
    // The level lines of the Capture page judge peaks against it.
    EXPECT_DOUBLE_EQ (vesk::peaks::fullDbfs(), -0.008690235480353834);
}
