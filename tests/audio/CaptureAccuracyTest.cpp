#include "audio/CaptureAnalysis.h"
#include "audio/Sweep.h"
#include "kit/blend/Mixer.h"
#include "kit/convolution/Convolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <vector>

// A cabinet measured the way a user measures one: the capture sweep played through a known IR,
// recorded with noise at -90 dBFS by two microphones, checked and deconvolved; the IR that comes
// out is compared with the one that went in.
namespace
{
struct Capture
{
    double rate;
    double sweepSeconds;
    double tailSeconds;
};

void PrintTo (const Capture& c, std::ostream* out)
{
    *out << c.rate << " Hz, " << c.sweepSeconds << " s sweep";
}

// The engine's sweep tail for a sweep of that length.
const Capture kCaptures[] = { { 48000.0, 5.0, 1.0 }, { 96000.0, 5.0, 1.0 }, { 48000.0, 20.0, 2.7 },
                              { 96000.0, 20.0, 2.7 } };

// The first microphone's latency, the second's extra distance, and its level against the first.
constexpr std::size_t kLatency = 123;
constexpr std::size_t kSecondMicLater = 37;
constexpr double kSecondMicGain = 0.5;
constexpr double kNoiseDbfs = -90.0;

// Direct sound, three reflections and a decaying diffuse tail, band-limited like a guitar cabinet
// (70 Hz to 6 kHz, 48 dB per octave), 200 ms long.
std::vector<double> cabinetIr (double rate)
{
    std::vector<double> ir (static_cast<std::size_t> (0.2 * rate), 0.0);
    std::mt19937_64 rng (7);
    std::normal_distribution<double> g;
    ir[0] = 1.0;
    ir[static_cast<std::size_t> (0.0013 * rate)] += -0.45;
    ir[static_cast<std::size_t> (0.0029 * rate)] += 0.3;
    ir[static_cast<std::size_t> (0.0047 * rate)] += -0.2;
    for (std::size_t i = static_cast<std::size_t> (0.0005 * rate); i < ir.size(); ++i)
        ir[i] += 0.08 * g (rng) * std::exp (-(static_cast<double> (i) / rate) / 0.012);
    std::vector<float> banded (ir.begin(), ir.end());
    korvell::blend::filter (banded, korvell::blend::Pass::high, 48, rate, 70.0);
    korvell::blend::filter (banded, korvell::blend::Pass::low, 48, rate, 6000.0);
    return std::vector<double> (banded.begin(), banded.end());
}

std::size_t peakIndex (const std::vector<double>& x)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (std::fabs (x[i]) > std::fabs (x[best]))
            best = i;
    return best;
}

// Where the known IR's rise to its peak begins: the run of samples of at least 1% of the peak.
std::size_t riseStart (const std::vector<double>& ir)
{
    const std::size_t peak = peakIndex (ir);
    const double limit = 0.01 * std::fabs (ir[peak]);
    std::size_t s = peak;
    while (s > 0 && std::fabs (ir[s - 1]) >= limit)
        --s;
    // The sample before the run must sit below the threshold by far more than the measurement's
    // error (about -95 dB re peak), or the noise could move the onset.
    EXPECT_TRUE (s == 0 || std::fabs (ir[s - 1]) < limit - 1e-3 * std::fabs (ir[peak]));
    return s;
}

class CaptureAccuracy : public ::testing::TestWithParam<Capture>
{
};
}

