#pragma once

#include "export/PackPlan.h"
#include "persist/Result.h"

namespace vesk::library
{
class Library;
}

namespace vesk::packexport
{
// The session's pack source, every tick set. A failed read of the session, its rig, origin, card,
// takes or either catalogue ends it with that failure; a take whose channels, rig or mixes cannot
// be read stays listed, marked unreadable. Reads no audio and changes nothing. Message thread.
library::Result<Source> sourceOf (library::Library& library, library::Id<library::SessionTag> session);

// The new source with the ticks of the old one carried over by take, channel and mix id; what
// is new stays ticked, what is gone is dropped.
void carryTicks (const Source& old, Source& fresh);
}
