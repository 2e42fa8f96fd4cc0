#pragma once

#include "persist/Library.h"

// Gives the library file's free pages back to the file system in small steps, so the 20 Hz
// upkeep never holds the connection for long. Message thread (the library's owner).
namespace vesk::freespace
{
inline constexpr int kPagesPerStep = 16;
// 5 s of upkeep ticks: how long a busy library is left alone before the next step.
inline constexpr int kBusyWaitTicks = 100;

// Gives back up to `pages` free pages without waiting for another connection's lock; true while
// free pages remain. Refuses fewer than one page.
library::Result<bool> giveBack (library::Library& library, int pages);
}
