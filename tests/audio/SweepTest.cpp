/*
 * Checks that sweep generation brings unusable parameters into range, reports the values it really
 * used, and lays out sweep, silent tail and inverse with the expected lengths. A table feeds one
 * altered parameter set after another through the generator and compares the returned fields with
 * the expected ones. A shared helper convolves the sweep with its inverse to confirm that the pair
 * is scaled to a peak of 1. The default sweep is then examined sample by sample for fades, level
 * and tail.
 */
#include "audio/Sweep.h"
#include "kit/convolution/Convolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Ordered comparisons with NaN are false, so a plain lower or upper bound test would let it
// through; the table therefore has cases of its own for it.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Largest absolute value of the sweep convolved with its inverse, which is what a perfect loopback
// would deconvolve to. Only the first `sweepSamples` samples go in, since the silent tail adds
// nothing to the peak.
double wirePeak (const qz::Sweep& s)
{
    const auto wire = korvell::convolution::convolve (s.samples.data(), static_cast<std::size_t> (s.sweepSamples),
                                                      s.inverse.data(), s.inverse.size());
    double peak = 0.0;
    for (const double v : wire)
        peak = std::max (peak, std::fabs (v));
    return peak;
}
}

TEST (Sweep, ClampsEveryParameterIntoItsRange)
{
    struct Case
    {
        const char* what;
        qz::SweepParams given;
        // Values the generator must report back, which differ from `given` wherever a rule
        // applies.
        qz::SweepParams used;
        long long sweepSamples;
        long long tailSamples;
    };
    // Short sweeps at a low rate keep the table fast; the rules do not depend on the length.
    const qz::SweepParams base { 20.0, 20000.0, 0.5, 48000.0, 0.5, 0.05, 0.1 };
    // Copies the base before changing it, so no case affects another.
    auto with = [&base] (auto change) {
        auto p = base;
        change (p);
        return p;
    };
    // Unusable values get a replacement, while usable ones out of range go to the nearest limit. A
    // level of 0 becomes 0.5, but 100 becomes 16. With Nyquist at 24000 Hz, f1 stops at 0.45 of it
    // (10800) and f2 at 0.999 of it (23976). An f2 not above f1 becomes 10 * f1, here 200, before
    // that cap applies. A fade stops at 0.49 of the sweep: 0.49 * 0.5 s = 0.245 s. The 3000 Hz
    // cases lower f2 to 1000 so that the Nyquist cap stays out of play.
    const Case cases[] = {
        { "as given", base, base, 24000, 4800 },
        { "rate 2000", with ([] (auto& p) { p.sampleRate = 2000.0; }), base, 24000, 4800 },
        { "rate 0", with ([] (auto& p) { p.sampleRate = 0.0; }), base, 24000, 4800 },
        { "rate infinite", with ([] (auto& p) { p.sampleRate = kInf; }), base, 24000, 4800 },
        { "rate NaN", with ([] (auto& p) { p.sampleRate = kNan; }), base, 24000, 4800 },
        { "f1 0", with ([] (auto& p) { p.f1 = 0.0; }), base, 24000, 4800 },
        { "f1 -5", with ([] (auto& p) { p.f1 = -5.0; }), base, 24000, 4800 },
        { "f1 0.5", with ([] (auto& p) { p.f1 = 0.5; }), with ([] (auto& p) { p.f1 = 1.0; }), 24000, 4800 },
        { "f1 30000", with ([] (auto& p) { p.f1 = 30000.0; }), with ([] (auto& p) { p.f1 = 10800.0; p.f2 = 20000.0; }),
          24000, 4800 },
        { "f2 not above f1", with ([] (auto& p) { p.f2 = 20.0; }), with ([] (auto& p) { p.f2 = 200.0; }), 24000, 4800 },
        { "f2 NaN", with ([] (auto& p) { p.f2 = kNan; }), with ([] (auto& p) { p.f2 = 200.0; }), 24000, 4800 },
        { "10 f1 above Nyquist", with ([] (auto& p) { p.f1 = 10000.0; p.f2 = 5.0; }),
          with ([] (auto& p) { p.f1 = 10000.0; p.f2 = 23976.0; }), 24000, 4800 },
        { "f2 just above f1", with ([] (auto& p) { p.f1 = 1000.0; p.f2 = 1000.5; }),
          with ([] (auto& p) { p.f1 = 1000.0; p.f2 = 1001.1; }), 24000, 4800 },
        { "f2 above Nyquist", with ([] (auto& p) { p.f2 = 30000.0; }), with ([] (auto& p) { p.f2 = 23976.0; }), 24000,
          4800 },
        { "length 0", with ([] (auto& p) { p.sweepSeconds = 0.0; }), with ([] (auto& p) { p.sweepSeconds = 1.0; }),
          48000, 4800 },
        { "length 1 us", with ([] (auto& p) { p.sweepSeconds = 1e-6; p.fadeSeconds = 0.0; }),
          with ([] (auto& p) { p.sweepSeconds = 16.0 / 48000.0; p.fadeSeconds = 0.0; }), 16, 4800 },
        { "length 100 s", with ([] (auto& p) { p.sampleRate = 3000.0; p.f2 = 1000.0; p.sweepSeconds = 100.0; }),
          with ([] (auto& p) { p.sampleRate = 3000.0; p.f2 = 1000.0; p.sweepSeconds = 60.0; }), 180000, 300 },
        { "fade over half the sweep", with ([] (auto& p) { p.fadeSeconds = 0.4; }),
          with ([] (auto& p) { p.fadeSeconds = 0.245; }), 24000, 4800 },
        { "fade negative", with ([] (auto& p) { p.fadeSeconds = -1.0; }), with ([] (auto& p) { p.fadeSeconds = 0.0; }),
          24000, 4800 },
        { "level 0", with ([] (auto& p) { p.level = 0.0; }), base, 24000, 4800 },
        { "level -1", with ([] (auto& p) { p.level = -1.0; }), base, 24000, 4800 },
        { "level 100", with ([] (auto& p) { p.level = 100.0; }), with ([] (auto& p) { p.level = 16.0; }), 24000, 4800 },
        { "tail negative", with ([] (auto& p) { p.tailSeconds = -1.0; }), with ([] (auto& p) { p.tailSeconds = 0.0; }),
          24000, 0 },
        { "tail infinite", with ([] (auto& p) { p.tailSeconds = kInf; }), with ([] (auto& p) { p.tailSeconds = 0.0; }),
          24000, 0 },
        { "tail 90 s", with ([] (auto& p) { p.sampleRate = 3000.0; p.f2 = 1000.0; p.tailSeconds = 90.0; }),
          with ([] (auto& p) { p.sampleRate = 3000.0; p.f2 = 1000.0; p.tailSeconds = 60.0; }), 1500, 180000 },
    };
    for (const auto& c : cases)
    {
        const auto s = qz::makeSweep (c.given);
        EXPECT_DOUBLE_EQ (s.f1, c.used.f1) << c.what;
        EXPECT_DOUBLE_EQ (s.f2, c.used.f2) << c.what;
        EXPECT_DOUBLE_EQ (s.sweepSeconds, c.used.sweepSeconds) << c.what;
        EXPECT_DOUBLE_EQ (s.sampleRate, c.used.sampleRate) << c.what;
        EXPECT_DOUBLE_EQ (s.level, c.used.level) << c.what;
        EXPECT_DOUBLE_EQ (s.fadeSeconds, c.used.fadeSeconds) << c.what;
        EXPECT_DOUBLE_EQ (s.tailSeconds, c.used.tailSeconds) << c.what;
        EXPECT_EQ (s.sweepSamples, c.sweepSamples) << c.what;
        // The tail sits in the same buffer behind the sweep, so its length is the difference: 0.1
        // s at 48 kHz is 4800 samples.
        EXPECT_EQ (static_cast<long long> (s.samples.size()) - s.sweepSamples, c.tailSamples) << c.what;
        // The inverse covers the sweep alone, without the tail.
        EXPECT_EQ (static_cast<long long> (s.inverse.size()), c.sweepSamples) << c.what;
        // The scaling must hold for every row, even the 16-sample sweep.
        EXPECT_NEAR (wirePeak (s), 1.0, 1e-12) << c.what;
    }
}

