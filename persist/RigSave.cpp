/*
 * Stores the session's rig with as little change as it can: saveRig compares the wanted rig with
 * the current one, then keeps the row, rewrites it or adds a new one. The reads come from
 * RigQueries and the binding from RigWrite, all within the transaction saveRig opens.
 */
#include "persist/RigSave.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/RigQueries.h"
#include "persist/RigWrite.h"

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kRigUsed =
    "SELECT EXISTS (SELECT 1 AS used FROM take WHERE session_id = :session_id AND rig_id = :rig_id) AS used";

constexpr std::string_view kUpdateRig =
    "UPDATE rig SET instrument_id = :instrument_id, enclosure_id = :enclosure_id, cab_model_id = :cab_model_id, "
    "speaker_model_id = :speaker_model_id, amp_model_id = :amp_model_id, amp_type_id = :amp_type_id, "
    "cab_back_id = :cab_back_id, room_kind_id = :room_kind_id, speaker_count = :speaker_count, "
    "speaker_size_in = :speaker_size_in, has_tweeter = :has_tweeter WHERE id = :id";

constexpr std::string_view kPointSession = "UPDATE session SET rig_id = :rig_id WHERE id = :id";
}

bool rigUsedByTake (Library& library, Id<SessionTag> session, Id<RigTag> rig)
{
    Statement used (library.db, kRigUsed);
    used.bind (":session_id", session.value).bind (":rig_id", rig.value);
    // EXISTS yields one row holding 0 or 1, so the value decides and not the mere presence of a
    // row.
    return used.step() && used.getInt64 ("used") != 0;
}

Id<RigTag> saveRig (Library& library, Id<SessionTag> session, const Rig& rig)
{
    Transaction transaction (library.db);
    const auto current = sessionRigId (library, session);
    if (current)
    {
        const bool used = rigUsedByTake (library, session, *current);
        if (const auto old = readRig (library, *current); old && sameRig (*old, rig))
        {
            transaction.commit();
            return *current;
        }
        if (! used)
        {
            Statement update (library.db, kUpdateRig);
            bindRig (library, update, rig);
            update.bind (":id", current->value);
            update.stepDone();
            transaction.commit();
            return *current;
        }
    }

    // Reached with no current rig, or with one that differs and is used by a take. A change from 2
    // to 4 speakers then leaves the old row with 2 for its takes, and only the session moves to
    // the new id.
    const auto fresh = insertRig (library, session, rig);
    Statement point (library.db, kPointSession);
    point.bind (":rig_id", fresh.value).bind (":id", session.value);
    point.stepDone();
    transaction.commit();
    return fresh;
}
}
