/*
 * Tests the migration runner against real database files in a temporary directory. A test usually
 * brings a store to a known version, runs a chain of scripts that succeeds or is refused, and then
 * reads the store back. After a refusal the error's kind and exact message are checked, often
 * together with the counts of schema objects and records and the foreign-key setting, to show that
 * nothing was left behind. The runner applies all pending migrations as one batch, so a failure in
 * one undoes the others too.
 */
#include "kit/sql/Migrate.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "TempDir.h"
#include "Thrown.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvell::sql;
using sqlite::Db;
using sqlite::kLibraryProfile;
using sqlite::OpenMode;
using sqlite::Statement;
using sqlite::StoreError;
using Kind = MigrationError::Kind;

namespace
{
// The seed row has a fixed key, so running this script twice would fail or be noticed in the row
// count. It is also the parent that a valid child row can refer to.
const std::string kFirst = "CREATE TABLE parent (id INTEGER PRIMARY KEY, label TEXT NOT NULL);"
                           "INSERT INTO parent (id, label) VALUES (1, 'seed');";
const std::string kSecond = "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL REFERENCES parent (id));";

// The test framework builds a new fixture for each test, so no test sees another's store. Within
// one test, each call to open works on the same file, which is how a test closes a store and comes
// back to it.
class MigrateFixture : public ::testing::Test
{
protected:
    Db open() { return sqlite::openStore (path, kLibraryProfile, OpenMode::create); }

    // The query must name its result column n, and only its first row is read.
    std::int64_t count (Db& db, const std::string& sql)
    {
        Statement s (db, sql);
        s.step();
        return s.getInt64 ("n");
    }
    // Counts tables, indexes and triggers, including the records table itself. Zero after a failed
    // first run therefore means that even schema_migrations was rolled back.
    std::int64_t objects (Db& db) { return count (db, "SELECT count(*) AS n FROM sqlite_schema"); }
    std::int64_t records (Db& db) { return count (db, "SELECT count(*) AS n FROM schema_migrations"); }
    // SQLite keeps this setting per connection, so it has to be read from the same Db that ran the
    // migration.
    std::int64_t foreignKeys (Db& db) { return sqlite::pragmaInt (db, "foreign_keys", "foreign_keys"); }

    // A store at version 1 of the test chain.
    Db atFirst()
    {
        Db db = open();
        migrate (db, kLibraryProfile, std::vector<Migration> { { 1, "first", kFirst } });
        return db;
    }

    // Must stay above path: members are initialised in the order of declaration, and path is made
    // from dir.
    TempDir dir;
    std::filesystem::path path = dir.file ("store.db");
    std::vector<Migration> chain { { 1, "first", kFirst }, { 2, "second", kSecond } };
};
} // namespace

TEST_F (MigrateFixture, ANewStoreGetsTheWholeChainAndItsRecords)
{
    Db db = open();
    // The plan describes the store as it was found, so current is 0 although both migrations have
    // run by the time it is returned. The second call below reports 2 and nothing pending.
    const auto plan = migrate (db, kLibraryProfile, chain);
    EXPECT_EQ (plan.current, 0);
    EXPECT_EQ (plan.newest, 2);
    EXPECT_EQ (plan.pending, (std::vector<std::int32_t> { 1, 2 }));
    EXPECT_EQ (foreignKeys (db), 1);

    Statement s (db, "SELECT version, name, sha256, applied_at FROM schema_migrations ORDER BY version");
    for (const auto& migration : chain)
    {
        ASSERT_TRUE (s.step());
        EXPECT_EQ (s.getInt64 ("version"), migration.version);
        EXPECT_EQ (s.getText ("name"), migration.name);
        // The record holds the digest of the script's text, which is what later reveals an edited
        // script.
        const auto digest = Sha256::of (migration.sql);
        const auto stored = s.getBlob ("sha256");
        EXPECT_TRUE (std::equal (stored.begin(), stored.end(), digest.begin(), digest.end()));
        // The bound also catches a time stored in seconds, which would be about a thousand times
        // too small.
        EXPECT_GT (s.getInt64 ("applied_at"), 1'600'000'000'000); // Unix milliseconds
    }
    // No row may follow the two that the chain accounts for.
    EXPECT_FALSE (s.step());

    const auto again = migrate (db, kLibraryProfile, chain);
    EXPECT_EQ (again.current, 2);
    EXPECT_TRUE (again.pending.empty());
    EXPECT_EQ (records (db), 2);
    EXPECT_EQ (checkCurrent (db, chain).current, 2);
}

