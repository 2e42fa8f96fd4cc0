/*
 * Meters the work of a read: a progress handler draws on a Budget and interrupts the statement
 * when it runs out.
 */
#include "persist/PackLimits.h"

#include <chrono>

namespace vesk::pack::detail
{
std::int64_t steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

int spend (void* argument)
{
    auto& budget = *static_cast<Budget*> (argument);
    // Tested before the decrement, since ticks is unsigned and would wrap from zero.
    if (budget.ticks == 0)
        return 1;
    if (budget.deadline != Budget::noDeadline && steadyNanos() > budget.deadline)
        return 1;
    if (budget.cancel != nullptr && budget.cancel->load (std::memory_order_relaxed))
        return 1;
    --budget.ticks;
    return 0;
}
}
