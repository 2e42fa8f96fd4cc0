/*
 * Exercises the opening of SQLite stores on real files in a temporary directory: which profiles
 * are valid, what the open modes create or refuse, which settings a new store gets, and how a file
 * with other settings is reported. makeStore builds files by hand, without openStore, so that a
 * single setting can be made to differ. thrownBy hands back the expected exception, whose kind and
 * message are then compared. The refusal tests also look at the file afterwards, since a refused
 * open must not change it.
 */
#include "kit/sql/OpenStore.h"

#include "kit/sql/MigrationError.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "TempDir.h"
#include "Thrown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korvell::sql::sqlite;
using korvell::sql::MigrationError;
using Kind = StoreError::Kind;

namespace
{
// A store made by hand with a header other than the library's.
void makeStore (const std::filesystem::path& path, int pageSize, int autoVacuum, std::uint32_t applicationId, const char* journal = "delete")
{
    Db db = openFile (path, OpenMode::create);
    // The order matters: page size and auto-vacuum must be set while the database is still empty,
    // and the CREATE TABLE at the end gives the file content. SQLite takes application_id as a
    // signed 32-bit number, hence the cast before it is printed.
    db.exec ("PRAGMA page_size = " + std::to_string (pageSize) + "; PRAGMA auto_vacuum = " + std::to_string (autoVacuum)
             + "; PRAGMA application_id = " + std::to_string (std::int32_t (applicationId)) + "; PRAGMA journal_mode = " + journal
             + "; CREATE TABLE x (a INTEGER)");
}

std::int64_t pragma (Db& db, const char* name) { return pragmaInt (db, name, name); }
} // namespace

TEST (StoreProfile, ValidateRefusesOnlyWhatSqliteCannotHonour)
{
    struct Case
    {
        StoreProfile profile;
        const char* message; // nullptr: accepted
    };
    // Starts from a valid profile and changes one field of the copy, so a refusal can only come
    // from that field.
    auto with = [] (auto change) {
        StoreProfile p = kLibraryProfile;
        change (p);
        return p;
    };
    // The page sizes probe both ends and both rules: 512 and 65536 are accepted, 256 and 131072
    // are powers of two just outside the range, and 3000 lies inside it but is no power of two. A
    // busy timeout of 0 is valid, -1 is not.
    const std::vector<Case> cases {
        { kLibraryProfile, nullptr },
        { kPackProfile, nullptr },
        { with ([] (auto& p) { p.applicationId = 0; }), "a store profile needs a non-zero applicationId" },
        { with ([] (auto& p) { p.pageSize = 256; }), "pageSize 256 is not a power of two from 512 to 65536" },
        { with ([] (auto& p) { p.pageSize = 131072; }), "pageSize 131072 is not a power of two from 512 to 65536" },
        { with ([] (auto& p) { p.pageSize = 3000; }), "pageSize 3000 is not a power of two from 512 to 65536" },
        { with ([] (auto& p) { p.pageSize = -1024; }), "pageSize -1024 is not a power of two from 512 to 65536" },
        { with ([] (auto& p) { p.pageSize = 512; }), nullptr },
        { with ([] (auto& p) { p.pageSize = 65536; }), nullptr },
        { with ([] (auto& p) { p.busyTimeoutMs = -1; }), "busyTimeoutMs -1 is negative" },
        { with ([] (auto& p) { p.busyTimeoutMs = 0; }), nullptr },
    };
    for (const auto& c : cases)
    {
        if (c.message == nullptr)
        {
            EXPECT_NO_THROW (StoreProfile::validate (c.profile));
            continue;
        }
        const auto error = thrownBy<StoreError> ([&] { StoreProfile::validate (c.profile); });
        EXPECT_EQ (error.kind(), Kind::badProfile);
        EXPECT_STREQ (error.what(), c.message);
    }
}

