/*
 * Lists the live sessions and carries out the small writes on a session row: create, stamp as
 * opened, rename, trash, and set notes, unit or author. Text is trimmed and unit codes are
 * resolved before the statement that stores them is built. The updates then go through one helper
 * that runs the statement and takes zero changed rows as a missing session. Only the creation
 * opens a transaction, since it also has to fetch the new row's id.
 */
#include "persist/SessionOps.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/SessionReads.h"
#include "persist/ValueBinders.h"

#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// The IS NULL term yields 0 for opened sessions and 1 for the others, so sessions that were never
// opened come last, newest created first. The id settles equal creation times and keeps the order
// stable.
constexpr std::string_view kLiveSessionsOrder =
    " WHERE s.deleted_at IS NULL ORDER BY s.last_opened_at IS NULL, s.last_opened_at DESC, "
    "s.created_at DESC, s.id DESC";

constexpr std::string_view kInsertSession =
    "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, :author, :unit)";

// unixepoch('subsec') gives seconds with a fraction, so the stamp is in whole milliseconds:
// 1700000000.25 is stored as 1700000000250. The deleted_at condition makes a trashed session count
// as no changed row.
constexpr std::string_view kTouchSession =
    "UPDATE session SET last_opened_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = :id AND deleted_at IS NULL";

// There is no deleted_at condition here, nor in the statements for notes, unit and author, so
// these also reach a session that has been trashed.
constexpr std::string_view kRenameSession = "UPDATE session SET name = :name WHERE id = :id";

// The condition keeps the first deletion time: trashing a second time matches no row.
constexpr std::string_view kTrashSession =
    "UPDATE session SET deleted_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = :id AND deleted_at IS NULL";

constexpr std::string_view kSetNotes = "UPDATE session SET notes = :notes WHERE id = :id";

constexpr std::string_view kSetUnit = "UPDATE session SET distance_unit_id = :unit WHERE id = :id";

constexpr std::string_view kSetAuthor = "UPDATE session SET author = :author WHERE id = :id";

constexpr std::string_view kNotInLibrary = "the session is not in the library";

// Runs a one-row write; a statement that changed nothing means the session is not there (for the
// statements that also ask for a live session: not there as a live one).
void writeOne (Library& library, Statement& statement)
{
    // The statement has to run to its end before the count is asked for; otherwise the count would
    // still be that of an earlier write.
    statement.stepDone();
    if (detail::changedRows (library) == 0)
        detail::refuse (FailureKind::gone, std::string (kNotInLibrary));
}
}

// The result is a view into the caller's text and is valid only as long as that text. For "  a
// b\n" the first kept index is 2 and the last is 4, so 3 characters remain and the inner blank
// stays.
std::string_view detail::trimmedNotes (std::string_view notes) noexcept
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = notes.find_first_not_of (blanks);
    // Text of blanks alone must leave here: substr would throw on npos, and this function is
    // noexcept.
    if (first == std::string_view::npos)
        return {};
    return notes.substr (first, notes.find_last_not_of (blanks) - first + 1);
}

std::vector<Session> readLiveSessions (Library& library)
{
    // The column list ends with "FROM session s", so the order text has to begin with a space and
    // use the alias s.
    Statement statement (library.db, std::string (kSessionColumns) + std::string (kLiveSessionsOrder));
    std::vector<Session> sessions;
    while (statement.step())
        sessions.push_back (detail::readSessionRow (library, statement));
    return sessions;
}

Id<SessionTag> insertSession (Library& library, std::string_view name, std::string_view author,
                              std::string_view unitCode)
{
    const auto trimmedName = detail::trimmedOrRefuse (name, "the session name");
    const auto trimmedAuthor = detail::trimmedOrRefuse (author, "the author");
    Transaction transaction (library.db);
    const auto unit = library.lookupId (Lookup::length_unit, unitCode);
    Statement insert (library.db, kInsertSession);
    insert.bind (":name", trimmedName).bind (":author", trimmedAuthor).bind (":unit", unit);
    insert.stepDone();
    // The id is taken straight after the INSERT, before any other insert on this connection can
    // replace it.
    const Id<SessionTag> id { detail::lastInsertedId (library) };
    transaction.commit();
    return id;
}

Session touchSession (Library& library, Id<SessionTag> session)
{
    Statement touch (library.db, kTouchSession);
    touch.bind (":id", session.value);
    // The write comes first, so a trashed session is refused here; readSession alone would return
    // it.
    writeOne (library, touch);
    return readSession (library, session);
}

void renameSession (Library& library, Id<SessionTag> session, std::string_view name)
{
    const auto trimmed = detail::trimmedOrRefuse (name, "the session name");
    Statement rename (library.db, kRenameSession);
    rename.bind (":name", trimmed).bind (":id", session.value);
    writeOne (library, rename);
}

void trashSession (Library& library, Id<SessionTag> session)
{
    Statement trash (library.db, kTrashSession);
    trash.bind (":id", session.value);
    writeOne (library, trash);
}

void setSessionNotes (Library& library, Id<SessionTag> session, std::string_view notes)
{
    const auto kept = detail::trimmedNotes (notes);
    Statement update (library.db, kSetNotes);
    // Notes that trim to nothing are stored as NULL, not as an empty string, and so read back as
    // an empty optional.
    detail::bindOptionalText (update, ":notes", kept.empty() ? std::nullopt : std::optional<std::string> (kept));
    update.bind (":id", session.value);
    writeOne (library, update);
}

void setSessionUnit (Library& library, Id<SessionTag> session, std::string_view unitCode)
{
    const auto unit = library.lookupId (Lookup::length_unit, unitCode);
    Statement update (library.db, kSetUnit);
    update.bind (":unit", unit).bind (":id", session.value);
    writeOne (library, update);
}

void setSessionAuthor (Library& library, Id<SessionTag> session, std::string_view author)
{
    const auto trimmed = detail::trimmedOrRefuse (author, "the author");
    Statement update (library.db, kSetAuthor);
    update.bind (":author", trimmed).bind (":id", session.value);
    writeOne (library, update);
}
}
