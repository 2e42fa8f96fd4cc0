/*
 * Brings a SQLite store's schema up to a chain of numbered scripts and keeps one row in
 * main.schema_migrations for each script applied. Control runs from migrate: readApplied loads the
 * rows, compareMigrations matches them with the chain and yields a plan, applyMigration runs each
 * pending script, and checkForeignKeysAfter inspects the result before the commit. checkCurrent
 * follows the same first two steps but writes nothing. pristineSchema applies a chain to an
 * in-memory database and caches the resulting schema objects, the one state here shared between
 * calls.
 */
#include "kit/sql/Migrate.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/ScriptAuthorizer.h"
#include "kit/sql/Sha256.h"
#include "kit/sql/SqliteText.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "kit/sql/Transaction.h"
#include "kit/sql/Versions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

namespace korvell::sql
{

using sqlite::Db;
using sqlite::StoreError;
using sqlite::detail::inQuotes;

namespace
{
// version is the primary key, so SQLite itself refuses a second row for the same migration.
// applied_at fills itself with milliseconds since 1970, which is why kInsertRecord does not name
// it.
constexpr std::string_view kCreateRecords =
    R"SQL(CREATE TABLE main.schema_migrations (version INTEGER PRIMARY KEY CHECK (version >= 1), name TEXT NOT NULL CHECK (name <> ''), sha256 BLOB NOT NULL CHECK (length(sha256) = 32), applied_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))) STRICT)SQL";

constexpr std::string_view kInsertRecord =
    R"SQL(INSERT INTO main.schema_migrations (version, name, sha256) VALUES (:version, :name, :sha256))SQL";

// sum over no rows is NULL, so coalesce makes an empty database read as 0 objects and 0 records.
// The first count takes in indexes, views and triggers as well as tables.
constexpr std::string_view kCountObjects =
    R"SQL(SELECT count(*) AS objects, coalesce(sum(type = 'table' AND name = 'schema_migrations'), 0) AS records FROM main.sqlite_schema)SQL";

// No ORDER BY, so callers must not rely on the row order; compareMigrations sorts its own copy.
constexpr std::string_view kSelectRecords = R"SQL(SELECT version, name, sha256 FROM main.schema_migrations)SQL";

// SQLite accepts a foreign key to a table that does not exist. Table names ignore ASCII case in
// SQLite, hence lower() on both sides.
constexpr std::string_view kMissingParents =
    R"SQL(SELECT m.name AS child, f."table" AS parent FROM main.sqlite_schema AS m, pragma_foreign_key_list(m.name, 'main') AS f WHERE m.type = 'table' AND NOT EXISTS (SELECT 1 AS one FROM main.sqlite_schema AS p WHERE p.type = 'table' AND lower(p.name) = lower(f."table")))SQL";

constexpr std::string_view kForeignKeyCheck = "PRAGMA main.foreign_key_check";

// Pads to eight digits: 1 becomes 0x00000001, ten characters and a terminator, which fits the
// buffer.
std::string hexId (std::uint32_t id)
{
    char text[16];
    std::snprintf (text, sizeof text, "0x%08X", id);
    return text;
}

// Runs "PRAGMA foreign_keys = ON" whenever migrate ends, however it ends.
struct ForeignKeysOnAtExit
{
    Db& db;
    ~ForeignKeysOnAtExit() { foreignKeysOnNoThrow (db); }
};
} // namespace

// Expects ascending input. {1, 3} throws versionMissing with version 2, {1, 2, 2} throws
// versionTwice with version 2, and an empty list passes.
void checkNumbering (std::span<const std::int32_t> versions, std::string_view label)
{
    const std::string prefix (label);
    std::int32_t expected = 1;
    for (std::size_t i = 0; i < versions.size(); ++i)
    {
        const auto version = versions[i];
        // Tested before the gap, because a repeat also differs from expected: {1, 1} would
        // otherwise be reported as a missing version 2.
        if (i > 0 && version == versions[i - 1])
            throw MigrationError (MigrationError::Kind::versionTwice, version,
                                  prefix + ": version " + std::to_string (version) + " appears twice");
        if (version != expected)
            throw MigrationError (MigrationError::Kind::versionMissing, expected,
                                  prefix + ": versions must run 1, 2, 3... and version " + std::to_string (expected)
                                      + " is missing (the next is " + std::to_string (version) + ")");
        ++expected;
    }
}

AppliedMigrations readApplied (Db& db, std::string_view pathText)
{
    AppliedMigrations applied;
    {
        sqlite::Statement count (db, kCountObjects);
        // An aggregate without GROUP BY gives exactly one row, so the result of step needs no
        // test.
        count.step();
        applied.hasTable = count.getInt64 ("records") != 0;
        // Objects without a record table mean some other program's database. No objects at all is
        // a new store, returned below with hasTable false and no records.
        if (count.getInt64 ("objects") > 0 && ! applied.hasTable)
            throw MigrationError (MigrationError::Kind::notOurStore, 0,
                                  std::string (pathText) + " holds tables but no schema_migrations: it is not a store this program made");
    }
    if (! applied.hasTable)
        return applied;

    sqlite::Statement select (db, kSelectRecords);
    while (select.step())
    {
        const auto version = select.getInt64 ("version");
        auto name = select.getText ("name");
        const auto digest = select.getBlob ("sha256");
        // Both tests guard the lines below: the version is narrowed to 32 bits, and the digest is
        // copied into a fixed-size array that it must fill exactly.
        if (version < 1 || version > std::numeric_limits<std::int32_t>::max() || digest.size() != Digest().size())
            throw StoreError (StoreError::Kind::columnType, 0,
                              std::string (pathText) + ": schema_migrations holds a damaged record (version " + std::to_string (version)
                                  + ", a digest of " + std::to_string (digest.size()) + " bytes)");
        MigrationRecord record { std::int32_t (version), std::move (name), {} };
        std::copy (digest.begin(), digest.end(), record.sha256.begin());
        applied.records.push_back (std::move (record));
    }
    return applied;
}

// The checks build on each other: first the chain's own order, then records beyond its end, then
// gaps in the records, and only then text and names. A later check may index the chain because the
// earlier ones passed.
MigrationPlan compareMigrations (std::span<const Migration> chain, std::span<const MigrationRecord> records)
{
    // Position p must hold version p + 1, so that chain[version - 1] finds a migration below and
    // in migrate.
    for (std::size_t p = 0; p < chain.size(); ++p)
    {
        if (chain[p].version == std::int32_t (p + 1))
            continue;
        // Sorting a copy tells the faults apart. A gap or repeat throws from checkNumbering; {2,
        // 1} sorts to a valid 1, 2 and reaches the order error below with version 1.
        auto sorted = detail::versionsOf (chain);
        std::sort (sorted.begin(), sorted.end());
        checkNumbering (sorted, "the program's migrations");
        throw MigrationError (MigrationError::Kind::versionMissing, std::int32_t (p + 1),
                              "the program's migrations are not in version order");
    }

    std::vector<MigrationRecord> sorted (records.begin(), records.end());
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.version < b.version; });
    const auto newest = std::int32_t (chain.size());
    // Comes before the numbering check so that a newer store is named as such: records 1, 2, 5
    // against a chain of 3 give newerStore with 5, not a missing 3.
    if (! sorted.empty() && sorted.back().version > newest)
        throw MigrationError (MigrationError::Kind::newerStore, sorted.back().version,
                              "the database records migration " + std::to_string (sorted.back().version)
                                  + ", which this program does not know (it knows 1 to " + std::to_string (newest)
                                  + "): the database is newer than the program");

    checkNumbering (detail::versionsOf (sorted), "the database's applied migrations");

    for (const auto& record : sorted)
    {
        const auto& migration = chain[std::size_t (record.version - 1)];
        const auto program = Sha256::of (migration.sql);
        const auto v = std::to_string (record.version);
        // The digest covers the whole script text, so even a changed comment or space counts as an
        // edit. A record that is both edited and renamed is reported as edited.
        if (program != record.sha256)
            throw MigrationError (MigrationError::Kind::edited, record.version,
                                  "migration " + v + " (" + migration.name + ") was edited after it was applied: the database recorded "
                                      + hexDigest (record.sha256, 12) + ", the program's file is " + hexDigest (program, 12)
                                      + " (a fix is a new migration)",
                                  record.sha256, program);
        if (record.name != migration.name)
            throw MigrationError (MigrationError::Kind::nameChanged, record.version,
                                  "migration " + v + " was applied as " + inQuotes (record.name) + " and the program now calls it "
                                      + inQuotes (migration.name));
    }

    // The records are now known to run from 1 without gaps, so their count is the current version.
    // With 3 records and a chain of 5, current is 3 and pending is 4, 5.
    MigrationPlan plan { std::int32_t (sorted.size()), newest, {} };
    for (auto v = plan.current + 1; v <= newest; ++v)
        plan.pending.push_back (v);
    return plan;
}