TEST_F (MigrateFixture, AStoreBehindGetsOnlyWhatItLacks)
{
    Db db = atFirst();
    const auto plan = migrate (db, kLibraryProfile, chain);
    EXPECT_EQ (plan.current, 1);
    EXPECT_EQ (plan.pending, (std::vector<std::int32_t> { 2 }));
    EXPECT_EQ (count (db, "SELECT count(*) AS n FROM parent"), 1); // the seed row was not inserted twice
    EXPECT_EQ (records (db), 2);
}

TEST_F (MigrateFixture, RefusesARecordThatDoesNotFitTheProgramAndWritesNothing)
{
    {
        // The inner block closes this connection before the cases open the file again, so they
        // judge what was stored and not what a connection remembers.
        Db db = open();
        migrate (db, kLibraryProfile, chain);
    }
    // A single trailing space leaves the SQL's meaning alone but changes its digest, and that is
    // enough to be refused.
    const auto edited = std::vector<Migration> { { 1, "first", kFirst + " " }, chain[1] };
    const auto renamed = std::vector<Migration> { { 1, "primero", kFirst }, chain[1] };
    const auto recorded = Sha256::of (kFirst);
    const auto program = Sha256::of (kFirst + " ");

    struct Case
    {
        std::vector<Migration> chain;
        Kind kind;
        std::int32_t version;
        std::string message;
    };
    // The third chain knows only version 1 while the store records 2. The last one has both
    // versions but starts with 2, and the error names version 1, the one due at that place.
    const std::vector<Case> cases {
        { edited, Kind::edited, 1,
          "migration 1 (first) was edited after it was applied: the database recorded " + hexDigest (recorded, 12)
              + ", the program's file is " + hexDigest (program, 12) + " (a fix is a new migration)" },
        { renamed, Kind::nameChanged, 1, "migration 1 was applied as \"first\" and the program now calls it \"primero\"" },
        { { chain[0] }, Kind::newerStore, 2,
          "the database records migration 2, which this program does not know (it knows 1 to 1): the database is newer than the program" },
        { { chain[1], chain[0] }, Kind::versionMissing, 1, "the program's migrations are not in version order" },
    };
    for (const auto& c : cases)
    {
        // All cases reopen the same store. The check for two records after each refusal also
        // confirms that the next case starts from an unchanged file.
        Db db = open();
        const auto error = thrownBy<MigrationError> ([&] { migrate (db, kLibraryProfile, c.chain); });
        EXPECT_EQ (error.kind(), c.kind);
        EXPECT_EQ (error.version(), c.version);
        EXPECT_EQ (std::string (error.what()), c.message);
        EXPECT_EQ (records (db), 2);
        EXPECT_EQ (foreignKeys (db), 1);
        if (c.kind == Kind::edited)
        {
            EXPECT_EQ (error.recorded(), recorded);
            EXPECT_EQ (error.program(), program);
            EXPECT_EQ (hexDigest (recorded, 12).size(), 12u);
        }
        // Checking only refuses the same way.
        EXPECT_EQ (thrownBy<MigrationError> ([&] { checkCurrent (db, c.chain); }).kind(), c.kind);
    }
}

TEST_F (MigrateFixture, CheckingOnlyRefusesAStoreBehind)
{
    // The returned connection is dropped at the end of this statement, so the file is closed
    // before it is opened read-only.
    atFirst();
    Db db = sqlite::openStore (path, kLibraryProfile, OpenMode::readOnly, sqlite::CheckOnly::yes);
    const auto error = thrownBy<MigrationError> ([&] { checkCurrent (db, chain); });
    EXPECT_EQ (error.kind(), Kind::readOnlyBehind);
    // The version here is the one the store has reached, not the missing one.
    EXPECT_EQ (error.version(), 1);
    EXPECT_EQ (std::string (error.what()), path.string() + " is at migration 1 and this program's newest is 2: opened read-only, it cannot be migrated");
}

TEST_F (MigrateFixture, AFileWithTablesButNoRecordsIsNotOurs)
{
    {
        // The table is made without running any migration, and the connection closes with the
        // block. The file then has a schema but no records to judge it by.
        Db db = open();
        db.exec ("CREATE TABLE stranger (x INTEGER)");
    }
    Db db = open();
    const auto error = thrownBy<MigrationError> ([&] { migrate (db, kLibraryProfile, chain); });
    EXPECT_EQ (error.kind(), Kind::notOurStore);
    EXPECT_EQ (std::string (error.what()), path.string() + " holds tables but no schema_migrations: it is not a store this program made");
}