TEST_P (CaptureAccuracy, RecoversTheCabinetWithinMinus80DecibelsAndTheDelayToTheSample)
{
    const auto capture = GetParam();
    const auto sweep = qz::makeSweep ({ 20.0, 20000.0, capture.sweepSeconds, capture.rate, 0.5, 0.05,
                                        capture.tailSeconds });
    auto ir = cabinetIr (capture.rate);

    // The cabinet's output, scaled so the louder microphone peaks at -6 dBFS.
    const auto wet = korvell::convolution::convolve (sweep.samples, ir);
    double wetPeak = 0.0;
    for (std::size_t i = 0; i < sweep.samples.size(); ++i)
        wetPeak = std::max (wetPeak, std::fabs (wet[i]));
    for (auto& v : ir)
        v *= 0.5 / wetPeak;

    std::mt19937_64 rng (11);
    std::normal_distribution<double> noise (0.0, std::pow (10.0, kNoiseDbfs / 20.0));
    std::vector<std::vector<double>> recordings (2, std::vector<double> (sweep.samples.size(), 0.0));
    for (std::size_t n = 0; n < sweep.samples.size(); ++n)
    {
        if (n >= kLatency)
            recordings[0][n] = wet[n - kLatency] * 0.5 / wetPeak;
        if (n >= kLatency + kSecondMicLater)
            recordings[1][n] = kSecondMicGain * wet[n - kLatency - kSecondMicLater] * 0.5 / wetPeak;
        recordings[0][n] += noise (rng);
        recordings[1][n] += noise (rng);
    }

    ASSERT_EQ (qz::recordingMismatch (sweep, recordings, capture.rate), "");
    const auto result = qz::extractIrs (recordings, sweep, capture.rate, 0.5);
    ASSERT_TRUE (result.ok) << result.reports[0].reason << " / " << result.reports[1].reason;
    for (std::size_t m = 0; m < 2; ++m)
    {
        const auto& report = result.reports[m];
        EXPECT_FALSE (report.clipped);
        EXPECT_TRUE (report.detected);
        EXPECT_NEAR (report.peakDbfs, 20.0 * std::log10 (m == 0 ? 0.5 : 0.5 * kSecondMicGain), 0.01);
        EXPECT_GT (report.snrDb, 60.0);
    }

    // Delays to the sample: the onset lies 8 samples before the rise of the direct sound.
    const std::size_t onsetInIr = riseStart (ir) - 8;
    EXPECT_EQ (result.latencies[0], kLatency + onsetInIr);
    EXPECT_EQ (result.latencies[1], kLatency + kSecondMicLater + onsetInIr);
    EXPECT_EQ (result.delays, (std::vector<std::uint64_t> { 0, kSecondMicLater }));
    EXPECT_EQ (result.commonOnset, static_cast<std::uint64_t> (sweep.sweepSamples - 1) + kLatency + onsetInIr);

    // The IRs against the known one, placed where they should be, at one common scale.
    std::vector<std::vector<double>> expected (2, std::vector<double> (result.irs[0].size(), 0.0));
    for (std::size_t j = 0; j < expected[0].size(); ++j)
    {
        const std::size_t k = j + onsetInIr;
        if (k < ir.size())
            expected[0][j] = ir[k];
        if (j >= kSecondMicLater && k - kSecondMicLater < ir.size())
            expected[1][j] = kSecondMicGain * ir[k - kSecondMicLater];
    }
    double dot = 0.0;
    double energy = 0.0;
    for (std::size_t m = 0; m < 2; ++m)
        for (std::size_t j = 0; j < expected[m].size(); ++j)
        {
            dot += result.irs[m][j] * expected[m][j];
            energy += expected[m][j] * expected[m][j];
        }
    const double scale = dot / energy;
    double worst = 0.0;
    double peak = 0.0;
    for (std::size_t m = 0; m < 2; ++m)
        for (std::size_t j = 0; j < expected[m].size(); ++j)
        {
            worst = std::max (worst, std::fabs (result.irs[m][j] - scale * expected[m][j]));
            peak = std::max (peak, std::fabs (result.irs[m][j]));
        }
    EXPECT_NEAR (peak, 0.98, 1e-12);
    const double errorDb = 20.0 * std::log10 (worst / peak);
    std::printf ("%.0f Hz, %.0f s sweep: largest IR error %.1f dB re peak\n", capture.rate, capture.sweepSeconds, errorDb);
    RecordProperty ("errorDbRePeak", std::to_string (errorDb));
    EXPECT_LE (errorDb, -80.0);
}

INSTANTIATE_TEST_SUITE_P (Captures, CaptureAccuracy, ::testing::ValuesIn (kCaptures),
                          [] (const ::testing::TestParamInfo<Capture>& info) {
                              return std::to_string (static_cast<int> (info.param.rate / 1000)) + "kHz_"
                                     + std::to_string (static_cast<int> (info.param.sweepSeconds)) + "s";
                          });