TEST (Sweep, TheCaptureSweepFadesInAndOutAndItsInversePeaksAtOne)
{
    const auto s = qz::makeSweep ({});
    // 5 s at 48 kHz make 240000 samples; the 48000 after them are one second of tail.
    EXPECT_EQ (s.sweepSamples, 240000);
    EXPECT_EQ (s.samples.size(), 288000u);
    // Sweep length in seconds over the natural logarithm of f2 / f1, here 20000 / 20 = 1000.
    EXPECT_DOUBLE_EQ (s.rateConstant, 5.0 / std::log (1000.0));
    EXPECT_EQ (s.samples[0], 0.0);
    EXPECT_EQ (s.samples[239999], 0.0);
    EXPECT_TRUE (std::all_of (s.samples.begin() + 240000, s.samples.end(), [] (double v) { return v == 0.0; }));
    // Compares by magnitude, so a negative crest counts too; the outer `fabs` then drops the sign
    // of the sample found.
    const double loudest = std::fabs (*std::max_element (s.samples.begin(), s.samples.end(), [] (double a, double b) {
        return std::fabs (a) < std::fabs (b);
    }));
    EXPECT_LE (loudest, 0.5);
    EXPECT_GT (loudest, 0.4999);
    EXPECT_NEAR (wirePeak (s), 1.0, 1e-12);

    // Without fades the sweep starts at full swing within its first cycle.
    const auto hard = qz::makeSweep ({ 20.0, 20000.0, 1.0, 48000.0, 0.5, 0.0, 0.0 });
    // 2400 samples at 48 kHz are 50 ms, one full period of 20 Hz.
    EXPECT_GT (std::fabs (*std::max_element (hard.samples.begin(), hard.samples.begin() + 2400)), 0.49);

    // A default-constructed `Sweep` is empty, unlike `makeSweep ({})`, which builds a full sweep
    // from default parameters.
    const qz::Sweep none;
    EXPECT_TRUE (none.samples.empty());
    EXPECT_EQ (none.sweepSamples, 0);
    EXPECT_EQ (none.rateConstant, 0.0);
}
