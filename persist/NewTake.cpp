/*
 * Provides what a new take needs: its number, its rig and its first mix. nextTakeNumber only reads
 * the session's counter and does not advance it. insertMainMix needs the take and its channels to
 * be stored already, because its rows refer to them.
 */
#include "persist/NewTake.h"

#include "kit/sql/Statement.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/MixSave.h"
#include "persist/RigQueries.h"
#include "persist/RigWrite.h"

#include <limits>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kLastTakeNumber = "SELECT last_take_number FROM session WHERE id = :id";

constexpr std::string_view kMainMix = "Main";
}

std::int32_t nextTakeNumber (Library& library, Id<SessionTag> session)
{
    Statement statement (library.db, kLastTakeNumber);
    statement.bind (":id", session.value);
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the session is not in the library");
    const auto last = statement.getInt64 ("last_take_number");
    // Compared as 64-bit before the cast: 2147483646 still gives 2147483647, while a stored
    // 2147483647 is refused because adding one would no longer fit.
    if (last >= std::numeric_limits<std::int32_t>::max())
        detail::refuse (FailureKind::rule, "the session has used every take number");
    if (last < 0)
        detail::refuse (FailureKind::damaged, "a stored value is out of range (last_take_number)");
    return static_cast<std::int32_t> (last + 1);
}

std::optional<Id<RigTag>> rigForNewTake (Library& library, Id<SessionTag> session, const std::optional<Rig>& rig)
{
    if (! rig)
        return std::nullopt;

    const auto current = sessionRigId (library, session);
    if (! current)
        return insertRig (library, session, *rig);

    const auto stored = readRig (library, *current);
    // An unchanged rig is shared with the session's current one; a different or unreadable one
    // leads to a new row.
    if (stored && sameRig (*stored, *rig))
        return current;
    return insertRig (library, session, *rig);
}

void insertMainMix (Library& library, Id<TakeTag> take, std::span<const Id<ChannelTag>> channels)
{
    const auto mix = insertMix (library, take, kMainMix, false);
    // Every channel gets a strip with default settings.
    for (const auto channel : channels)
        insertMixStrip (library, mix, take, StripEntry { channel, {} });
    insertMixMaster (library, mix, {});
}
}