// A plan that is returned has nothing pending. A new store checked against a non-empty chain
// throws too, with version 0.
MigrationPlan checkCurrent (Db& db, std::span<const Migration> chain)
{
    const auto pathText = sqlite::mainFileName (db);
    const auto applied = readApplied (db, pathText);
    auto plan = compareMigrations (chain, applied.records);
    if (! plan.pending.empty())
        throw MigrationError (MigrationError::Kind::readOnlyBehind, plan.current,
                              pathText + " is at migration " + std::to_string (plan.current) + " and this program's newest is "
                                  + std::to_string (plan.newest) + ": opened read-only, it cannot be migrated");
    return plan;
}

void checkApplicationId (Db& db, const sqlite::StoreProfile& profile, std::string_view pathText)
{
    // SQLite reports this field as a signed 32-bit number, so an id with its top bit set reads as
    // negative. The cast restores it: -1 becomes 0xFFFFFFFF.
    const auto found = std::uint32_t (sqlite::pragmaInt (db, "application_id", "application_id"));
    if (found != profile.applicationId)
        throw MigrationError (MigrationError::Kind::notOurStore, 0,
                              std::string (pathText) + " belongs to another program: its application_id is " + hexId (found)
                                  + ", this store's is " + hexId (profile.applicationId));
}

