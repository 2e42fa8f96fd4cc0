#pragma once

#include "persist/Records.h"

#include <cstdint>
#include <optional>
#include <span>

// The three steps every writer of a brand-new take shares: its number, its rig and its mix "Main".
// Each runs inside the caller's "BEGIN IMMEDIATE" transaction, begins and commits nothing, and
// throws on any problem, so the caller's transaction rolls the whole take back.
namespace vesk::library
{
class Library;

// The take just written; the callers select it in the take list by its id.
struct NewTake
{
    Id<TakeTag> id;
    std::int32_t number = 0;

    bool operator== (const NewTake&) const = default;
};

// The session's next take number. The schema never lowers last_take_number, so a number is never
// given twice, not even after its take was deleted. Refuses a missing session (gone) and a session
// that has used 2147483647 (rule).
std::int32_t nextTakeNumber (Library& library, Id<SessionTag> session);

// The rig_id of a new take: none when no rig is given; the session's own rig row when it says the
// same in every field; otherwise a new rig row of the session. The session's rig_id is untouched.
std::optional<Id<RigTag>> rigForNewTake (Library& library, Id<SessionTag> session, const std::optional<Rig>& rig);

// The take's mix "Main": one default strip per channel, in the order given, and a default master.
void insertMainMix (Library& library, Id<TakeTag> take, std::span<const Id<ChannelTag>> channels);
}
