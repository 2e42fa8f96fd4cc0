#pragma once

#include "persist/Records.h"

#include <string_view>
#include <vector>

namespace vesk::library
{
class Library;

// Each runs inside Library::guard on the owner thread and throws on failure.

// The live sessions: most recently opened first, then the newest created, then the highest id.
std::vector<Session> readLiveSessions (Library& library);

// A new live session with no rig. Name and author are trimmed and must not be empty; the unit is a
// length_unit code ("cm" or "in"). Returns the new session's id.
Id<SessionTag> insertSession (Library& library, std::string_view name, std::string_view author,
                              std::string_view unitCode);

// Stamps a live session as opened now, by the database's clock, and returns it as stored.
Session markSessionOpened (Library& library, Id<SessionTag> session);
}
