/*
 * Checks the processing that turns impulse responses and strip settings into one mixed IR, both as
 * a whole and step by step. The renderMix tests cover which strips are heard, the output length
 * and the master stage. The applyStrip test finds the settings at which a step must leave the
 * samples untouched. The remaining tests take phase rotation, fractional shift, filtering and
 * convolution one at a time and compare them with values known from theory.
 */
#include "kit/blend/Mixer.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace blend = korvell::blend;

namespace
{
constexpr double kRate = 48000.0;

// Comparing bits is stricter than ==: it tells 0.0 from -0.0, so even a change of sign on a zero
// sample counts as a change.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t> (a[i]) != std::bit_cast<std::uint32_t> (b[i]))
            return false;
    return true;
}

// |H| in dB of an impulse response at one frequency.
double gainDbAt (const std::vector<float>& h, double hz, double rate)
{
    // Summing directly allows any frequency, not just the bins of a transform. The response must
    // have died away within h, or the cut-off tail distorts the result.
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double> (h[n]) * std::polar (1.0, -2.0 * M_PI * hz * static_cast<double> (n) / rate);
    return 20.0 * std::log10 (std::abs (sum));
}

blend::StripParams strip (double gainDb = 0.0, bool solo = false, bool mute = false)
{
    blend::StripParams s;
    s.gainDb = gainDb;
    s.solo = solo;
    s.mute = mute;
    return s;
}
}

