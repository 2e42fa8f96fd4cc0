#pragma once

#include "persist/NewTake.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Captured takes: one sweep through the microphones, written as a take with its sweep, its
// channels, their measurements, recordings and IRs, and its mix "Main".
namespace vesk::library
{
class Library;

inline constexpr std::string_view kSaveTakeAction = "The take was not saved";
inline constexpr std::string_view kReplaceTakeAction = "The take was not replaced";

// One microphone of a capture. The samples are borrowed from the kept capture, which outlives the write.
struct CapturedChannel
{
    std::string slot;       // mic_slot code
    std::int32_t input = 0; // from 1
    ChannelPlacement placement;
    Measurement measurement;
    std::span<const float> raw;
    std::span<const float> ir;
};

// A capture as handed to the library.
struct CapturedTake
{
    std::int64_t capturedAt = 0; // Unix milliseconds: when the capture started
    std::string appVersion;
    std::string interfaceName; // taken when the capture started, so a gone device never loses a take
    std::optional<std::string> name; // a capture has none
    std::optional<Rig> rig;
    TakeSweep sweep;
    std::int32_t sampleRate = 0;
    std::vector<CapturedChannel> channels;
};

// Refuses (invalid) a take without channels or with two channels in one slot.
void checkTakeChannels (const CapturedTake& row);

// The take's sweep and channels (ordinal from 1) with their measurements and audio; returns the
// channel ids in channel order. Runs inside the caller's transaction.
std::vector<Id<ChannelTag>> insertTakeRows (Library& library, Id<TakeTag> take, const CapturedTake& row);

// Writes a new take of the session with its next number and its mix "Main". One transaction,
// through the guard.
Result<NewTake> insertCapturedTake (Library& library, const CapturedTake& row, Id<SessionTag> session);

// Replaces a captured take's sweep, channels and audio with a new capture of as many microphones;
// the take keeps its id, number and name, and every mix its strip settings per channel ordinal.
// One transaction, through the guard.
Result<NewTake> recaptureTake (Library& library, const CapturedTake& row, Id<TakeTag> take);
}