TEST (StoreProfile, ApplicationIdsAreTheirFourCharactersBigEndian)
{
    // Both ids are below 0x80000000, so they stay the same number in SQLite's signed field.
    // 0x51564C42 is the 1364610114 and 0x43414250 the 1128350288 that a mismatch message shows in
    // decimal.
    EXPECT_EQ (kLibraryProfile.applicationId, 0x51564C42u);
    EXPECT_EQ (kPackProfile.applicationId, 0x43414250u);
}

TEST (OpenStore, NeverCreatesOutsideCreateMode)
{
    TempDir dir;
    const auto missing = dir.file ("missing.db");
    // The unnamed stream creates the file and closes it again at the end of the statement, leaving
    // zero bytes.
    std::ofstream (dir.file ("empty.db"));
    const auto empty = dir.text ("empty.db");

    struct Case
    {
        std::filesystem::path path;
        OpenMode mode;
        std::string message;
    };
    // SQLite would open "" as a temporary database and ":memory:" as one in memory, both without
    // an error, so these names have to be refused by themselves. They stand in quotes in the
    // message because an empty name would otherwise be invisible.
    const std::vector<Case> cases {
        { missing, OpenMode::readWrite, "no database at " + missing.string() + ": unable to open database file" },
        { missing, OpenMode::readOnly, "no database at " + missing.string() + ": unable to open database file" },
        { "", OpenMode::readWrite, "no database at \"\": SQLite makes a new one for this name, it never opens one" },
        { ":memory:", OpenMode::readOnly, "no database at \":memory:\": SQLite makes a new one for this name, it never opens one" },
        { empty, OpenMode::readWrite, empty + " is empty: there is no store in it" },
        { empty, OpenMode::readOnly, empty + " is empty: there is no store in it" },
    };
    for (const auto& c : cases)
    {
        const auto error = thrownBy<StoreError> ([&] { openStore (c.path, kLibraryProfile, c.mode); });
        EXPECT_EQ (error.kind(), Kind::noStore) << c.message;
        EXPECT_EQ (std::string (error.what()), c.message);
    }
    // The refusals must leave no trace: the missing file was not created on the way, and the empty
    // one did not get a database header.
    EXPECT_FALSE (std::filesystem::exists (missing));
    EXPECT_EQ (std::filesystem::file_size (empty), 0u);
}

TEST (OpenStore, ANewStoreGetsEverySettingOfItsProfile)
{
    TempDir dir;
    for (const auto& [name, profile] : { std::pair { "lib.db", kLibraryProfile }, std::pair { "pack.db", kPackProfile } })
    {
        std::ofstream (dir.file ("zero-" + std::string (name))); // a zero-byte file becomes a store too
        for (const auto& path : { dir.file (name), dir.file ("zero-" + std::string (name)) })
        {
            Db db = openStore (path, profile, OpenMode::create);
            EXPECT_EQ (std::uint32_t (pragma (db, "application_id")), profile.applicationId);
            EXPECT_EQ (pragma (db, "page_size"), profile.pageSize);
            EXPECT_EQ (pragma (db, "auto_vacuum"), profile.autoVacuum);
            EXPECT_EQ (pragmaText (db, "journal_mode", "journal_mode"), "delete");
            EXPECT_EQ (pragma (db, "synchronous"), 2);
            EXPECT_EQ (pragma (db, "fullfsync"), 1);
            EXPECT_EQ (pragmaInt (db, "busy_timeout", "timeout"), 5000);
            EXPECT_EQ (pragma (db, "trusted_schema"), 0);
            EXPECT_EQ (pragma (db, "foreign_keys"), 0); // on again only once migrated
            // The settings must have reached the file and not just the connection, so even the
            // file that began with zero bytes now has content.
            EXPECT_GT (fileSize (db, path.string()), 0);
        }
    }
    // Reopened, checking only: the same settings, and foreign keys on.
    Db again = openStore (dir.file ("lib.db"), kLibraryProfile, OpenMode::readWrite, CheckOnly::yes);
    EXPECT_EQ (pragma (again, "foreign_keys"), 1);
    // Opened while the read-write connection is still alive, so the check must not need the file
    // to itself.
    Db readOnly = openStore (dir.file ("lib.db"), kLibraryProfile, OpenMode::readOnly, CheckOnly::yes);
    EXPECT_EQ (pragma (readOnly, "foreign_keys"), 1);
}

