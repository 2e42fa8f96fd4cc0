#include "app/shell/EngineLink.h"

#include <gtest/gtest.h>

// The upkeep's side of the engine's hand-off slots, on an engine without a device.
namespace
{
class EngineLinkTest : public ::testing::Test
{
protected:
    vesk::AudioEngine engine;
    vesk::EngineLink link { &engine.mixFeed, &engine.recorder };
};
}

TEST_F (EngineLinkTest, ArmsTheLiveInputAndTheRecorderAndFollowsTheCountTheAudioThreadPublished)
{
    link.reset();
    EXPECT_EQ (engine.mixFeed.buffer.size(), static_cast<std::size_t> (vesk::AudioEngine::kMixFeedCapacity));
    EXPECT_EQ (link.recording(), vesk::EngineLink::Recording::none);

    link.pendingKind = 2;
    link.recorderWanted = true;
    link.recorderLengthWanted = 48000;
    link.service();
    EXPECT_EQ (engine.mixFeed.state.kind(), 2);
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_EQ (engine.recorder.state.kind(), 1);
    EXPECT_EQ (engine.recorder.buffer.size(), 48000u);
    EXPECT_FALSE (link.recorderWanted);

    // The count the audio thread publishes is what the readout shows.
    engine.recorder.recorded.store (24000);
    EXPECT_EQ (link.recording(), vesk::EngineLink::Recording::goesOn);
    EXPECT_EQ (link.recorded(), 24000);

    // A full buffer ends the recording, and so does the live input stopping.
    engine.recorder.recorded.store (48000);
    EXPECT_EQ (link.recording(), vesk::EngineLink::Recording::mustEnd);
    engine.recorder.recorded.store (100);
    link.stopMix();
    EXPECT_EQ (engine.mixFeed.state.kind(), 0);
    EXPECT_EQ (link.recording(), vesk::EngineLink::Recording::mustEnd);

    link.recordingMustEnd = true;
    link.endRecording();
    EXPECT_EQ (engine.recorder.state.kind(), 0);
    EXPECT_FALSE (link.recordingMustEnd);
    EXPECT_EQ (link.recording(), vesk::EngineLink::Recording::none);
}

TEST_F (EngineLinkTest, ASlotTheAudioThreadHoldsIsLeftForTheNextTick)
{
    link.reset();
    ASSERT_TRUE (engine.mixFeed.state.arm (1));
    ASSERT_TRUE (engine.mixFeed.state.acquire()); // as the audio thread does during a block
    link.pendingBuffer = { 0.5f, 0.25f };
    link.bufferPending = true;
    link.service();
    EXPECT_TRUE (link.bufferPending);

    engine.mixFeed.state.release (vesk::AudioEngine::SlotState::Keep::no);
    link.service();
    EXPECT_FALSE (link.bufferPending);
    EXPECT_EQ (engine.mixFeed.length, 2);
    EXPECT_EQ (engine.mixFeed.buffer[1], 0.25f);

    // A kind waits too; a stop clears whatever the slot held.
    ASSERT_TRUE (engine.mixFeed.state.arm (1));
    ASSERT_TRUE (engine.mixFeed.state.acquire());
    link.pendingKind = 2;
    link.service();
    EXPECT_EQ (link.pendingKind, 2);
    engine.mixFeed.state.release (vesk::AudioEngine::SlotState::Keep::no);
    link.service();
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_EQ (engine.mixFeed.state.kind(), 2);
    link.pendingKind = -1;
    link.service();
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_EQ (engine.mixFeed.state.kind(), 0);
}
