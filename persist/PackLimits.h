#pragma once

#include "model/PackModel.h"
#include "persist/PackFolders.h"
#include "persist/PackSeal.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace vesk::pack
{
// What a caller allows one read of a pack; the reader only reads it.
struct ReadLimits
{
    std::uint64_t maxBytes = 268435456;     // largest file accepted; also the content rules' byte limit
    std::uint64_t workTicks = 300000;       // handler ticks (1000 instructions each) from the integrity check on
    std::uint64_t openTicksPerObject = 8;   // instructions per pristine schema object for opening the copy
    std::uint64_t schemaTicksPerObject = 48; // the same for the runner table, the records and the schema
    std::int64_t openMillis = 5000;         // from the open of the copy to the end of the foreign-key check
    const std::atomic<bool>* cancel = nullptr;
    detail::FolderLog log;                  // the line of a private folder that could not be removed
};

// A pack that passed every check.
struct Verified
{
    PackModel contents;
    Seal seal {};
    std::int32_t formatStep = 0;  // the file's user_version
    std::int64_t elapsedMicros = 0; // from just before the copy is opened to just before the contents are read
};
}

namespace vesk::pack::detail
{
// The work one read may still do on its copy; belongs to the reader thread.
struct Budget
{
    static constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::max();

    std::uint64_t ticks = 0;
    std::int64_t deadline = noDeadline; // steady-clock nanoseconds
    const std::atomic<bool>* cancel = nullptr;
};

// The progress handler over a Budget: non-zero, which interrupts the running statement, once the
// ticks are spent, the deadline has passed or the cancel flag is set.
int spend (void* budget);

// Steady-clock nanoseconds, the clock of Budget::deadline.
std::int64_t steadyNanos();
}
