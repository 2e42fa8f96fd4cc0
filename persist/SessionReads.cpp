/*
 * Builds session records, pack origins and author cards from rows of the library. Each reader runs
 * one query by session id, steps once and fills its record column by column; nullable columns
 * become optionals and unit ids become codes. Session rows go through one shared mapper, which the
 * list of live sessions uses too, so the shared column list and the mapper have to change
 * together.
 */
#include "persist/SessionReads.h"

#include "kit/sql/Statement.h"
#include "persist/ValueBinders.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"

#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kSessionById = " WHERE s.id = :id";

// The LEFT JOIN keeps two cases apart: no row means there is no such session, while a row with a
// NULL "opened" means the session exists but came from no pack. An inner join would return nothing
// for both.
constexpr std::string_view kReadPackOrigin =
    "SELECT s.distance_unit_id AS distance_unit_id, o.session_id AS opened, o.content_sha256 AS seal, "
    "o.pack_uid AS uid, o.revision AS revision, o.title AS title, o.author AS author, o.licence AS licence, "
    "o.credits AS credits, o.notes AS notes, o.made_with_version AS made_with_version, o.made_at AS made_at, "
    "o.file_name AS file_name FROM session s LEFT JOIN pack_origin o ON o.session_id = s.id WHERE s.id = :id";

constexpr std::string_view kReadPackCard =
    "SELECT pack_uid, title, licence, credits, notes, last_revision FROM pack_card WHERE session_id = :id";
}

Session readSession (Library& library, Id<SessionTag> session)
{
    Statement statement (library.db, std::string (kSessionColumns) + std::string (kSessionById));
    statement.bind (":id", session.value);
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the session is not in the library");
    return detail::readSessionRow (library, statement);
}

std::optional<PackOrigin> readPackOrigin (Library& library, Id<SessionTag> session)
{
    Statement statement (library.db, kReadPackOrigin);
    statement.bind (":id", session.value);
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the session is not in the library");
    // o.session_id is the join key, so it is NULL only when no origin row matched. The columns
    // read below without a NULL test rely on this early return.
    if (statement.isNull ("opened"))
        return std::nullopt;

    PackOrigin origin;
    origin.seal = detail::readSeal (statement, "seal");
    auto& card = origin.card;
    card.uid = detail::readUid (statement, "uid");
    card.revision = detail::readInt (statement, "revision");
    card.title = statement.getText ("title");
    card.author = statement.getText ("author");
    // The unit comes from the session row, not from pack_origin, so it follows later changes made
    // through setSessionUnit.
    card.unit = library.lookupCode (Lookup::length_unit, statement.getInt64 ("distance_unit_id"));
    card.licence = statement.getText ("licence");
    card.credits = detail::optionalText (statement, "credits");
    card.notes = detail::optionalText (statement, "notes");
    card.madeWithVersion = statement.getText ("made_with_version");
    card.madeAt = statement.getInt64 ("made_at");
    origin.fileName = statement.getText ("file_name");
    return origin;
}

// Only pack_card is queried, so a session that does not exist gives the same empty result as one
// without a card. A caller that must tell them apart has to check the session itself.
std::optional<AuthorCard> readPackCard (Library& library, Id<SessionTag> session)
{
    Statement statement (library.db, kReadPackCard);
    statement.bind (":id", session.value);
    if (! statement.step())
        return std::nullopt;

    AuthorCard card;
    card.uid = detail::readUid (statement, "pack_uid");
    card.title = statement.getText ("title");
    card.licence = statement.getText ("licence");
    card.credits = detail::optionalText (statement, "credits");
    card.notes = detail::optionalText (statement, "notes");
    card.lastRevision = detail::readInt (statement, "last_revision");
    return card;
}
}

namespace vesk::library::detail
{
// The statement must already stand on a row; this function does not step it, so callers can use it
// for a single row or in a loop. Columns are found by their aliases, which means that their order
// in the SELECT does not matter but their names do.
Session readSessionRow (Library& library, const korvell::sql::sqlite::Statement& statement)
{
    Session session;
    session.id = readId<SessionTag> (statement, "id");
    session.name = statement.getText ("name");
    session.author = statement.getText ("author");
    // The row holds only the unit's id; the record carries the code, such as "cm".
    session.distanceUnit = library.lookupCode (Lookup::length_unit, statement.getInt64 ("distance_unit_id"));
    session.rig = optionalId<RigTag> (statement, "rig_id");
    session.lastOpenedAt = optionalInt64 (statement, "last_opened_at");
    session.deletedAt = optionalInt64 (statement, "deleted_at");
    session.lastTakeNumber = readInt (statement, "last_take_number");
    session.notes = optionalText (statement, "notes");
    session.exportCab = optionalText (statement, "export_cab");
    session.createdAt = statement.getInt64 ("created_at");
    session.updatedAt = statement.getInt64 ("updated_at");
    return session;
}
}
