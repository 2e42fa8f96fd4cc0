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

constexpr std::string_view kLiveSessionsOrder =
    " WHERE s.deleted_at IS NULL ORDER BY s.last_opened_at IS NULL, s.last_opened_at DESC, "
    "s.created_at DESC, s.id DESC";

constexpr std::string_view kInsertSession =
    "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, :author, :unit)";

constexpr std::string_view kMarkOpened =
    "UPDATE session SET last_opened_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = :id";
}

std::vector<Session> readLiveSessions (Library& library)
{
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
    const Id<SessionTag> id { detail::lastInsertedId (library) };
    transaction.commit();
    return id;
}

Session markSessionOpened (Library& library, Id<SessionTag> session)
{
    Transaction transaction (library.db);
    if (readSession (library, session).deletedAt)
        detail::refuse (FailureKind::gone, "the session is in Deleted sessions");
    Statement update (library.db, kMarkOpened);
    update.bind (":id", session.value);
    update.stepDone();
    auto opened = readSession (library, session);
    transaction.commit();
    return opened;
}
}
