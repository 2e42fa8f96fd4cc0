#pragma once

#include "persist/Records.h"

#include <optional>
#include <string_view>

namespace korvell::sql::sqlite
{
class Statement;
}

namespace vesk::library
{
class Library;

// The column list every read of session rows selects, for readSessionRow (table alias s).
inline constexpr std::string_view kSessionColumns =
    "SELECT s.id AS id, s.name AS name, s.author AS author, s.distance_unit_id AS distance_unit_id, "
    "s.rig_id AS rig_id, s.last_take_number AS last_take_number, s.last_opened_at AS last_opened_at, "
    "s.deleted_at AS deleted_at, s.notes AS notes, s.export_cab AS export_cab, s.created_at AS created_at, "
    "s.updated_at AS updated_at FROM session s";

// Read-only; each runs inside Library::guard on the owner thread and throws on failure.

// A deleted session reads like any other. A missing session is refused (gone).
Session readSession (Library& library, Id<SessionTag> session);

// Where a session opened from a pack came from; none for the user's own session. The card carries
// the session's current distance unit. A missing session is refused (gone).
std::optional<PackOrigin> readPackOrigin (Library& library, Id<SessionTag> session);

// The author's card kept between pack builds; none before the first build.
std::optional<AuthorCard> readPackCard (Library& library, Id<SessionTag> session);
}

namespace vesk::library::detail
{
// One row selected through kSessionColumns.
Session readSessionRow (Library& library, const korvell::sql::sqlite::Statement& statement);
}
