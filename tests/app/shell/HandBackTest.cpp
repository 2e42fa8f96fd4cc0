/*
 * Feeds synthetic recordings, built from the engine's own sweep, to the judging function and
 * checks the kind and exact wording of each verdict. The fixture prepares the sweep first, since
 * both the recordings and the reference they are judged against come from it. The summary test
 * needs no engine: it fills in a capture result by hand and checks the text made from it.
 */
#include "app/shell/HandBack.h"
#include "audio/AudioEngine.h"

#include <gtest/gtest.h>

// The capture hand-back's verdicts on recordings as the audio thread leaves them, and their words.
namespace
{
using vesk::handback::Verdict;

class HandBack : public ::testing::Test
{
protected:
    void SetUp() override { engine.prepareSweep(); }

    // Widened to double, the form judge takes; played back unchanged, it stands for a perfect
    // capture with no delay.
    std::vector<double> sweep() const { return { engine.sweep.samples.begin(), engine.sweep.samples.end() }; }

    Verdict judge (const std::vector<std::vector<double>>& recordings, const std::vector<int>& inputs) const
    {
        return vesk::handback::judge (recordings, inputs, engine.sweep, engine.deviceRate);
    }

    vesk::AudioEngine engine;
};

qz::GateReport passed (double peakDbfs, double snrDb)
{
    qz::GateReport report;
    report.peakDbfs = peakDbfs;
    report.snrDb = snrDb;
    return report;
}
}

TEST_F (HandBack, ACleanSetPassesWithItsSummary)
{
    // Inputs count from zero but are worded from one, so input 2 reads "in3".
    const auto verdict = judge ({ sweep() }, { 2 });
    ASSERT_EQ (verdict.kind, Verdict::Kind::passed) << verdict.text;
    ASSERT_EQ (verdict.result.irs.size(), 1u);
    EXPECT_TRUE (verdict.text.startsWith ("in3 peak ")) << verdict.text;
    EXPECT_TRUE (verdict.text.endsWith (" dB, dly +0")) << verdict.text;
    EXPECT_FALSE (verdict.text.contains ("\n")) << verdict.text;
}

TEST_F (HandBack, ARejectedSetListsExactlyTheFailingInputs)
{
    // As long as the sweep, so the silence is analysed and fails on its level, not as a mismatch.
    const std::vector<double> silence (sweep().size(), 0.0);
    // The mic number follows the position in the set and the in number the input: the second
    // recording, on input 2, is "mic2 (in3)". The first one passes and gets no line.
    const auto verdict = judge ({ sweep(), silence, silence }, { 0, 2, 3 });
    ASSERT_EQ (verdict.kind, Verdict::Kind::rejected);

    const auto lines = juce::StringArray::fromLines (verdict.text);
    ASSERT_EQ (lines.size(), 3) << verdict.text;
    EXPECT_EQ (lines[0], "REJECTED - whole set (retake is cheap):");
    EXPECT_TRUE (lines[1].startsWith ("  mic2 (in3): ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("  mic3 (in4): ")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("(peak -120.0 dBFS, snr 0)")) << lines[2];
}

TEST_F (HandBack, RecordingsThatDoNotFitTheSweepAreRejectedUnanalysed)
{
    // Ten samples cannot match the sweep's length; the empty reports below show that no analysis
    // ran.
    const auto verdict = judge ({ std::vector<double> (10, 0.1) }, { 0 });
    EXPECT_EQ (verdict.kind, Verdict::Kind::mismatch);
    EXPECT_TRUE (verdict.text.startsWith ("REJECTED - the audio device changed during the capture (mic")) << verdict.text;
    EXPECT_TRUE (verdict.text.endsWith ("). Nothing was saved - capture again."));
    EXPECT_TRUE (verdict.result.reports.empty());
}

TEST (HandBackSummary, OneLinePerInputItsArrivalAndANoisyLineBelow45Db)
{
    struct Case
    {
        double quieterSnrDb;
        const char* expected;
    };
    // The limit itself is not noisy: 44.9 adds the warning, 45.0 does not.
    const Case cases[] = {
        { 44.9, "in1 peak -12.0 dB, SNR 60.0 dB, dly +0\nin3 peak -6.5 dB, SNR 44.9 dB, dly +7\n"
                "NOISY (SNR 44.9 dB) - capture louder for a cleaner IR tail." },
        { 45.0, "in1 peak -12.0 dB, SNR 60.0 dB, dly +0\nin3 peak -6.5 dB, SNR 45.0 dB, dly +7" },
    };
    for (const auto& c : cases)
    {
        vesk::CaptureResult result;
        result.ok = true;
        result.reports = { passed (-12.0, 60.0), passed (-6.5, c.quieterSnrDb) };
        // The onsets disagree with the arrivals: the second response rises early and peaks 7
        // samples after the first. The line tells the arrival the exported files show.
        result.delays = { 3, 0 };
        result.irs = { std::vector<double> (64, 0.0), std::vector<double> (64, 0.0) };
        result.irs[0][20] = 0.9;
        result.irs[1][10] = 0.2;
        // Negative, so the peak must be found by magnitude: 27 - 20 gives +7, while the largest
        // signed value, at 10, would give -10 and the delays -3.
        result.irs[1][27] = -0.95;
        EXPECT_EQ (vesk::handback::summary (result, { 0, 2 }), c.expected) << c.quieterSnrDb;
    }
}
