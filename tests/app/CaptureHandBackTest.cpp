/*
 * Checks the status text, the warning and the kept capture after recordings are handed back. Two
 * tests fill the engine's buffers with record() and then call handBack() to have them judged; the
 * third sets the engine's interrupted flag and lets one tick report it. The set-up has to give the
 * run its sweep first, since sweepCopy() reads it from there.
 */
#include "tests/app/MainFixture.h"

// The capture hand-back's verdicts on recordings made here, without a device.
namespace
{
using Probe = CaptureComponentProbe;

class HandBack : public MainComponent
{
protected:
    // The engine's recordings as the audio thread leaves them: one buffer per input.
    void record (const std::vector<std::pair<int, std::vector<float>>>& inputs)
    {
        auto& engine = Probe::engine (*main);
        engine.recordCount = static_cast<std::int32_t> (inputs.size());
        for (std::size_t k = 0; k < inputs.size(); ++k)
        {
            engine.recordInputs[k] = inputs[k].first;
            engine.recordBuffers[k] = inputs[k].second;
        }
    }

    std::vector<float> sweepCopy() const
    {
        const auto& samples = Probe::run (*main).sweep.samples;
        return { samples.begin(), samples.end() };
    }

    void SetUp() override
    {
        MainComponent::SetUp();
        if (main == nullptr)
            return;
        auto& engine = Probe::engine (*main);
        engine.prepareSweep();
        Probe::run (*main).sweep = engine.sweep;
    }
};
}

TEST_F (HandBack, ARejectedSetListsExactlyTheFailingInputs)
{
    // An exact copy of the sweep is the input that passes. The silent ones have the same length,
    // so they are rejected for their content and not for their size.
    const auto sweep = sweepCopy();
    const std::vector<float> silence (sweep.size(), 0.0f);
    record ({ { 0, sweep }, { 2, silence }, { 3, silence } });
    Probe::handBack (*main);

    const auto lines = juce::StringArray::fromLines (Probe::status (*main));
    ASSERT_EQ (lines.size(), 3) << Probe::status (*main);
    EXPECT_EQ (lines[0], "REJECTED - whole set (retake is cheap):");
    // Mic numbers count the recordings and in numbers the device's inputs, both from 1: input 2 is
    // the second recording, hence mic2 (in3).
    EXPECT_TRUE (lines[1].startsWith ("  mic2 (in3): ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("  mic3 (in4): ")) << lines[2];
    // Zero samples have no finite level in decibels, so the peak reads as the floor of -120.
    EXPECT_TRUE (lines[2].endsWith ("(peak -120.0 dBFS, snr 0)")) << lines[2];
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_EQ (Probe::kept (*main), nullptr);
}

TEST_F (HandBack, RecordingsThatDoNotFitTheSweepAreRejectedUnanalysed)
{
    record ({ { 0, std::vector<float> (10, 0.1f) } });
    Probe::handBack (*main);
    EXPECT_TRUE (Probe::status (*main).startsWith ("REJECTED - the audio device changed during the capture (mic"))
        << Probe::status (*main);
    EXPECT_TRUE (Probe::status (*main).endsWith ("). Nothing was saved - capture again."));
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_EQ (Probe::kept (*main), nullptr);
}

TEST_F (HandBack, AnInterruptedSweepIsReportedByTheUpkeep)
{
    Probe::engine (*main).interrupted = true;
    Probe::tick (*main);
    // The tick clears the flag as it reports it, so the next tick does not find it still set.
    EXPECT_FALSE (Probe::engine (*main).interrupted.load());
    EXPECT_EQ (Probe::status (*main), "Capture interrupted: the audio device stopped or restarted during the sweep. "
                                      "Nothing was saved - capture again.");
    EXPECT_TRUE (Probe::warning (*main));
}