TEST (RenderMix, FollowsTheSoloAndMuteRule)
{
    // Each IR is a single 1 at its own index, so sample k of the mix is the gain at which strip k
    // is heard.
    const std::vector<std::vector<float>> irs { { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };
    struct Case
    {
        std::vector<blend::StripParams> strips;
        std::vector<float> expected;
    };
    // Any solo silences the strips without one, and solo wins over mute: the strip with both set
    // is still heard. For the gains, -6.0206 dB is a factor of 0.5 and 6.0206 dB a factor of 2.
    const Case cases[] = {
        { { strip(), strip(), strip() }, { 1.0f, 1.0f, 1.0f } },
        { { strip (0, false, true), strip (0, false, true), strip (0, false, true) }, { 0.0f, 0.0f, 0.0f } },
        { { strip (0, false, true), strip(), strip() }, { 0.0f, 1.0f, 1.0f } },
        { { strip(), strip (0, true, true), strip() }, { 0.0f, 1.0f, 0.0f } },
        { { strip (0, true), strip(), strip (0, true) }, { 1.0f, 0.0f, 1.0f } },
        { { strip (-6.0206), strip (6.0206), strip (-120) }, { 0.5f, 2.0f, 1e-6f } },
    };
    for (const auto& c : cases)
    {
        const auto mix = blend::renderMix (irs, c.strips, {}, kRate, blend::ApplyMaster::yes);
        ASSERT_EQ (mix.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (mix[k], c.expected[k], 1e-4) << k;
    }

    // The number of strips must match the number of IRs, and there must be at least one IR;
    // otherwise the mix is empty.
    EXPECT_TRUE (blend::renderMix (irs, { strip(), strip() }, {}, kRate, blend::ApplyMaster::yes).empty());
    EXPECT_TRUE (blend::renderMix ({}, {}, {}, kRate, blend::ApplyMaster::yes).empty());
}

TEST (RenderMix, TakesTheFirstIrsLengthAndTheMaster)
{
    const std::vector<std::vector<float>> irs { { 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f } };
    const std::vector<blend::StripParams> strips (3);
    const auto mix = blend::renderMix (irs, strips, {}, kRate, blend::ApplyMaster::yes);
    // The first IR sets the length at 3. The second is cut from 5 to 3 and the third counts as
    // zero past its end, giving 1+1+1, 1+1+0 and 1+1+0.
    EXPECT_EQ (mix, (std::vector<float> { 3.0f, 2.0f, 2.0f }));

    blend::MasterParams loud;
    // This is a factor of one half, so the mix of 3, 2, 2 becomes 1.5, 1, 1 with the master and
    // stays as it was without it.
    loud.gainDb = 20.0 * std::log10 (0.5);
    EXPECT_EQ (blend::renderMix (irs, strips, loud, kRate, blend::ApplyMaster::yes),
               (std::vector<float> { 1.5f, 1.0f, 1.0f }));
    EXPECT_EQ (blend::renderMix (irs, strips, loud, kRate, blend::ApplyMaster::no), mix);
}

TEST (ApplyStrip, SettingsAtTheirSilentValuesLeaveTheIrBitIdentical)
{
    const auto ir = testsignals::decayingNoise (2000, 1, 0.5f, 300.0f);
    struct Case
    {
        const char* what;
        blend::StripParams strip;
        double rate;
        bool changes;
    };
    // Starts from default settings and changes one thing, so a case that alters the IR points to
    // that setting alone.
    auto with = [] (auto change) {
        blend::StripParams s;
        change (s);
        return s;
    };
    // The pairs sit on both sides of each limit: 0.4 and 0.5 degrees, 0.005 and 0.006 ms, 20 and
    // 21 Hz, 20 and 19.9 kHz. At a rate of 32 kHz a low-pass at 16 kHz sits on Nyquist and is
    // skipped as well. Slopes of 0, 18 and 30 dB leave the IR as it is, while 6 dB filters it.
    const Case cases[] = {
        { "defaults", {}, kRate, false },
        { "phase 0.4", with ([] (auto& s) { s.phaseDeg = 0.4; }), kRate, false },
        { "phase -0.4", with ([] (auto& s) { s.phaseDeg = -0.4; }), kRate, false },
        { "phase 0.5", with ([] (auto& s) { s.phaseDeg = 0.5; }), kRate, true },
        { "shift 0.005 ms", with ([] (auto& s) { s.shiftMs = 0.005; }), kRate, false },
        { "shift 0.006 ms", with ([] (auto& s) { s.shiftMs = 0.006; }), kRate, true },
        { "high-pass on at 20 Hz", with ([] (auto& s) { s.hpf = { true, 20.0, 24 }; }), kRate, false },
        { "high-pass on at 21 Hz", with ([] (auto& s) { s.hpf = { true, 21.0, 24 }; }), kRate, true },
        { "low-pass on at 20 kHz", with ([] (auto& s) { s.lpf = { true, 20000.0, 24 }; }), kRate, false },
        { "low-pass on at 19.9 kHz", with ([] (auto& s) { s.lpf = { true, 19900.0, 24 }; }), kRate, true },
        { "low-pass at 16 kHz at 32 kHz", with ([] (auto& s) { s.lpf = { true, 16000.0, 24 }; }), 32000.0, false },
        { "slope 18", with ([] (auto& s) { s.hpf = { true, 500.0, 18 }; }), kRate, false },
        { "slope 30", with ([] (auto& s) { s.lpf = { true, 500.0, 30 }; }), kRate, false },
        { "slope 0", with ([] (auto& s) { s.lpf = { true, 500.0, 0 }; }), kRate, false },
        { "slope 6", with ([] (auto& s) { s.hpf = { true, 500.0, 6 }; }), kRate, true },
        { "filter off", with ([] (auto& s) { s.hpf = { false, 500.0, 48 }; }), kRate, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (! sameBits (blend::applyStrip (ir, c.strip, c.rate), ir), c.changes) << c.what;

    blend::MasterParams unity;
    const std::vector<std::vector<float>> one { ir };
    // The whole path has to be exact too: summing a single strip and applying a master at its
    // defaults may not alter one bit.
    EXPECT_TRUE (sameBits (blend::renderMix (one, { blend::StripParams {} }, unity, kRate, blend::ApplyMaster::yes), ir));
}

TEST (RotatePhase, TurnsEveryFrequencyByTheSameAngle)
{
    // Whole periods in 64 samples, so the circular transform sees a pure tone.
    const double w = 2.0 * M_PI * 5.0 / 64.0;
    std::vector<float> tone (64);
    for (std::size_t n = 0; n < 64; ++n)
        tone[n] = static_cast<float> (std::cos (w * static_cast<double> (n)));

    for (const double degrees : { 90.0, -45.0, 30.0 })
    {
        auto turned = tone;
        blend::rotatePhase (turned, degrees);
        // Adding the angle inside the cosine is the expected result: at 90 degrees the first
        // sample goes from 1 to 0, and a positive angle moves the phase forward.
        for (std::size_t n = 0; n < 64; ++n)
            EXPECT_NEAR (turned[n], std::cos (w * static_cast<double> (n) + degrees * M_PI / 180.0), 1e-6) << degrees;
    }

    // 180 degrees negates, the zero-frequency and Nyquist parts included.
    const auto ir = testsignals::decayingNoise (1000, 2, 0.5f, 300.0f);
    // In a real signal these two parts are real numbers, so they can only keep or flip their sign.
    // 180 degrees is an angle they can follow exactly.
    auto negated = ir;
    blend::rotatePhase (negated, 180.0);
    for (std::size_t n = 0; n < ir.size(); ++n)
        EXPECT_NEAR (negated[n], -ir[n], 1e-6);
}

TEST (ShiftFractional, InterpolatesWithZerosOutside)
{
    const std::vector<float> x { 1.0f, 2.0f, 3.0f, 4.0f };
    struct Case
    {
        double shift;
        std::vector<float> expected;
    };
    // A positive shift delays. A shift of 0.5 averages each sample with the one before it, so the
    // first is (0 + 1) / 2 = 0.5; -0.25 gives 0.75 * 1 + 0.25 * 2 = 1.25. A shift of 0.00005
    // returns the input exactly, where interpolating would scale the first sample by 0.99995.
    // -1e30 is far too large to convert to a sample index and must still give zeros.
    const Case cases[] = {
        { 0.00005, x },
        { 2.0, { 0.0f, 0.0f, 1.0f, 2.0f } },
        { -1.0, { 2.0f, 3.0f, 4.0f, 0.0f } },
        { 0.5, { 0.5f, 1.5f, 2.5f, 3.5f } },
        { -0.25, { 1.25f, 2.25f, 3.25f, 3.0f } },
        { 10.0, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { -1e30, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (blend::shiftFractional (x, c.shift), c.expected) << c.shift;
}

TEST (Filter, CutsMinusThreeDecibelsAtTheCutoff)
{
    // 8192 samples give the filters' ringing room to fade, so the gain summed from h is that of
    // the full response.
    std::vector<float> impulse (8192, 0.0f);
    impulse[0] = 1.0f;
    struct Case
    {
        blend::Pass pass;
        int slopeDb;
        double tolerance;
    };
    const Case cases[] = {
        { blend::Pass::low, 6, 0.5 },   { blend::Pass::high, 6, 0.5 },  { blend::Pass::low, 12, 0.05 },
        { blend::Pass::high, 24, 0.05 }, { blend::Pass::low, 36, 0.05 }, { blend::Pass::high, 48, 0.05 },
        { blend::Pass::low, 72, 0.05 },  { blend::Pass::low, 96, 0.05 },
    };
    for (const auto& c : cases)
    {
        auto h = impulse;
        blend::filter (h, c.pass, c.slopeDb, kRate, 1000.0);
        // -3.01 dB is half the power, which a Butterworth filter has at its cutoff whatever its
        // order. The 6 dB slopes get a wider tolerance.
        EXPECT_NEAR (gainDbAt (h, 1000.0, kRate), -3.01, c.tolerance) << c.slopeDb;
        // An octave into the stop band an order-N Butterworth is down about 6 N dB.
        const double stop = c.pass == blend::Pass::low ? 2000.0 : 500.0;
        // The pass band is measured a factor of ten from the cutoff, where the loss must be under
        // 0.1 dB.
        const double pass = c.pass == blend::Pass::low ? 100.0 : 10000.0;
        if (c.slopeDb >= 12)
        {
            // The order is the slope divided by 6. For 12 dB that is order 2, and an octave out
            // the loss is 10 log10 (1 + 2^4), about 12.3 dB, well within the 1.5 allowed.
            EXPECT_NEAR (gainDbAt (h, stop, kRate), -c.slopeDb, 1.5) << c.slopeDb;
            EXPECT_GT (gainDbAt (h, pass, kRate), -0.1) << c.slopeDb;
        }
    }
}

TEST (ConvolveFloat, ConvolvesInDouble)
{
    // The full result has 2 + 2 - 1 = 3 samples: 1*3, then 1*4 + 2*3 = 10, then 2*4. An empty
    // input gives an empty result.
    EXPECT_EQ (blend::convolveFloat ({ 1.0f, 2.0f }, { 3.0f, 4.0f }), (std::vector<float> { 3.0f, 10.0f, 8.0f }));
    EXPECT_TRUE (blend::convolveFloat ({}, { 1.0f }).empty());
}
