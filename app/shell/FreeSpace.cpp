/*
 * Shrinks the library file a few pages per call, and the stepper decides on each tick whether to
 * wait, try or stay idle. The result of one step feeds the next through mayGiveBack.
 */
#include "app/shell/FreeSpace.h"

#include "kit/sql/Statement.h"

namespace vesk::freespace
{
namespace
{
constexpr std::string_view kFreelistCount = "PRAGMA freelist_count";
constexpr std::string_view kNoWait = "PRAGMA busy_timeout = 0";
constexpr std::string_view kUsualWait = "PRAGMA busy_timeout = 5000";

// Puts the usual busy timeout back however the step ends.
struct UsualWait
{
    korvell::sql::sqlite::Db& db;
    ~UsualWait()
    {
        // An exception leaving a destructor would end the program, so a failed restore is
        // swallowed.
        try
        {
            db.exec (kUsualWait);
        }
        catch (...)
        {
        }
    }
};
}

library::Result<bool> giveBack (library::Library& library, int pages)
{
    return library.guard ("The library's free space was not given back", [&library, pages]
    {
        // SQLite takes a count below 1 as the whole free list, which would defeat the small steps.
        if (pages < 1)
            library::detail::refuse (library::FailureKind::invalid, "at least one page is given back at a time");
        library.db.exec (kNoWait);
        const UsualWait restore { library.db };
        library.db.exec ("PRAGMA incremental_vacuum(" + std::to_string (pages) + ")");
        korvell::sql::sqlite::Statement count (library.db, kFreelistCount);
        return count.step() && count.getInt64 ("freelist_count") > 0;
    });
}

std::optional<library::Failure> Stepper::step (library::Library& library)
{
    if (! mayGiveBack)
        return std::nullopt;
    if (waitTicks >= 1)
    {
        --waitTicks;
        return std::nullopt;
    }

    auto result = giveBack (library, kPagesPerStep);
    if (result.ok())
        mayGiveBack = result.value();
    else if (result.failure().kind == library::FailureKind::busy)
        waitTicks = kBusyWaitTicks;
    else
    {
        mayGiveBack = false;
        return result.failure();
    }
    return std::nullopt;
}
}