void foreignKeysOn (Db& db)
{
    db.exec ("PRAGMA foreign_keys = ON");
    sqlite::checkForeignKeys (db, sqlite::ForeignKeys::on, sqlite::mainFileName (db));
}

void foreignKeysOnNoThrow (Db& db) noexcept
{
    // The result is dropped because the destructor that calls this has no way to report it.
    sqlite3_exec (db.handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

// Needs an open transaction and an existing record table. Script and record then commit together
// or not at all.
void applyMigration (Db& db, const Migration& migration)
{
    const auto label = "migration " + std::to_string (migration.version) + " (" + migration.name + ")";
    // c_str() would end at the NUL while the digest covers the whole string, so the record would
    // vouch for text that never ran.
    if (migration.sql.find ('\0') != std::string::npos)
        throw StoreError (StoreError::Kind::exec, 0, label + " holds a NUL byte, and SQLite would run only the part before it");

    // SQLite consults the authorizer while it compiles a statement, and sqlite3_exec compiles the
    // script's statements one after another. It is removed before rc is tested, so neither a
    // failed script nor the insert below leaves or meets it.
    sqlite3_set_authorizer (db.handle(), &sqlite::detail::ScriptAuthorizer::decide, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec (db.handle(), migration.sql.c_str(), nullptr, nullptr, &error);
    sqlite3_set_authorizer (db.handle(), nullptr, nullptr);
    if (rc != SQLITE_OK)
    {
        // The message is copied before its buffer is freed. SQLite may give none, and then the
        // code's general text stands in.
        std::string why = error != nullptr ? std::string (error) : std::string (sqlite3_errstr (rc));
        sqlite3_free (error);
        throw StoreError (StoreError::Kind::exec, rc, label + " failed: " + why);
    }

    const auto digest = Sha256::of (migration.sql);
    sqlite::Statement insert (db, kInsertRecord);
    insert.bind (":version", migration.version)
        .bind (":name", migration.name)
        .bind (":sha256", std::span<const std::uint8_t> (digest));
    insert.stepDone();
}

// Runs before the commit, so a throw leaves the batch uncommitted. A plan going from 2 to 5 is
// labelled "migrations 3 to 5".
void checkForeignKeysAfter (Db& db, const MigrationPlan& plan)
{
    const auto label = "migrations " + std::to_string (plan.current + 1) + " to " + std::to_string (plan.newest);
    {
        // foreign_key_check reports rows, so a child table with no rows would hide a missing
        // parent table. This query looks at the schema alone and finds it.
        sqlite::Statement missing (db, kMissingParents);
        if (missing.step())
        {
            const auto child = missing.getText ("child");
            throw MigrationError (MigrationError::Kind::foreignKeys, plan.newest,
                                  label + " leave a foreign key from " + child + " to " + missing.getText ("parent")
                                      + ", a table that does not exist; none of them was applied",
                                  {}, {}, child);
        }
    }

    sqlite::Statement check (db, kForeignKeyCheck);
    if (! check.step())
        return;
    // The first row's values are copied out before the loop steps past it to count the rest.
    const auto table = check.getText ("table");
    // rowid is NULL when the child is a WITHOUT ROWID table, and the message then leaves it out.
    const auto rowid = check.isNull ("rowid") ? std::string() : " rowid " + std::to_string (check.getInt64 ("rowid"));
    const auto parent = check.getText ("parent");
    std::int64_t count = 1;
    while (check.step())
        ++count;
    throw MigrationError (MigrationError::Kind::foreignKeys, plan.newest,
                          label + " leave " + std::to_string (count) + " dangling foreign key(s), the first in " + table + rowid
                              + " -> " + parent + "; none of them was applied",
                          {}, {}, table);
}

namespace
{
// Goes through applyMigration like a real store, so the record table must exist before the first
// script. The database is gone once the function returns; only the schema list survives.
std::vector<SchemaObject> buildPristineSchema (std::span<const Migration> chain)
{
    Db db = sqlite::openFile (":memory:", sqlite::OpenMode::create);
    db.exec ("BEGIN");
    sqlite::Transaction transaction (db, sqlite::TransactionMode::begun);
    db.exec (kCreateRecords);
    for (const auto& migration : chain)
        applyMigration (db, migration);
    transaction.commit();
    return readSchema (db);
}

// The chain's identity: every script's version, name and text, each framed by its length.
Digest chainDigest (std::span<const Migration> chain)
{
    Sha256 digest;
    const auto feed = [&digest] (std::string_view bytes)
    {
        // The length prefix keeps field boundaries in the digest: "ab", "c" feeds 2:ab1:c while
        // "a", "bc" feeds 1:a2:bc. Plain joining would give both the same key.
        const auto length = std::to_string (bytes.size()) + ":";
        digest.update (length);
        digest.update (bytes);
    };
    for (const auto& migration : chain)
    {
        feed (std::to_string (migration.version));
        feed (migration.name);
        feed (migration.sql);
    }
    return digest.finish();
}
}

std::vector<SchemaObject> pristineSchema (std::span<const Migration> chain)
{
    // Without this, the build would still create the record table and the result would not be
    // empty.
    if (chain.empty())
        return {};
    // Applying the scripts is most of a store check's time, and its result depends on the scripts
    // alone: each chain's schema is built once per process.
    static std::mutex guard;
    static std::map<Digest, std::vector<SchemaObject>> built;
    const auto key = chainDigest (chain);
    {
        // Held for the lookup only; the build runs unlocked so that other chains need not wait for
        // it.
        const std::lock_guard lock (guard);
        if (const auto found = built.find (key); found != built.end())
            return found->second;
    }
    auto schema = buildPristineSchema (chain);
    const std::lock_guard lock (guard);
    // Two threads may build the same chain at once. emplace keeps the first entry and both callers
    // get a copy of that one. A build that throws stores nothing, so the next call tries again.
    return built.emplace (key, std::move (schema)).first->second;
}

MigrationPlan migrate (Db& db, const sqlite::StoreProfile& profile, std::span<const Migration> chain)
{
    // Declared first, so it covers a throw from any check below.
    ForeignKeysOnAtExit guard { db };
    const auto pathText = sqlite::mainFileName (db);
    // Precedes checkProfile, which would report a foreign file as a ProfileMismatch instead of
    // notOurStore.
    checkApplicationId (db, profile, pathText);

    // The connection may arrive with foreign keys either way, as openStore sets them by its
    // checkOnly argument. Whatever is found is taken as wanted, so this first check judges the
    // other settings.
    const auto foreignKeys = sqlite::pragmaInt (db, "foreign_keys", "foreign_keys") != 0 ? sqlite::ForeignKeys::on : sqlite::ForeignKeys::off;
    sqlite::checkProfile (db, profile, foreignKeys, sqlite::ReadOnly::no, pathText);

    // A first look without the exclusive lock, so a store that is already current never takes it.
    auto plan = compareMigrations (chain, readApplied (db, pathText).records);
    if (! plan.pending.empty())
    {
        // Scripts may rebuild tables in any order; references are checked once, after the batch.
        db.exec ("PRAGMA foreign_keys = OFF");
        sqlite::checkForeignKeys (db, sqlite::ForeignKeys::off, pathText);

        sqlite::Transaction transaction (db, sqlite::TransactionMode::exclusive);
        // Another connection may have migrated while we waited for the lock.
        const auto applied = readApplied (db, pathText);
        // The earlier plan may be stale. If it held 4 and 5 and another process has applied both,
        // pending is now empty and the loop below runs nothing.
        plan = compareMigrations (chain, applied.records);
        if (! applied.hasTable)
            db.exec (kCreateRecords);
        for (const auto version : plan.pending)
            applyMigration (db, chain[std::size_t (version - 1)]);
        checkForeignKeysAfter (db, plan);
        // A script that altered a checked setting is caught here, while the batch is still
        // uncommitted.
        sqlite::checkProfile (db, profile, sqlite::ForeignKeys::off, sqlite::ReadOnly::no, pathText);
        transaction.commit();
    }

    foreignKeysOn (db);
    sqlite::checkProfile (db, profile, sqlite::ForeignKeys::on, sqlite::ReadOnly::no, pathText);
    // The plan describes the store before the batch: current is the old version and pending lists
    // what was just applied.
    return plan;
}

} // namespace korvell::sql
