#pragma once

#include "model/PackModel.h"
#include "persist/Id.h"
#include "persist/PackSeal.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <string_view>

// Bringing a verified pack into the library as a session of its own, and reading such a session
// back as the pack it came from. Message thread, through Library::guard.
namespace vesk::library
{
class Library;

inline constexpr std::string_view kOpenPackAction = "The pack was not opened";
inline constexpr std::string_view kPackReportAction = "The pack's report could not be made";

// What an import answers: the session that holds the pack, and whether it was there before.
struct ImportedPack
{
    Id<SessionTag> sessionId;
    bool openedBefore = false;
};

// One write transaction, whole or not at all. A pack whose seal the library knows imports nothing:
// its session is taken back from Deleted sessions when it lies there. Throws refusals and the store
// kit's errors; call it through the guard.
ImportedPack importPack (Library& library, const PackModel& contents, const pack::Seal& seal, std::string_view fileName);

// A pack rig as a library rig: the cab, speaker and amp names matched to the catalogues or added,
// with the pack's spellings kept for the session. Throws.
Rig packGearIds (Library& library, Id<SessionTag> session, const PackRig& rig);
std::int64_t matchCabModel (Library& library, Id<SessionTag> session, std::string_view name);
std::int64_t matchSpeakerModel (Library& library, Id<SessionTag> session, std::string_view name);
std::int64_t matchAmpModel (Library& library, Id<SessionTag> session, std::string_view name);

// The session opened from a pack read back as that pack: its card with the session's present unit,
// its captured takes with every channel and the mixes that came with the pack. Read only.
Result<PackModel> packReportSource (Library& library, Id<SessionTag> session);
}
