/*
 * Checks recording validation, IR extraction and onset trimming, first on tiny inputs whose
 * results can be worked out by hand, then on synthetic six-microphone sweep captures. The small
 * cases replace the sweep's inverse with a single delayed impulse, so deconvolution merely shifts
 * the recording and every expected index is a sum. The sweep cases feed the same noisy recordings
 * through two routes, one thread against several or the extraction against a plain convolution,
 * and compare the results. Generators use fixed seeds, so both routes see identical input.
 */
#include "audio/CaptureAnalysis.h"
#include "kit/blend/Align.h"
#include "kit/convolution/Convolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Puts the wire's impulse at index 2000 of every deconvolved response: the zero point, with 2000
// silent values before it for the sweep detection.
constexpr std::size_t kZeroPoint = 2000;

// Deconvolving with this sweep moves recording sample n to response index 2000 + n. The samples
// list stays empty, so this sweep suits extraction but not the length check in recordingMismatch.
qz::Sweep delayedWire (double rate = 48000.0)
{
    qz::Sweep s;
    s.inverse.assign (kZeroPoint + 1, 0.0);
    s.inverse.back() = 1.0;
    // One more than the zero point, because latencies count from index sweepSamples - 1, here
    // 2000.
    s.sweepSamples = static_cast<std::int64_t> (kZeroPoint + 1);
    s.sampleRate = rate;
    return s;
}

// A recording whose response rises at once at index at: its onset is 8 samples earlier.
std::vector<double> spikeAt (std::size_t at, double amplitude, std::size_t length = 6000)
{
    std::vector<double> x (length, 0.0);
    x[at] = amplitude;
    return x;
}

// Largest magnitude regardless of sign, so a negative spike counts too; an empty list gives 0.
double peakOf (const std::vector<double>& x)
{
    double p = 0.0;
    for (const double v : x)
        p = std::max (p, std::fabs (v));
    return p;
}
}

