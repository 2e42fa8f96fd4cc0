/*
 * Reads, writes and deletes the scans of a session, one row per session and microphone slot.
 * Callers name a slot by its code, and the lookup tables turn it into the stored row id and back.
 * Each function first makes sure that the session exists, because the scan statements alone could
 * not tell a missing session from one without scans. Both writing functions do that check and
 * their change inside one transaction.
 */
#include "persist/ScanQueries.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"
#include "persist/ValueBinders.h"

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// The join is there for the order: session_scan holds only the slot's id, while the sort position
// lives in mic_slot.
constexpr std::string_view kReadScans =
    "SELECT x.slot_id AS slot_id, x.step_mm AS step_mm, x.end_mm AS end_mm, x.start_mm AS start_mm, "
    "x.current_mm AS current_mm FROM session_scan x JOIN mic_slot m ON m.id = x.slot_id "
    "WHERE x.session_id = :session ORDER BY m.sort";

constexpr std::string_view kUpdateScan =
    "UPDATE session_scan SET step_mm = :step_mm, end_mm = :end_mm, start_mm = :start_mm, current_mm = :current_mm "
    "WHERE session_id = :session_id AND slot_id = :slot_id";

constexpr std::string_view kInsertScan =
    "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm, end_mm) "
    "VALUES (:session_id, :slot_id, :start_mm, :current_mm, :step_mm, :end_mm)";

constexpr std::string_view kDeleteScan = "DELETE FROM session_scan WHERE session_id = :session_id AND slot_id = :slot_id";

// The UPDATE and the INSERT use the same six parameter names, so this one binder serves both. A
// column added to one statement has to be added to the other and here.
void bindScan (Statement& statement, Id<SessionTag> session, std::int64_t slot, const Scan& scan)
{
    detail::bindFinite (statement, ":step_mm", scan.stepMm, "the scan's step");
    detail::bindFinite (statement, ":start_mm", scan.startMm, "the scan's start");
    detail::bindFinite (statement, ":current_mm", scan.currentMm, "the scan's current stop");
    detail::bindFinite (statement, ":end_mm", scan.endMm, "the scan's end");
    statement.bind (":session_id", session.value).bind (":slot_id", slot);
}

// sessionRigId refuses a session that is not in the library.
void requireSession (Library& library, Id<SessionTag> session)
{
    // The returned rig id is not needed; the call is made for its refusal.
    sessionRigId (library, session);
}
}

std::vector<Scan> readScans (Library& library, Id<SessionTag> session)
{
    requireSession (library, session);
    Statement statement (library.db, kReadScans);
    statement.bind (":session", session.value);
    std::vector<Scan> scans;
    while (statement.step())
    {
        Scan scan;
        scan.place = library.lookupCode (Lookup::mic_slot, statement.getInt64 ("slot_id"));
        scan.stepMm = statement.getDouble ("step_mm");
        // NULL stays an empty optional here, so a scan without an end is not mistaken for one that
        // ends at 0 mm.
        scan.endMm = detail::optionalReal (statement, "end_mm");
        scan.startMm = statement.getDouble ("start_mm");
        scan.currentMm = statement.getDouble ("current_mm");
        scans.push_back (std::move (scan));
    }
    return scans;
}

void writeScan (Library& library, Id<SessionTag> session, const Scan& scan)
{
    // The code is resolved before the transaction opens, so an unknown place is refused before any
    // write begins.
    const auto slot = library.lookupId (Lookup::mic_slot, scan.place);
    Transaction transaction (library.db);
    requireSession (library, session);
    {
        Statement update (library.db, kUpdateScan);
        bindScan (update, session, slot, scan);
        update.stepDone();
    }
    // No row matched, so the place has no scan yet and one is added. Saving identical values still
    // counts as 1 changed row and does not lead to a second INSERT. The count must be read before
    // any other write runs on this connection.
    if (detail::changedRows (library) == 0)
    {
        Statement insert (library.db, kInsertScan);
        bindScan (insert, session, slot, scan);
        insert.stepDone();
    }
    transaction.commit();
}

void deleteScan (Library& library, Id<SessionTag> session, const std::string& placeCode)
{
    const auto slot = library.lookupId (Lookup::mic_slot, placeCode);
    Transaction transaction (library.db);
    // Deleting nothing is accepted below, so without this check a missing session would pass
    // unnoticed.
    requireSession (library, session);
    Statement statement (library.db, kDeleteScan);
    statement.bind (":session_id", session.value).bind (":slot_id", slot);
    statement.stepDone();
    transaction.commit();
}
}
