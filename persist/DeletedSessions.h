#pragma once

#include "persist/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::library
{
class Library;

// One session in Deleted sessions, with what deleting it forever would take away.
struct DeletedSession
{
    Id<SessionTag> id;
    std::string name;
    std::int64_t deletedAt = 0; // Unix milliseconds
    std::int64_t takes = 0;
    std::int64_t bytes = 0; // the stored samples of every channel of every take

    bool operator== (const DeletedSession&) const = default;
};

// Each runs inside Library::guard on the owner thread and throws on failure.

// Newest deletion first, then the highest id.
std::vector<DeletedSession> readDeletedSessions (Library& library);

// Back into the live list; a session that is not among the deleted ones is refused (gone).
void restoreSession (Library& library, Id<SessionTag> session);

// Removes a deleted session with everything it owns, in one transaction. Only a session in
// Deleted sessions goes: a live one, even one restored since the list was read, is refused (gone).
void forgetSession (Library& library, Id<SessionTag> session);
}
