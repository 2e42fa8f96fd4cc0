#pragma once

#include "persist/Records.h"
#include "persist/RigField.h"

#include <optional>
#include <utility>
#include <vector>

namespace vesk::library
{
class Library;

// Every function here runs inside Library::guard on the owner thread and reports a failure only
// by throwing (a Refusal, or the store kit's exception).

// The session's current rig id; none when it has no rig. A missing session is refused (gone).
std::optional<Id<RigTag>> sessionRigId (Library& library, Id<SessionTag> session);

// One rig row as a record; none when there is no such row.
std::optional<Rig> readRig (Library& library, Id<RigTag> rig);

// The session's current rig with its id; none when the session has no rig.
std::optional<std::pair<Id<RigTag>, Rig>> sessionRig (Library& library, Id<SessionTag> session);

// A missing take is refused (gone).
TakeHead readTakeHead (Library& library, Id<TakeTag> take);

// Points a captured take at another, complete rig of its session that agrees with every field
// the take's own rig states; the former rig goes when nothing uses it any more. One transaction.
void setTakeRig (Library& library, Id<TakeTag> take, Id<RigTag> rig);

// The fields that `stated` states and `other` leaves unstated or states otherwise, by code.
std::vector<RigField> rigDifferences (const Rig& stated, const Rig& other);

// Deletes the rig row when it is the session's and neither a take of the session nor the session
// itself points at it; otherwise (or with no rig) does nothing.
void deleteRigIfUnused (Library& library, Id<SessionTag> session, std::optional<Id<RigTag>> rig);

// The session's takes ordered by number. A missing session is refused (gone).
std::vector<Take> readTakes (Library& library, Id<SessionTag> session);
}
