#pragma once

#include "kit/blend/BlendParams.h"
#include "persist/MixSave.h"
#include "persist/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads of a take's stored audio and mixes for the exports. Every function here runs inside
// Library::guard on the owner thread and throws on failure.
namespace vesk::library
{
class Library;

// One role of a take's stored audio: one rate for the take, one sample list per channel in
// ordinal order (empty for a channel that holds no audio of that role).
struct TakeAudio
{
    std::int32_t sampleRate = 0;
    std::vector<std::vector<float>> channels;
};

// One saved mix of a take.
struct Mix
{
    Id<MixTag> id;
    std::string name;
    bool fromPack = false;
    korvell::blend::MasterParams master; // the mixer's defaults when the mix has no master row
    std::vector<StripEntry> strips;
};

// role is an audio_role code, "raw" or "ir". A missing take is refused (gone); stored samples
// that disagree with their row (length, format, rates that differ within the take) as damaged.
TakeAudio loadTakeAudio (Library& library, Id<TakeTag> take, std::string_view role);

// The take's mixes in id order with their strips and masters. A missing take is refused (gone).
std::vector<Mix> readMixes (Library& library, Id<TakeTag> take);
}
