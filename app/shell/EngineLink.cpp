/*
 * Passes buffers and start requests to the audio thread through two slots, and reads back how far
 * a recording has come. A slot's plain fields are touched only after takeBack returns zero or
 * more; arm then hands the slot over. Requests wait in the pending fields, so service must be
 * called repeatedly until they clear.
 */
#include "app/shell/EngineLink.h"

#include <algorithm>

namespace vesk
{
void EngineLink::reset()
{
    bufferPending = false;
    pendingBuffer = {};
    pendingKind = 0;
    if (mixFeed->state.takeBack() >= 0)
    {
        mixFeed->length = 0;
        mixFeed->buffer.assign (static_cast<std::size_t> (AudioEngine::kMixFeedCapacity), 0.0f);
    }
}

void EngineLink::service()
{
    auto& feed = *mixFeed;
    if (bufferPending)
    {
        // The buffer stays pending, and the recorder step below is skipped for this tick too.
        if (feed.state.takeBack() < 0)
            return;
        // Samples beyond the feed's size are cut off.
        const auto count = std::min (pendingBuffer.size(), feed.buffer.size());
        std::copy_n (pendingBuffer.begin(), count, feed.buffer.begin());
        feed.length = static_cast<std::int32_t> (count);
        feed.position = 0;
        // The kind is left pending, so this tick fills the slot and a later one arms it.
        bufferPending = false;
        pendingBuffer = {};
    }
    else if (pendingKind != 0)
    {
        const bool held = feed.state.takeBack() < 0;
        // A negative kind is cleared after one take-back attempt whatever it returned; a positive
        // one stays until arm succeeds.
        if (pendingKind < 0)
            pendingKind = 0;
        else if (! held && feed.state.arm (pendingKind))
            pendingKind = 0;
    }

    if (recorderWanted && ! recordingMustEnd)
    {
        // A buffer never holds more samples than a 32-bit position can count.
        const auto wanted = std::min<std::size_t> (recorderLengthWanted, 2147483647u);
        // An unchanged length skips the reallocation and reuses the buffer.
        if (recorder->buffer.size() != wanted)
        {
            if (recorder->state.takeBack() < 0)
                return;
            recorder->recorded.store (0);
            recorder->writePosition = 0;
            recorder->buffer.assign (wanted, 0.0f);
        }
        if (recorder->state.takeBack() < 0)
            return;
        recorder->recorded.store (0);
        recorder->writePosition = 0;
        recorder->state.arm (1);
        recorderWanted = false;
    }
}

void EngineLink::stopMix()
{
    bufferPending = false;
    pendingBuffer = {};
    pendingKind = 0;
    mixFeed->state.stop();
}

void EngineLink::endRecording()
{
    recordingMustEnd = false;
    recorderWanted = false;
    recorder->state.stop();
}

EngineLink::Recording EngineLink::recording() const
{
    if ((recorder->state.word() & 0x7fffffffu) == 0)
        return Recording::none;
    // A pending kind outranks the one playing: with 1 pending over a live feed, the recording must
    // already end.
    const bool livePlays = pendingKind == 2 || (pendingKind == 0 && mixFeed->state.kind() == 2);
    // The audio thread publishes the count; the buffer's size is the message thread's own.
    return livePlays && static_cast<std::size_t> (recorded()) < recorder->buffer.size() ? Recording::goesOn
                                                                                          : Recording::mustEnd;
}

std::int32_t EngineLink::recorded() const
{
    return recorder->recorded.load();
}
}
