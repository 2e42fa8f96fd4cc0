#pragma once

#include "kit/sql/Db.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvell::sql
{

// One row of main.sqlite_schema, as far as a store's layout goes: its type, name, table and SQL
// text (none for the indexes SQLite makes itself).
struct SchemaObject
{
    std::string type;
    std::string name;
    std::string table;
    std::optional<std::string> sql;

    bool operator== (const SchemaObject&) const = default;
};

// The store's schema objects by type, then name; at most limit of them when limit is not negative,
// so a file stuffed with objects costs no more than one object too many. Throws StoreError.
std::vector<SchemaObject> readSchema (sqlite::Db& db, std::int64_t limit = -1);

// The first object in which found differs from wanted, in words ("an extra trigger "x" on take",
// "no index "x" on take", "other SQL for view "x" on x"); none when both hold the same objects.
std::optional<std::string> firstSchemaDifference (std::span<const SchemaObject> wanted, std::span<const SchemaObject> found);

} // namespace korvell::sql
