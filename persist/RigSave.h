#pragma once

#include "persist/Records.h"

namespace vesk::library
{
class Library;

// Each runs inside Library::guard on the owner thread and throws on failure.

// Whether a take of the session was shot with the rig, which the schema then keeps frozen.
bool rigUsedByTake (Library& library, Id<SessionTag> session, Id<RigTag> rig);

// Saves the rig of the session's next capture, in one transaction: an unchanged rig writes
// nothing; the session's rig row changes in place while no take uses it; a used rig, or none yet,
// gives a new row that the session points at. Returns the rig id the session points at afterwards.
Id<RigTag> saveRig (Library& library, Id<SessionTag> session, const Rig& rig);
}