TEST (OpenStore, DefensiveModeRefusesSchemaTampering)
{
    TempDir dir;
    Db db = openStore (dir.file ("lib.db"), kLibraryProfile, OpenMode::create);
    // Defensive mode makes SQLite ignore writable_schema = ON, so the UPDATE of sqlite_schema is
    // what throws. It fails although the new store has no schema rows to change.
    EXPECT_THROW (db.exec ("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = ''"), StoreError);
}

TEST (OpenStore, AFileMadeWithOtherSettingsIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    const auto libraryId = std::to_string (kLibraryProfile.applicationId);
    StoreProfile packWithLibraryId = kPackProfile;
    // With the pack's own id the file would differ in application id as well. Sharing the
    // library's id leaves auto-vacuum as the mismatch to be reported.
    packWithLibraryId.applicationId = kLibraryProfile.applicationId;

    struct Case
    {
        const char* file;
        std::function<void (const std::filesystem::path&)> make;
        StoreProfile profile;
        OpenMode mode;
        std::int32_t setting;
        std::string wanted;
        std::string found;
    };
    // The hand-made files depart from the wanted profile in the setting named on the next line,
    // under different open modes, so create mode must not adapt an existing file either.
    // 0x12345678 is reported as the decimal 305419896.
    const std::vector<Case> cases {
        { "small-pages.db", [] (auto& p) { makeStore (p, 4096, 2, kLibraryProfile.applicationId); }, kLibraryProfile, OpenMode::create,
          ProfileMismatch::pageSize, "16384", "4096" },
        { "library.db", [] (auto& p) { makeStore (p, 16384, 2, kLibraryProfile.applicationId); }, packWithLibraryId, OpenMode::readWrite,
          ProfileMismatch::autoVacuum, "0", "2" },
        { "wal.db", [] (auto& p) { makeStore (p, 16384, 2, kLibraryProfile.applicationId, "wal"); }, kLibraryProfile, OpenMode::readOnly,
          ProfileMismatch::journalMode, "delete", "wal" },
        { "foreign.db", [] (auto& p) { makeStore (p, 16384, 2, 0x12345678); }, kLibraryProfile, OpenMode::create,
          ProfileMismatch::applicationId, libraryId, "305419896" },
    };
    for (const auto& c : cases)
    {
        const auto path = dir.file (c.file);
        c.make (path);
        const auto sizeBefore = std::filesystem::file_size (path);
        // Calls openConfigured and not openStore, because openStore turns an application id
        // mismatch into a MigrationError, which would hide the ProfileMismatch wanted here.
        const auto error = thrownBy<ProfileMismatch> ([&] { openConfigured (path, c.profile, ForeignKeys::off, c.mode); });
        EXPECT_EQ (error.kind(), Kind::profileMismatch);
        // The SQLite result code stays 0, since no SQLite call failed: the file was readable and
        // merely has other settings.
        EXPECT_EQ (error.code(), 0);
        EXPECT_EQ (error.setting(), c.setting) << c.file;
        EXPECT_EQ (error.wanted(), c.wanted) << c.file;
        EXPECT_EQ (error.found(), c.found) << c.file;
        EXPECT_EQ (std::string (error.what()), path.string() + ": the store needs " + std::string (ProfileMismatch::settingName (c.setting))
                                                   + " = " + c.wanted + ", the database has " + c.found);
        EXPECT_EQ (std::filesystem::file_size (path), sizeBefore) << c.file;
    }
}

