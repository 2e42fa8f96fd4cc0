#pragma once

#include "persist/ChannelQueries.h"

#include <cstdint>
#include <string_view>

namespace vesk::library
{
class Library;

// Edits of the gear catalogues, each one statement with no transaction of its own: the schema's
// constraints and the number of changed rows are the checks. Factory rows are edited like the
// user's own. Every function here runs inside Library::guard on the owner thread and throws.

// A user row (factory 0) under the name trimmed of blanks and tabs; returns its id. A name taken
// in any case is refused (nameTaken).
std::int64_t addGear (Library& library, Catalog catalog, std::string_view name);

// The row's new trimmed name; the same name, or another case of it, succeeds. A name taken by
// another row is refused (nameTaken), a row that is not there too (gone).
void renameGear (Library& library, Catalog catalog, std::int64_t id, std::string_view name);

// Deletes the row; a row a rig refers to is refused (inUse), a row that is not there too (gone).
void removeGear (Library& library, Catalog catalog, std::int64_t id);

// The words a refusal names the catalogue's entry by: "the speaker".
std::string_view gearSubject (Catalog catalog) noexcept;
}
