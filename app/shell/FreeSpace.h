#pragma once

#include "persist/Library.h"

#include <optional>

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

// The upkeep's give-back between ticks: whether free pages may remain, and the ticks still to
// wait after the library was busy.
struct Stepper
{
    bool mayGiveBack = true;
    int waitTicks = 0;

    // One idle tick: waits while the countdown runs, else gives back one step. A busy library
    // starts the countdown without a word; any other failure stops the give-back until pages are
    // freed again, and is returned to be reported.
    std::optional<library::Failure> step (library::Library& library);
};
}
