#pragma once

#include "persist/PackSeal.h"

#include "kit/sql/Db.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Sha256.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The checks that prove an opened copy is a pack exactly as this application writes one. Each
// throws Refused, or the store kit's errors for the mapping to turn into refusals.
namespace vesk::pack::detail
{
using SchemaRow = korvell::sql::SchemaObject;

// The copy's schema rows by type and name, at most limit of them, only those named name when given.
std::vector<SchemaRow> schemaRows (korvell::sql::sqlite::Db& db, std::int64_t limit, const std::optional<std::string>& name);

// What the checks compare a copy with, taken once from a pristine store that the migrations built:
// its schema rows, and each seeded table's row count and digest.
struct SeededTable
{
    TableKey key;
    std::int64_t rows = 0;
    korvell::sql::Digest digest {};
};

struct PristineImage
{
    std::uint64_t objects = 0; // sqlite_schema rows
    std::vector<SchemaRow> runnerRows;
    std::vector<SchemaRow> schema;
    std::vector<TableKey> tables; // a copy with this schema has these tables and keys
    std::vector<SeededTable> seeded;
};

PristineImage imageOf (korvell::sql::sqlite::Db& pristine);

void checkRunnerTable (korvell::sql::sqlite::Db& copy, const PristineImage& pristine);

// At most limit records, each well formed, in strictly ascending version.
std::vector<korvell::sql::MigrationRecord> checkMigrationRecords (korvell::sql::sqlite::Db& copy, std::int64_t limit);

// The records against the chain and the header's format step.
void checkRecordedStep (std::span<const korvell::sql::Migration> chain, std::span<const korvell::sql::MigrationRecord> records,
                        std::int32_t formatStep);

void checkSchema (korvell::sql::sqlite::Db& copy, const PristineImage& reference);
void checkIntegrity (korvell::sql::sqlite::Db& copy);
void checkCounts (korvell::sql::sqlite::Db& copy);
Seal checkListsAndSeal (korvell::sql::sqlite::Db& copy, const PristineImage& reference);

// Triggers and views back on, and the pack profile's connection settings, for the migration runner.
void checkConnection (korvell::sql::sqlite::Db& copy);

// The rules the schema's triggers keep on insert, which never ran over rows already in the file.
void checkRules (korvell::sql::sqlite::Db& copy);

bool rowsThere (korvell::sql::sqlite::Db& db, const std::string& table);
}