TEST (OpenStore, AnotherProgramsFileIsReportedAsNotOurs)
{
    TempDir dir;
    const auto path = dir.file ("pack.cabpack");
    Db pack = openStore (path, kPackProfile, OpenMode::create);
    // Assigning an empty Db drops the first connection, so the next open meets a closed file.
    pack = Db();

    const auto error = thrownBy<MigrationError> ([&] { openStore (path, kLibraryProfile, OpenMode::create); });
    EXPECT_EQ (error.kind(), MigrationError::Kind::notOurStore);
    EXPECT_EQ (std::string (error.what()), path.string() + ": the store needs application_id = 1364610114, the database has 1128350288"
                                               ": the file belongs to another program");

    // Every other mismatch passes through unchanged.
    StoreProfile otherPages = kPackProfile;
    // The id still matches the pack file, so the open gets past the question of whose file it is
    // and fails on the page size.
    otherPages.pageSize = 4096;
    EXPECT_THROW (openStore (path, otherPages, OpenMode::create), ProfileMismatch);
}

TEST (OpenStore, AReadOnlyOpenAcceptsAnyRollbackJournal)
{
    TempDir dir;
    const auto path = dir.file ("truncate.db");
    // SQLite records WAL in the file header, but the choice among rollback journals belongs to the
    // connection. The "truncate" set here is gone with makeStore's connection, and a new one
    // reports "delete".
    makeStore (path, 16384, 2, kLibraryProfile.applicationId, "truncate");
    Db db = openStore (path, kLibraryProfile, OpenMode::readOnly);
    EXPECT_EQ (pragmaText (db, "journal_mode", "journal_mode"), "delete");
}

TEST (OpenStoreAsOrdinaryUser, AWriteProtectedFileIsNotAStore)
{
    // The effective user id decides file access, and root would be able to write the locked file.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through file permissions";
    TempDir dir;
    const auto path = dir.file ("locked.db");
    makeStore (path, 16384, 2, kLibraryProfile.applicationId);
    // This replaces the whole permission set, leaving no write bit. SQLite then falls back to a
    // read-only connection instead of failing, so the opening has to notice this itself and
    // refuse.
    std::filesystem::permissions (path, std::filesystem::perms::owner_read);
    const auto error = thrownBy<StoreError> ([&] { openStore (path, kLibraryProfile, OpenMode::readWrite); });
    EXPECT_EQ (error.kind(), Kind::open);
    EXPECT_EQ (std::string (error.what()), path.string() + " can only be opened read-only: a store must be writable");
}

TEST (OpenStore, APragmaWithoutARowIsRefused)
{
    TempDir dir;
    Db db = openStore (dir.file ("lib.db"), kLibraryProfile, OpenMode::create);
    const auto error = thrownBy<StoreError> ([&] { pragmaInt (db, "foreign_key_check", "table"); });
    EXPECT_EQ (error.kind(), Kind::step);
    EXPECT_STREQ (error.what(), "PRAGMA foreign_key_check returned no row");
}

TEST (Db, HardensTheConnectionAndTellsWhenItsFileMoved)
{
    TempDir dir;
    Db db = openFile (dir.file ("a.db"), OpenMode::create);
    db.exec ("CREATE TABLE t (x INTEGER)");
    EXPECT_FALSE (db.mainFileMoved());

    // The flags are read back from the connection after they are set, and defensive mode is
    // switched off again to show that the getter follows the setter both ways.
    db.setDefensive (true, "a.db");
    db.setTrustedSchema (false, "a.db");
    EXPECT_TRUE (db.defensive());
    EXPECT_FALSE (db.trustedSchema());
    db.setDefensive (false, "a.db");
    EXPECT_FALSE (db.defensive());

    db.setBusyTimeout (1234);
    EXPECT_EQ (pragmaInt (db, "busy_timeout", "timeout"), 1234);

    // The open connection keeps its hold on the renamed file, while its old path no longer leads
    // there. That difference is what mainFileMoved reports.
    std::filesystem::rename (dir.file ("a.db"), dir.file ("b.db"));
    EXPECT_TRUE (db.mainFileMoved());
    EXPECT_TRUE (Db().mainFileMoved()) << "no connection, no file to vouch for";
}
