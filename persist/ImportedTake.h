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

// IR mixes: takes of source "file_import" that hold impulse responses read from audio files made
// elsewhere, at most eight, all at one sample rate.
namespace vesk::library
{
class Library;

// The most IRs an imported take holds; the schema holds the same rule for every take.
inline constexpr std::int64_t kMostImportedIrs = 8;

inline constexpr std::string_view kAddIrsAction = "The IRs were not added";
inline constexpr std::string_view kImportIrsAction = "The IRs were not imported";

// One IR on its way into the library. Only the placement's microphone model may be stated: an
// imported channel has no slot, place or input. The samples belong to the caller for the call.
struct ImportedIr
{
    std::string fileName; // with its extension; kept as the channel's source file name
    ChannelPlacement placement;
    std::span<const float> samples;
};

// A new IR mix as handed to the library.
struct ImportedTake
{
    std::int64_t capturedAt = 0; // Unix milliseconds: the time of the import
    std::string appVersion;
    std::optional<std::string> name; // blank or absent: an unnamed take
    std::optional<Rig> rig;          // the importer passes none: files made elsewhere have no rig here
    std::int32_t sampleRate = 0;
    std::vector<ImportedIr> irs;
};

// Refuses (invalid) when a take holding `held` IRs would hold more than eight after `adding`.
void checkIrCount (std::int64_t held, std::int64_t adding);

// Adds the IRs to an IR mix after its last ordinal, each with a default strip in every mix of the
// take; returns the new channel ids in the order of the IRs. One transaction, through the guard.
Result<std::vector<Id<ChannelTag>>> addIrsToTake (Library& library, const std::vector<ImportedIr>& irs,
                                                  Id<TakeTag> take, std::int32_t sampleRate);

// Writes a new IR mix with the session's next number, its IRs (none for an empty IR mix) and its
// mix "Main". One transaction, through the guard.
Result<NewTake> insertImportedTake (Library& library, const ImportedTake& imported, Id<SessionTag> session);
}
