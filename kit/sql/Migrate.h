#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Migration.h"
#include "kit/sql/MigrationError.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Sha256.h"
#include "kit/sql/StoreProfile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::sql
{

// One row of main.schema_migrations.
struct MigrationRecord
{
    std::int32_t version = 0;
    std::string name;
    Digest sha256 {};
};

// What a store records of its migrations.
struct AppliedMigrations
{
    bool hasTable = false;
    std::vector<MigrationRecord> records; // in table order
};

struct MigrationPlan
{
    std::int32_t current = 0;           // migrations the store has applied; 0 for a new store
    std::int32_t newest = 0;            // migrations in the program's chain
    std::vector<std::int32_t> pending;  // current + 1 to newest, ascending
};

// Reads the records; a store with objects but no record table is MigrationError notOurStore, a
// damaged record StoreError columnType.
AppliedMigrations readApplied (sqlite::Db& db, std::string_view pathText);

// Refuses an unknown, edited, renamed or misnumbered record before anything is written.
MigrationPlan compareMigrations (std::span<const Migration> chain, std::span<const MigrationRecord> records);

// An ascending list must run 1, 2, 3...; label begins every message.
void checkNumbering (std::span<const std::int32_t> versions, std::string_view label);

// For a store opened only for checking: throws readOnlyBehind when anything is pending.
MigrationPlan checkCurrent (sqlite::Db& db, std::span<const Migration> chain);

// Brings the store up to the chain (any prefix of a program chain) in one exclusive transaction
// with foreign keys off, all or nothing; foreign keys are on again when it returns or throws.
MigrationPlan migrate (sqlite::Db& db, const sqlite::StoreProfile& profile, std::span<const Migration> chain);

// The schema objects a new store holds once the chain (any prefix of a program chain) is applied,
// built in memory: the runner's record table and what the scripts make. None for an empty chain,
// as a store that has applied nothing holds nothing.
std::vector<SchemaObject> pristineSchema (std::span<const Migration> chain);

// Runs one script under the script authorizer and records it; only inside migrate's transaction.
void applyMigration (sqlite::Db& db, const Migration& migration);

// Every foreign key must name an existing table and every row an existing parent.
void checkForeignKeysAfter (sqlite::Db& db, const MigrationPlan& plan);

void foreignKeysOn (sqlite::Db& db);
void foreignKeysOnNoThrow (sqlite::Db& db) noexcept;

// MigrationError notOurStore when the store's application id is not the profile's.
void checkApplicationId (sqlite::Db& db, const sqlite::StoreProfile& profile, std::string_view pathText);

} // namespace korvell::sql
