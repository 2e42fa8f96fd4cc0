/*
 * Lists the sessions that carry a deletion time, and restores or removes one of them. Both changes
 * repeat the deletion test in their own SQL and then look at the number of changed rows, so no
 * separate lookup can go stale between the test and the write.
 */
#include "persist/DeletedSessions.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// Takes and bytes come from separate subqueries, because joining the channels into the count would
// count a take once per channel. A sum over no rows is NULL in SQL, so coalesce gives a session
// without audio 0 bytes.
constexpr std::string_view kReadDeleted =
    "SELECT s.id AS id, s.name AS name, s.deleted_at AS deleted_at, "
    "(SELECT count(*) FROM take t WHERE t.session_id = s.id) AS takes, "
    "(SELECT coalesce(sum(octet_length(d.samples)), 0) FROM take t "
    "JOIN take_channel c ON c.take_id = t.id JOIN audio a ON a.channel_id = c.id "
    "JOIN audio_data d ON d.audio_id = a.id WHERE t.session_id = s.id) AS bytes "
    "FROM session s WHERE s.deleted_at IS NOT NULL ORDER BY s.deleted_at DESC, s.id DESC";

// The second condition makes a live session match no row, which restoreSession reports as gone.
constexpr std::string_view kRestore = "UPDATE session SET deleted_at = NULL WHERE id = :id AND deleted_at IS NOT NULL";

// A live session never goes this way: the list the user chose from may be older than the library.
constexpr std::string_view kForget = "DELETE FROM session WHERE id = :id AND deleted_at IS NOT NULL";

constexpr std::string_view kNotDeleted = "the session is not among the deleted ones";
}

std::vector<DeletedSession> readDeletedSessions (Library& library)
{
    Statement statement (library.db, kReadDeleted);
    std::vector<DeletedSession> rows;
    while (statement.step())
        rows.push_back ({ detail::readId<SessionTag> (statement, "id"), statement.getText ("name"),
                          statement.getInt64 ("deleted_at"), statement.getInt64 ("takes"), statement.getInt64 ("bytes") });
    return rows;
}

void restoreSession (Library& library, Id<SessionTag> session)
{
    Statement restore (library.db, kRestore);
    restore.bind (":id", session.value);
    restore.stepDone();
    if (detail::changedRows (library) == 0)
        detail::refuse (FailureKind::gone, std::string (kNotDeleted));
}

void forgetSession (Library& library, Id<SessionTag> session)
{
    Transaction transaction (library.db);
    Statement forget (library.db, kForget);
    forget.bind (":id", session.value);
    forget.stepDone();
    // The refusal throws before the commit is reached; an unknown id and a live session both end
    // here.
    if (detail::changedRows (library) == 0)
        detail::refuse (FailureKind::gone, std::string (kNotDeleted));
    transaction.commit();
}
}