TEST (RecordingMismatch, NamesWhatNoLongerFitsTheSweep)
{
    qz::Sweep sweep;
    sweep.sampleRate = 48000.0;
    sweep.samples.assign (288000, 0.0);
    const std::vector<double> full (288000, 0.0);
    const std::vector<double> short1 (287999, 0.0);

    struct Case
    {
        std::vector<std::vector<double>> recordings;
        double deviceRate;
        std::string expected;
    };
    // A rate difference of 1e-7 Hz is accepted as equal. With two short recordings only the first
    // is named, and microphones count from 1, so index 1 is reported as mic2.
    const Case cases[] = {
        { { full }, 44100.0, "the device now runs at 44100 Hz, the sweep played at 48000 Hz" },
        { { full }, 48000.0000001, "" },
        { {}, 48000.0, "nothing was recorded" },
        { { full, short1, short1 }, 48000.0, "mic2 recorded 287999 samples, the sweep has 288000" },
        { { full, full }, 48000.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qz::recordingMismatch (sweep, c.recordings, c.deviceRate), c.expected);
}

TEST (ExtractIrs, CutsEveryIrFromTheEarliestOnsetAndScalesThemTogether)
{
    // The spikes land at response indices 2108 and 2138, so the onsets are 2100 and 2130. The
    // earlier one becomes the common onset; the second microphone keeps its 30 samples of delay
    // inside its IR.
    const auto result = qz::extractIrs ({ spikeAt (108, 0.5), spikeAt (138, -0.25) }, delayedWire(), 48000.0, 0.5);
    ASSERT_TRUE (result.ok);
    ASSERT_EQ (result.reports.size(), 2u);
    EXPECT_EQ (result.commonOnset, kZeroPoint + 100);
    EXPECT_EQ (result.delays, (std::vector<std::uint64_t> { 0, 30 }));
    EXPECT_EQ (result.latencies, (std::vector<std::uint64_t> { 100, 130 }));
    // One gain for the whole set brings the loudest peak to 0.98: 0.98 / 0.5 = 1.96. The second
    // spike then becomes -0.25 * 1.96 = -0.49, at index 138 - 100 = 38, with its sign and relative
    // level kept.
    EXPECT_NEAR (result.gain, 1.96, 1e-12);
    ASSERT_EQ (result.irs.size(), 2u);
    for (const auto& ir : result.irs)
        EXPECT_EQ (ir.size(), 24000u);
    EXPECT_DOUBLE_EQ (result.irs[0][8], 0.98);
    EXPECT_NEAR (result.irs[1][38], -0.49, 1e-12);
    EXPECT_DOUBLE_EQ (peakOf (result.irs[0]), 0.98);
    EXPECT_NEAR (peakOf (result.irs[1]), 0.49, 1e-12);
}

TEST (ExtractIrs, MakesIrsOfHalfASecondAtTheDeviceRate)
{
    struct Case
    {
        double rate;
        double irSeconds;
        std::size_t length;
    };
    // The length is seconds times device rate, for example 0.5 * 44100 = 22050. A length of zero
    // still succeeds and yields one IR that is empty, not an empty set.
    const Case cases[] = { { 96000.0, 0.5, 48000 }, { 44100.0, 0.5, 22050 }, { 48000.0, 0.0, 0 } };
    for (const auto& c : cases)
    {
        const auto result = qz::extractIrs ({ spikeAt (108, 0.5) }, delayedWire (c.rate), c.rate, c.irSeconds);
        ASSERT_TRUE (result.ok) << c.rate;
        ASSERT_EQ (result.irs.size(), 1u);
        EXPECT_EQ (result.irs[0].size(), c.length) << c.rate;
    }
    // Past the end of the response an IR is padded with zeros.
    const auto late = qz::extractIrs ({ spikeAt (5990, 0.5) }, delayedWire(), 48000.0, 0.5);
    ASSERT_TRUE (late.ok);
    EXPECT_EQ (late.irs[0].size(), 24000u);
    EXPECT_NEAR (late.irs[0][8], 0.98, 1e-12);
    // Convolving 6000 samples with 2001 gives 8000 values. The onset is at 2000 + 5990 - 8 = 7982,
    // so only 18 values remain and index 20 can only be padding.
    EXPECT_EQ (late.irs[0][20], 0.0);
}

TEST (ExtractIrs, OneFailedRecordingSpoilsTheSetButEveryMicGetsItsVerdict)
{
    auto clipped = spikeAt (108, 0.5);
    // A run of three full-scale samples is enough for the clipped verdict, even well away from the
    // spike.
    std::fill (clipped.begin() + 3000, clipped.begin() + 3003, 1.0);
    const auto result
        = qz::extractIrs ({ spikeAt (108, 0.5), clipped, spikeAt (120, 0.3) }, delayedWire(), 48000.0, 0.5);
    EXPECT_FALSE (result.ok);
    ASSERT_EQ (result.reports.size(), 3u);
    EXPECT_TRUE (result.reports[0].passed);
    EXPECT_FALSE (result.reports[1].passed);
    EXPECT_EQ (result.reports[1].reason, "clipped (nonlinearity would bleed into IR)");
    EXPECT_TRUE (result.reports[2].passed);
    // A failed set delivers no IRs at all, and the gain keeps its neutral value of 1.
    EXPECT_TRUE (result.irs.empty());
    EXPECT_EQ (result.gain, 1.0);

    const auto nothing = qz::extractIrs ({}, delayedWire(), 48000.0, 0.5);
    EXPECT_FALSE (nothing.ok);
    EXPECT_TRUE (nothing.reports.empty());
    EXPECT_EQ (nothing.gain, 1.0);
}

TEST (TrimToCommonOnset, ReadsEachResponseFromWhereItWasKept)
{
    // Onsets and responseStart are indices into the full response, while the stored list begins at
    // responseStart. With the common onset at 12, channel 0 is read from 12 - 10 = 2 and channel 1
    // from 12 - 11 = 1. Channel 1 therefore starts one sample before its own onset at 13, and both
    // are zero-filled to 4 values.
    std::vector<qz::ChannelResponse> channels (2);
    channels[0].response = { 1.0, 2.0, 3.0, 4.0, 5.0 };
    channels[0].responseStart = 10;
    channels[0].onset = 12;
    channels[1].response = { 7.0, 8.0, 9.0 };
    channels[1].responseStart = 11;
    channels[1].onset = 13;
    const auto trim = qz::trimToCommonOnset (channels.data(), channels.size(), 4);
    EXPECT_EQ (trim.commonOnset, 12u);
    EXPECT_EQ (trim.delays, (std::vector<std::uint64_t> { 0, 1 }));
    EXPECT_EQ (trim.irs[0], (std::vector<double> { 3.0, 4.0, 5.0, 0.0 }));
    EXPECT_EQ (trim.irs[1], (std::vector<double> { 8.0, 9.0, 0.0, 0.0 }));
}

namespace
{
// Six microphones of a real sweep, each later, quieter and noisier than the one before; the one
// at spoil (when below 6) clips.
std::vector<std::vector<double>> sixMics (const qz::Sweep& sweep, std::size_t spoil)
{
    std::mt19937_64 rng (17);
    std::normal_distribution<double> noise (0.0, 1e-4);
    std::vector<std::vector<double>> recordings (6, std::vector<double> (sweep.samples.size(), 0.0));
    for (std::size_t m = 0; m < recordings.size(); ++m)
    {
        // Latencies run from 90 to 205 samples and the unspoiled gains from 0.95 down to 0.35, so
        // the first microphone has the earliest onset.
        const std::size_t latency = 90 + 23 * m;
        const double gain = m == spoil ? 4.0 : 0.95 - 0.12 * static_cast<double> (m);
        for (std::size_t n = latency; n < recordings[m].size(); ++n)
            recordings[m][n] = std::clamp (gain * sweep.samples[n - latency], -1.0, 1.0);
        // Noise goes on after the clamp and over the full length, including the silence before the
        // sweep arrives. Clipped stretches therefore waver slightly around full scale instead of
        // sitting exactly on it.
        for (auto& v : recordings[m])
            v += noise (rng) * static_cast<double> (m + 1);
    }
    return recordings;
}

void expectSameBits (double a, double b, const std::string& what)
{
    // Comparing bit patterns is stricter than comparing values: 0.0 and -0.0 count as different,
    // while two NaNs with the same bits count as equal.
    EXPECT_EQ (std::bit_cast<std::uint64_t> (a), std::bit_cast<std::uint64_t> (b)) << what << ": " << a << " vs " << b;
}

void expectSameResult (const vesk::CaptureResult& a, const vesk::CaptureResult& b)
{
    EXPECT_EQ (a.ok, b.ok);
    // The sizes must be asserted before the loop, which indexes both lists with one counter. A
    // failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ (a.reports.size(), b.reports.size());
    for (std::size_t m = 0; m < a.reports.size(); ++m)
    {
        const auto& x = a.reports[m];
        const auto& y = b.reports[m];
        const auto mic = "mic" + std::to_string (m + 1);
        EXPECT_EQ (x.passed, y.passed) << mic;
        EXPECT_EQ (x.clipped, y.clipped) << mic;
        EXPECT_EQ (x.clipRun, y.clipRun) << mic;
        EXPECT_EQ (x.detected, y.detected) << mic;
        EXPECT_EQ (x.peakIndex, y.peakIndex) << mic;
        EXPECT_EQ (x.reason, y.reason) << mic;
        expectSameBits (x.peakDbfs, y.peakDbfs, mic + " peak");
        expectSameBits (x.detectionRatio, y.detectionRatio, mic + " detection ratio");
        expectSameBits (x.snrDb, y.snrDb, mic + " SNR");
    }
    EXPECT_EQ (a.delays, b.delays);
    EXPECT_EQ (a.latencies, b.latencies);
    EXPECT_EQ (a.commonOnset, b.commonOnset);
    expectSameBits (a.gain, b.gain, "gain");
    ASSERT_EQ (a.irs.size(), b.irs.size());
    for (std::size_t m = 0; m < a.irs.size(); ++m)
    {
        ASSERT_EQ (a.irs[m].size(), b.irs[m].size());
        // Differences are counted first, so a mismatch gives one message per microphone instead of
        // one for each of thousands of samples.
        std::size_t differing = 0;
        for (std::size_t j = 0; j < a.irs[m].size(); ++j)
            differing += std::bit_cast<std::uint64_t> (a.irs[m][j]) != std::bit_cast<std::uint64_t> (b.irs[m][j]) ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "mic" << m + 1;
    }
}
}

TEST (ExtractIrs, WorkerThreadsGiveTheBitsOfOneThread)
{
    const auto sweep = qz::makeSweep ({ 20.0, 20000.0, 1.0, 48000.0, 0.5, 0.05, 0.5 });
    // A clean capture, one with a clipped mic (every mic still gets its verdict), and one
    // recording of another length beside the others (its own transform of the inverse).
    auto mixedLengths = sixMics (sweep, 6);
    // Extraction is expected to accept unequal lengths; equal lengths are demanded by
    // recordingMismatch, which is not called here.
    mixedLengths[3].resize (mixedLengths[3].size() - 4000);
    const std::vector<std::vector<std::vector<double>>> captures { sixMics (sweep, 6), sixMics (sweep, 2), mixedLengths };
    for (std::size_t c = 0; c < captures.size(); ++c)
    {
        SCOPED_TRACE ("capture " + std::to_string (c));
        // The last argument limits the threads; the single-threaded result is the reference for
        // both comparisons below.
        const auto one = qz::detail::extractIrs (captures[c], sweep, 48000.0, 0.5, 1);
        EXPECT_EQ (one.ok, c != 1);
        expectSameResult (qz::extractIrs (captures[c], sweep, 48000.0, 0.5), one);
        // Fewer threads than jobs: the threads take turns.
        expectSameResult (qz::detail::extractIrs (captures[c], sweep, 48000.0, 0.5, 2), one);
    }
}

// The analysis deconvolves with real transforms in lists it reuses; the checks and the plain
// convolution of every recording with the inverse (complex transforms) are what it must give.
TEST (ExtractIrs, GivesTheVerdictsAndResponsesOfThePlainConvolution)
{
    const auto sweep = qz::makeSweep ({ 20.0, 20000.0, 1.0, 48000.0, 0.5, 0.05, 0.5 });
    const auto recordings = sixMics (sweep, 6);
    const auto result = qz::extractIrs (recordings, sweep, 48000.0, 0.5);
    ASSERT_TRUE (result.ok);
    // Index of zero latency in the full convolution: a recording without delay would have its
    // direct sound here, so latency is onset minus g.
    const auto g = static_cast<std::size_t> (sweep.sweepSamples - 1);
    for (std::size_t m = 0; m < recordings.size(); ++m)
    {
        const auto mic = "mic" + std::to_string (m + 1);
        const auto plain = qz::gateRecording (recordings[m], sweep, 3, 0.999, 1000.0);
        const auto& report = result.reports[m];
        EXPECT_EQ (report.passed, plain.passed) << mic;
        EXPECT_EQ (report.peakIndex, plain.peakIndex) << mic;
        EXPECT_EQ (report.clipRun, plain.clipRun) << mic;
        expectSameBits (report.peakDbfs, plain.peakDbfs, mic + " peak");
        expectSameBits (report.snrDb, plain.snrDb, mic + " SNR");
        // The tolerance is relative, so a ratio of 5000 may differ by 5e-6. Peak and SNR above get
        // no tolerance at all.
        EXPECT_NEAR (report.detectionRatio, plain.detectionRatio, 1e-9 * plain.detectionRatio) << mic;

        const auto h = korvell::convolution::convolve (recordings[m], sweep.inverse);
        const auto onset = korvell::blend::onsetIndex (h.data(), h.size(), g);
        EXPECT_EQ (result.latencies[m], onset - g) << mic;
        // The common onset plus a microphone's delay must lead back to the onset found in its own
        // response.
        EXPECT_EQ (result.commonOnset + result.delays[m], onset) << mic;
        double worst = 0.0;
        // Every microphone is read from the common onset, not its own, and the plain response is
        // multiplied by the shared gain before comparing.
        for (std::size_t j = 0; j < result.irs[m].size(); ++j)
            worst = std::max (worst, std::fabs (result.irs[m][j] - result.gain * h[result.commonOnset + j]));
        // Both transforms round differently at 2^17 points: some 10^-12 of the IRs' 0.98.
        EXPECT_LT (worst, 1e-11) << mic;
    }
}
