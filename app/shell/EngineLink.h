#pragma once

#include "audio/AudioEngine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk
{
// The message-thread side of the engine's hand-off slots, serviced by the 20 Hz upkeep. It never
// waits for the audio thread: work on a slot the audio thread holds stays pending for the next
// tick. Message thread.
struct EngineLink
{
    AudioEngine::BufferSlot* mixFeed = nullptr;
    AudioEngine::RecordSlot* recorder = nullptr;
    std::vector<float> pendingBuffer;
    bool bufferPending = false;
    int pendingKind = 0; // 1 play a clip, 2 play the live input, 0 or less stop
    bool recorderWanted = false;
    bool recordingMustEnd = false;
    std::size_t recorderLengthWanted = 0;

    // Where a dry recording stands.
    enum class Recording
    {
        none,    // the recorder is not armed
        goesOn,  // the live input plays and the buffer has room
        mustEnd, // the live input stopped or the buffer is full
    };

    // Nothing pending; the mix feed's buffer is sized to its capacity once here (unless the audio
    // thread holds the slot), so that later ticks only copy into it.
    void reset();
    // One tick: a pending buffer goes into the mix feed, else a pending kind is armed; then a
    // wanted recorder is sized and armed.
    void service();
    // Drops what would play next and stops the mix feed.
    void stopMix();
    // Ends the dry recording: nothing more is wanted and the recorder stops.
    void endRecording();

    Recording recording() const;
    // The samples the recorder holds, as the audio thread published them.
    std::int32_t recorded() const;
};
}
