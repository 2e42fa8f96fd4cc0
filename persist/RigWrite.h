#pragma once

#include "persist/Records.h"

// Writing and comparing rig rows. Both run inside a library operation on the owner thread.
namespace vesk::library
{
class Library;

// A new rig row of the session; a rig row never changes afterwards. Throws on failure (an unknown
// code is refused as invalid, a speaker size that is not finite as invalid).
Id<RigTag> insertRig (Library& library, Id<SessionTag> session, const Rig& rig);

// Field by field: codes and ids exactly, the speaker size exactly as a double (a NaN never agrees),
// an unstated field agreeing only with an unstated one.
bool sameRig (const Rig& a, const Rig& b);
}
