#pragma once

#include "persist/Library.h"
#include "persist/Records.h"

#include <string_view>

namespace vesk
{
// True exactly for a take shot here (source "capture"); an IR mix has no rig of its own.
bool isCapture (const library::Take& take);
}

namespace vesk::library
{
// Message thread. One rig by its id through the guard; an id that names no row is a failure of
// kind gone, never an empty rig.
Result<Rig> guardedReadRig (Library& library, Id<RigTag> rig, std::string_view action);
}