TEST_F (MigrateFixture, AnotherApplicationIdIsNotOurs)
{
    Db db = sqlite::openFile (path, OpenMode::create);
    // 305419896 is 0x12345678 in decimal, the form in which the message shows it.
    db.exec ("PRAGMA application_id = 305419896");
    const auto error = thrownBy<MigrationError> ([&] { migrate (db, kLibraryProfile, chain); });
    EXPECT_EQ (error.kind(), Kind::notOurStore);
    EXPECT_EQ (std::string (error.what()), path.string() + " belongs to another program: its application_id is 0x12345678, this store's is 0x51564C42");
}

TEST_F (MigrateFixture, ADamagedRecordIsRefused)
{
    {
        Db db = atFirst();
        db.exec ("PRAGMA ignore_check_constraints = ON; UPDATE schema_migrations SET sha256 = x'00'");
    }
    Db db = open();
    // A damaged record is a StoreError, unlike a sound record that disagrees with the chain, which
    // is a MigrationError.
    const auto error = thrownBy<StoreError> ([&] { migrate (db, kLibraryProfile, chain); });
    EXPECT_EQ (error.kind(), StoreError::Kind::columnType);
    EXPECT_EQ (std::string (error.what()), path.string() + ": schema_migrations holds a damaged record (version 1, a digest of 1 bytes)");
}

TEST_F (MigrateFixture, ScriptsMayNotTouchRecordsTransactionsAttachmentsOrSettings)
{
    // Each script first creates a table, so a refusal shows that the whole batch was undone.
    const std::vector<std::string> refused {
        "PRAGMA user_version = 7",
        "PRAGMA foreign_keys = ON",
        "PRAGMA journal_mode = wal",
        "BEGIN",
        "COMMIT",
        "ATTACH DATABASE ':memory:' AS other",
        "DETACH DATABASE other",
        "INSERT INTO schema_migrations (version, name, sha256) VALUES (9, 'x', zeroblob(32))",
        "UPDATE schema_migrations SET name = 'x'",
        "DELETE FROM schema_migrations",
        "DROP TABLE schema_migrations",
        "ALTER TABLE Schema_Migrations ADD COLUMN extra INTEGER",
        "CREATE TRIGGER spy AFTER INSERT ON schema_migrations BEGIN SELECT 1; END",
        "CREATE TEMP TRIGGER spy AFTER DELETE ON schema_migrations BEGIN SELECT 1; END",
    };
    for (const auto& statement : refused)
    {
        // Each pass can start from atFirst on the same file because migration 1 is already
        // recorded and is not applied again.
        Db db = atFirst();
        const auto before = objects (db);
        // The forbidden statement comes second, after a CREATE TABLE that would succeed. If only
        // the failing statement were undone, the object count would be one higher.
        const std::vector<Migration> bad { chain[0], { 2, "bad", "CREATE TABLE made (id INTEGER PRIMARY KEY);\n" + statement + ";" } };
        const auto error = thrownBy<StoreError> ([&] { migrate (db, kLibraryProfile, bad); });
        EXPECT_EQ (error.kind(), StoreError::Kind::exec) << statement;
        EXPECT_EQ (error.code(), 23) << statement; // SQLITE_AUTH
        EXPECT_EQ (std::string (error.what()), "migration 2 (bad) failed: not authorized") << statement;
        EXPECT_EQ (objects (db), before) << statement;
        EXPECT_EQ (records (db), 1) << statement;
        EXPECT_EQ (foreignKeys (db), 1) << statement;
        EXPECT_EQ (sqlite::pragmaInt (db, "user_version", "user_version"), 0);
    }

    Db db = atFirst();
    const std::vector<Migration> looking { chain[0], { 2, "looking", "CREATE TABLE made (id INTEGER PRIMARY KEY); PRAGMA table_info(made);"
                                                                      "SELECT name FROM pragma_table_info('made');" } };
    EXPECT_EQ (migrate (db, kLibraryProfile, looking).pending, (std::vector<std::int32_t> { 2 }));
}

TEST_F (MigrateFixture, AScriptWithANulByteIsRefused)
{
    Db db = open();
    // The explicit length keeps the part after the NUL: 27 characters, the NUL itself and 13 more
    // make 41. Without it the string would end at the NUL and the test would pass a valid script.
    const std::vector<Migration> bad { { 1, "nul", std::string ("CREATE TABLE a (x INTEGER);\0DROP TABLE a;", 41) } };
    const auto error = thrownBy<StoreError> ([&] { migrate (db, kLibraryProfile, bad); });
    EXPECT_EQ (error.kind(), StoreError::Kind::exec);
    // Code 0 shows that no SQLite error lies behind this refusal, and the empty schema that the
    // first part was not run either.
    EXPECT_EQ (error.code(), 0);
    EXPECT_EQ (std::string (error.what()), "migration 1 (nul) holds a NUL byte, and SQLite would run only the part before it");
    EXPECT_EQ (objects (db), 0);
}

