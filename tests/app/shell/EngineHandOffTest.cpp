/*
 * Drives the main component by hand where it meets the audio engine: the tests fill the fields the
 * audio thread would write, then call the hand-back or one tick of the upkeep and read the status,
 * the flags and the slots. The sweep is prepared in SetUp, because a hand-back judges its
 * recordings against it. The last test gives free pages of the library file back in steps.
 */
#include "tests/app/shell/MainFixture.h"

#include "app/shell/FreeSpace.h"

// The upkeep's hand-offs with the engine and the capture hand-back, without a device.
namespace
{
using Probe = CaptureComponentProbe;

class EngineHandOff : public MainComponent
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

    // Used as a recording, the sweep itself is a take that passes, so it can stand beside inputs
    // that fail.
    std::vector<float> sweepCopy() const
    {
        const auto& samples = Probe::run (*main).sweep.samples;
        return { samples.begin(), samples.end() };
    }

    void SetUp() override
    {
        MainComponent::SetUp();
        // A failed ASSERT in the base class ends only that function, so this one has to stop by
        // itself when there is no component.
        if (main == nullptr)
            return;
        auto& engine = Probe::engine (*main);
        engine.prepareSweep();
        // The run keeps its own copy of the sweep, so it can be taken only after the engine has
        // prepared one.
        Probe::run (*main).sweep = engine.sweep;
    }
};
}

// One failing input rejects the whole set and nothing is kept, but only the failing ones are
// listed. The mic number is the position among the recordings and the other the input, both from
// 1: the second recording, of input 2, reads "mic2 (in3)". Silence is reported at a floor of -120
// dBFS.
TEST_F (EngineHandOff, ARejectedSetListsExactlyTheFailingInputs)
{
    const auto sweep = sweepCopy();
    const std::vector<float> silence (sweep.size(), 0.0f);
    record ({ { 0, sweep }, { 2, silence }, { 3, silence } });
    Probe::handBack (*main);

    const auto lines = juce::StringArray::fromLines (Probe::status (*main));
    ASSERT_EQ (lines.size(), 3) << Probe::status (*main);
    EXPECT_EQ (lines[0], "REJECTED - whole set (retake is cheap):");
    EXPECT_TRUE (lines[1].startsWith ("  mic2 (in3): ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("  mic3 (in4): ")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("(peak -120.0 dBFS, snr 0)")) << lines[2];
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_EQ (Probe::kept (*main), nullptr);
}

TEST_F (EngineHandOff, RecordingsThatDoNotFitTheSweepAreRejectedUnanalysed)
{
    // Ten samples cannot hold the sweep, so the length alone rejects the take.
    record ({ { 0, std::vector<float> (10, 0.1f) } });
    Probe::handBack (*main);
    EXPECT_TRUE (Probe::status (*main).startsWith ("REJECTED - the audio device changed during the capture (mic"))
        << Probe::status (*main);
    EXPECT_TRUE (Probe::status (*main).endsWith ("). Nothing was saved - capture again."));
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_EQ (Probe::kept (*main), nullptr);
}

// The tick clears the flag as it reports, so one interruption is told once.
TEST_F (EngineHandOff, AnInterruptedSweepIsReportedByTheUpkeep)
{
    Probe::engine (*main).interrupted = true;
    Probe::tick (*main);
    EXPECT_FALSE (Probe::engine (*main).interrupted.load());
    EXPECT_EQ (Probe::status (*main), "Capture interrupted: the audio device stopped or restarted during the sweep. "
                                      "Nothing was saved - capture again.");
    EXPECT_TRUE (Probe::warning (*main));
}

TEST_F (EngineHandOff, TheLinkArmsTheLiveInputAndTheRecorderAndShowsTheCountTheAudioThreadPublished)
{
    auto& engine = Probe::engine (*main);
    auto& link = Probe::link (*main);
    engine.deviceRate = 48000.0;
    // A tick moves the wanted kind into the feed's slot and sets this back to 0, which stands for
    // nothing pending.
    link.pendingKind = 2;
    link.recorderWanted = true;
    // One second at the rate above, so 24000 recorded samples read as 0.5 s and 48000 fill the
    // buffer.
    link.recorderLengthWanted = 48000;
    Probe::tick (*main);
    EXPECT_EQ (engine.mixFeed.state.kind(), 2);
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_EQ (engine.recorder.state.kind(), 1);
    EXPECT_EQ (engine.recorder.buffer.size(), 48000u);
    EXPECT_FALSE (link.recorderWanted);

    // The count the audio thread publishes is what the readout shows.
    engine.recorder.recorded.store (24000);
    Probe::tick (*main);
    EXPECT_EQ (Probe::mixStatus (*main), "REC 0.5 s - press Rec again to save.");

    // A full buffer ends the recording.
    engine.recorder.recorded.store (48000);
    Probe::tick (*main);
    EXPECT_EQ (engine.recorder.state.kind(), 0);
    EXPECT_TRUE (Probe::mixStatus (*main).isEmpty());
}

// While the slot is held, the upkeep must not swap the buffer under the audio thread. It does not
// wait either: the buffer stays pending and each tick tries again, so the hand-over comes with the
// first tick after the release.
TEST_F (EngineHandOff, ALinkSlotTheAudioThreadHoldsIsLeftForTheNextTick)
{
    auto& engine = Probe::engine (*main);
    auto& link = Probe::link (*main);
    ASSERT_TRUE (engine.mixFeed.state.arm (1));
    ASSERT_TRUE (engine.mixFeed.state.acquire()); // as the audio thread does during a block
    link.pendingBuffer = { 0.5f, 0.25f };
    link.bufferPending = true;
    Probe::tick (*main);
    EXPECT_TRUE (link.bufferPending);

    engine.mixFeed.state.release (vesk::AudioEngine::SlotState::Keep::no);
    Probe::tick (*main);
    EXPECT_FALSE (link.bufferPending);
    EXPECT_EQ (engine.mixFeed.length, 2);
    EXPECT_EQ (engine.mixFeed.buffer[1], 0.25f);
}

TEST_F (EngineHandOff, GivingBackFreeSpaceStopsWhenTheFileHasNoFreePage)
{
    auto& library = Probe::library (*main);
    // A step of no pages is refused as invalid instead of counting as done.
    const auto refused = vesk::freespace::giveBack (library, 0);
    ASSERT_FALSE (refused.ok());
    EXPECT_EQ (refused.failure().kind, vesk::library::FailureKind::invalid);

    // A fresh library has no free page: the upkeep's first step finds that and stops stepping.
    EXPECT_TRUE (Probe::mayGiveBack (*main));
    Probe::tick (*main);
    EXPECT_FALSE (Probe::mayGiveBack (*main));

    // Pages freed by a deletion are given back in steps.
    library.db.exec ("CREATE TABLE scratch (b BLOB); INSERT INTO scratch VALUES (zeroblob(1000000)); DROP TABLE scratch;");
    // True means that free pages are left and another step is worthwhile; with about 60 free, one
    // step of 16 leaves more than 40.
    const auto step = vesk::freespace::giveBack (library, vesk::freespace::kPagesPerStep);
    ASSERT_TRUE (step.ok()) << step.failure().message;
    EXPECT_TRUE (step.value()); // about 60 pages were freed: 16 at a time leaves some
}
