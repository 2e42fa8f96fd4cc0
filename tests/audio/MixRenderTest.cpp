/*
 * Exercises the rendering of several impulse responses into one mix, the gain that makes up for an
 * IR's loudness, the choice and resampling of a clip, and the planning and reporting of automatic
 * alignment. Inputs are synthetic noise, tones and hand-made IRs, so expected values follow from
 * simple arithmetic. The tests share no state, only two small helpers that measure energy and
 * build shifted copies. Exact comparisons mark the paths that must hand data through untouched,
 * while tolerances mark those that compute.
 */
#include "audio/MixRender.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk::mixrender
{
namespace
{
using korvell::blend::StripParams;

// Sum of squares, not divided by the length, so two results compare directly only for signals of
// equal length. An empty signal gives 0.
double energy (const std::vector<float>& s)
{
    double e = 0.0;
    for (const auto v : s)
        e += static_cast<double> (v) * v;
    return e;
}

// An IR that starts after `delay` samples of silence, with the given polarity.
std::vector<float> delayed (const std::vector<float>& ir, std::size_t delay, float sign = 1.0f)
{
    // The result is `delay` samples longer than the input. `sign` also scales: -0.5 both reverses
    // and halves.
    std::vector<float> out (delay, 0.0f);
    for (const auto v : ir)
        out.push_back (v * sign);
    return out;
}

TEST (LiveMixIr, IsTheFirstChannelUntilTheStripsMatchAndResamplesOnlyForAnotherRate)
{
    const std::vector<std::vector<float>> irs { testsignals::decayingNoise (2400, 1, 0.5f, 300.0f),
                                                testsignals::decayingNoise (2400, 2, 0.5f, 300.0f) };
    EXPECT_TRUE (liveMixIr ({}, {}, std::nullopt, 48000.0, 48000.0).empty());
    EXPECT_TRUE (currentMix ({}, {}, std::nullopt, 48000.0, true).empty());

    // Two IRs against one strip is a mismatch: the live IR falls back to the first channel, while
    // `currentMix` returns nothing.
    EXPECT_EQ (liveMixIr (irs, { {} }, std::nullopt, 48000.0, 48000.0), irs[0]) << "strips not rebuilt yet";
    EXPECT_TRUE (currentMix (irs, { {} }, std::nullopt, 48000.0, true).empty());

    StripParams quiet;
    quiet.gainDb = -6.0;
    const std::vector<StripParams> strips { {}, quiet };
    const auto mix = currentMix (irs, strips, std::nullopt, 48000.0, true);
    ASSERT_EQ (mix.size(), 2400u);
    EXPECT_EQ (liveMixIr (irs, strips, std::nullopt, 48000.0, 48000.4), mix) << "a clock 0.4 Hz off is the same rate";
    // A device rate of 0 counts as unknown and leaves the mix at its own rate.
    EXPECT_EQ (liveMixIr (irs, strips, std::nullopt, 48000.0, 0.0), mix);
    EXPECT_EQ (liveMixIr (irs, strips, std::nullopt, 48000.0, 96000.0).size(), 4800u);

    korvell::blend::MasterParams down;
    // -20 dB is a factor of 0.1 in amplitude and so 0.01 in energy. The length stays the same, so
    // the ratio of sums is valid.
    down.gainDb = -20.0;
    EXPECT_NEAR (energy (liveMixIr (irs, strips, down, 48000.0, 48000.0)) / energy (mix), 0.01, 1e-4)
        << "the live IR carries the master";
}

TEST (BypassMatchGain, MatchesTheClipsLoudnessOrElseNormalisesTheIr)
{
    const auto clip = testsignals::noise (48000, 3, 0.5f);
    EXPECT_NEAR (bypassMatchGain ({ 0.25f }, clip, 48000.0), 4.0f, 1e-4f) << "one sample of 0.25 is a quarter as loud";

    // 0.36 + 0.64 makes an energy of 1, hence a fallback gain of 1; the single 0.5 below has
    // energy 0.25 and gives 1 / 0.5 = 2.
    const std::vector<float> ir { 0.6f, 0.8f, 0.0f };
    const std::vector<float> shortClip (clip.begin(), clip.begin() + 200);
    EXPECT_NEAR (bypassMatchGain (ir, shortClip, 48000.0), 1.0f, 1e-6f) << "200 samples are no usable clip: 1 / sqrt(E)";
    EXPECT_NEAR (bypassMatchGain ({ 0.5f }, {}, 48000.0), 2.0f, 1e-6f);
    EXPECT_EQ (bypassMatchGain ({ 0.0f, 0.0f }, clip, 48000.0), 1.0f) << "a silent IR keeps the gain at 1";

    // Only the first two seconds count: a loud tail after them changes nothing.
    auto longClip = testsignals::noise (96000, 4, 0.5f);
    const auto first = bypassMatchGain (ir, longClip, 48000.0);
    const auto loud = testsignals::noise (48000, 9, 1.0f);
    longClip.insert (longClip.end(), loud.begin(), loud.end());
    // Two seconds at 48 kHz are 96000 samples, exactly the length before the insert. Equality is
    // exact, so the added samples must not enter the sum at all.
    EXPECT_EQ (bypassMatchGain (ir, longClip, 48000.0), first);
}

TEST (DiClips, ThePickAndTheDeviceRate)
{
    // The pick counts from 1: 3 of 3 is index 2. Picks of 0 or past the end go to the nearest
    // clip, and -1 means there is none.
    for (const auto& [id, count, expected] : { std::tuple { 0, 3, 0 }, { 1, 3, 0 }, { 3, 3, 2 }, { 9, 3, 2 }, { 2, 0, -1 } })
        EXPECT_EQ (pickedClip (id, count), expected) << id << " of " << count;

    const auto clip = testsignals::noise (4410, 5);
    EXPECT_EQ (clipAtDeviceRate (clip, 44100.0, 44100.5), clip);
    EXPECT_TRUE (clipAtDeviceRate ({}, 44100.0, 48000.0).empty());

    // A 1 kHz tone stays a 1 kHz tone at the new rate.
    std::vector<float> tone (4410);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (i) / 44100.0));
    const auto resampled = clipAtDeviceRate (tone, 44100.0, 48000.0);
    ASSERT_EQ (resampled.size(), 4800u);
    double worst = 0.0;
    // Eight samples are skipped at both ends. At i = 0 the lag would put t before the tone begins;
    // at i = 8 it lies about 5.35 input samples in.
    for (std::size_t i = 8; i + 8 < resampled.size(); ++i)
    {
        // Lagrange interpolation lags its input by two samples.
        const double t = (static_cast<double> (i) * 44100.0 / 48000.0 - 2.0) / 44100.0;
        worst = std::max (worst, std::abs (resampled[i] - std::sin (2.0 * std::numbers::pi * 1000.0 * t)));
    }
    EXPECT_LT (worst, 0.01);
    // 1 * 44100 / 96000 is about 0.46, which would otherwise round down to nothing.
    EXPECT_EQ (clipAtDeviceRate ({ 0.5f }, 96000.0, 44100.0).size(), 1u) << "never fewer than one sample";
}