TEST_F (MigrateFixture, AFailingScriptUndoesTheWholeBatch)
{
    Db db = open();
    // Migration 1 is valid and pending too. The object count of 0 shows that it was undone
    // together with migration 2.
    const std::vector<Migration> bad { chain[0], { 2, "broken", "CREATE TABLE ok (x INTEGER); INSERT INTO nowhere (x) VALUES (1);" } };
    const auto error = thrownBy<StoreError> ([&] { migrate (db, kLibraryProfile, bad); });
    EXPECT_EQ (error.code(), 1);
    EXPECT_EQ (std::string (error.what()), "migration 2 (broken) failed: no such table: nowhere");
    EXPECT_EQ (objects (db), 0);
    EXPECT_EQ (foreignKeys (db), 1);
}

TEST_F (MigrateFixture, ABatchThatBreaksAForeignKeyIsUndone)
{
    struct Case
    {
        std::string script;
        std::string table;
        std::string message;
    };
    // The first table is empty, yet its reference to a missing table is enough. In the second case
    // row 4 refers to the seed row and is fine, while 5 and 6 dangle, which gives a count of 2 and
    // rowid 5 as the first. The third table has no rowid, so its message leaves that part out.
    const std::vector<Case> cases {
        { "CREATE TABLE orphan (id INTEGER PRIMARY KEY, p INTEGER REFERENCES nowhere (id));", "orphan",
          "migrations 2 to 2 leave a foreign key from orphan to nowhere, a table that does not exist; none of them was applied" },
        { kSecond + "INSERT INTO child (id, parent_id) VALUES (4, 1), (5, 77), (6, 78);", "child",
          "migrations 2 to 2 leave 2 dangling foreign key(s), the first in child rowid 5 -> parent; none of them was applied" },
        { "CREATE TABLE keyed (k TEXT PRIMARY KEY, p INTEGER REFERENCES parent (id)) WITHOUT ROWID; INSERT INTO keyed (k, p) VALUES ('a', 9);",
          "keyed", "migrations 2 to 2 leave 1 dangling foreign key(s), the first in keyed -> parent; none of them was applied" },
    };
    for (const auto& c : cases)
    {
        Db db = atFirst();
        const auto before = objects (db);
        const std::vector<Migration> bad { chain[0], { 2, "bad", c.script } };
        // The scripts themselves run through without an error; the broken references are found
        // afterwards, before the batch is kept.
        const auto error = thrownBy<MigrationError> ([&] { migrate (db, kLibraryProfile, bad); });
        EXPECT_EQ (error.kind(), Kind::foreignKeys);
        EXPECT_EQ (error.version(), 2);
        EXPECT_EQ (error.table(), c.table);
        EXPECT_EQ (std::string (error.what()), c.message);
        EXPECT_EQ (objects (db), before);
        EXPECT_EQ (records (db), 1);
        EXPECT_EQ (foreignKeys (db), 1);
    }
}

TEST_F (MigrateFixture, RefusesToMigrateInsideAnOpenTransaction)
{
    // SQLite ignores a foreign-key switch inside a transaction, so the scripts would run with checks on.
    Db db = open();
    // The order matters: the setting must be on before BEGIN, since inside the transaction it can
    // no longer change. The runner wants it at 0 for its scripts, cannot get that, and reports the
    // mismatch.
    db.exec ("PRAGMA foreign_keys = ON; BEGIN");
    const auto error = thrownBy<sqlite::ProfileMismatch> ([&] { migrate (db, kLibraryProfile, chain); });
    EXPECT_EQ (error.setting(), sqlite::ProfileMismatch::foreignKeys);
    EXPECT_EQ (error.wanted(), "0");
}

TEST_F (MigrateFixture, ASecondConnectionFindsNothingLeftToApply)
{
    Db first = open();
    // Both connections are open before either migrates, so the second cannot rely on what it saw
    // when it was opened. It has to read the records anew to find that nothing is pending.
    Db second = open();
    migrate (first, kLibraryProfile, chain);
    EXPECT_TRUE (migrate (second, kLibraryProfile, chain).pending.empty());
    EXPECT_EQ (records (second), 2);
}
