#pragma once

#include "persist/Records.h"

#include <string_view>
#include <vector>

namespace vesk::library
{
class Library;

// Each runs inside Library::guard on the owner thread and throws on failure. The writes here are
// single statements without a transaction of their own: the schema's rules and the number of
// changed rows are their checks.

// The live sessions: most recently opened first, then the newest created, then the highest id.
std::vector<Session> readLiveSessions (Library& library);

// A new live session with no rig. Name and author are trimmed and must not be empty; the unit is a
// length_unit code ("cm" or "in"). Returns the new session's id.
Id<SessionTag> insertSession (Library& library, std::string_view name, std::string_view author,
                              std::string_view unitCode);

// Stamps a live session as opened now, by the database's clock, and returns it as stored. A
// session that is gone or in Deleted sessions is refused (gone).
Session touchSession (Library& library, Id<SessionTag> session);

// The trimmed name; an empty one is refused (invalid), a missing session too (gone).
void renameSession (Library& library, Id<SessionTag> session, std::string_view name);

// Moves a live session to Deleted sessions, stamped now; one already there is refused (gone).
void trashSession (Library& library, Id<SessionTag> session);

// Stores the notes without white space at either end; nothing left stores no notes. Every call
// writes, changed or not.
void setSessionNotes (Library& library, Id<SessionTag> session, std::string_view notes);

// The length_unit code the session's distances show in; the schema allows "cm" and "in".
void setSessionUnit (Library& library, Id<SessionTag> session, std::string_view unitCode);

// The trimmed author; an empty one is refused (invalid), a missing session too (gone).
void setSessionAuthor (Library& library, Id<SessionTag> session, std::string_view author);

namespace detail
{
// The notes as stored: spaces, tabs, carriage returns and line feeds gone at both ends.
std::string_view trimmedNotes (std::string_view notes) noexcept;
}
}