TEST (AutoAlign, AlignsEveryOtherChannelToTheReferenceAndReportsIt)
{
    const auto body = testsignals::decayingNoise (2000, 7, 0.8f, 200.0f);
    // At 48 kHz: B starts 48 samples (1 ms) after A, reversed and quieter; C starts 300 samples
    // (6.25 ms) after A, outside the 2 ms window.
    std::vector<std::vector<float>> irs { delayed (body, 100), delayed (body, 148, -0.5f), delayed (body, 400, 0.7f) };
    // Pads the differing lengths (2100, 2148 and 2400) with silence to a common one without
    // cutting any body.
    for (auto& ir : irs)
        ir.resize (3000, 0.0f);

    const auto loudest = planAutoAlign (irs, -1, 48000.0);
    EXPECT_EQ (loudest.reference, 0);
    EXPECT_FALSE (loudest.selected);
    ASSERT_EQ (loudest.results.size(), 3u);
    EXPECT_FALSE (loudest.results[0].has_value());
    ASSERT_TRUE (loudest.results[1].has_value());
    // B arrives late, so its offset is negative: it has to move 1 ms earlier. The tolerance is
    // about half a sample at 48 kHz.
    EXPECT_NEAR (loudest.results[1]->offsetMs, -1.0, 0.011);
    EXPECT_TRUE (loudest.results[1]->inverted);
    EXPECT_EQ (autoAlignReport (loudest, { "57", "421", "121" }), "Auto-aligned to 57 (loudest):  421 -1.00ms inv  121 no match");

    const auto selected = planAutoAlign (irs, 1, 48000.0);
    EXPECT_EQ (selected.reference, 1);
    // The first 49 characters end just before the third channel's entry. Against the later
    // reference, the first channel's offset changes sign.
    EXPECT_EQ (autoAlignReport (selected, { "57", "421", "121" }).substr (0, 49), "Auto-aligned to 421 (selected):  57 +1.00ms inv  ");

    AlignPlan zero;
    zero.reference = 0;
    // Negative zero must print as +0.00, not -0.00.
    zero.results = { std::nullopt, korvell::blend::Alignment { -0.0, false, 0.9 } };
    EXPECT_EQ (autoAlignReport (zero, { "A", "B" }), "Auto-aligned to A (loudest):  B +0.00ms");

    EXPECT_EQ (planAutoAlign ({ body }, -1, 48000.0).reference, -1) << "one channel has nothing to align";
}
}
}
