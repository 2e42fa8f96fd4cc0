#include "TestFolders.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/Checked.h"
#include "persist/ConnectionState.h"
#include "persist/ForeignFile.h"
#include "persist/LibraryInUse.h"
#include "persist/Opened.h"

#include <juce_core/juce_core.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;

constexpr std::int64_t kQvlb = 0x51564C42; // "QVLB" read as a big-endian number

class LibraryFile : public testing::TempFolders
{
protected:
    std::string defaultLibrary() const { return (data / "library.db").string(); }

    // A library made the way the program makes one, closed again.
    std::string makeLibrary (const fs::path& path) const
    {
        auto made = Library::open (path.string(), [] (const std::string&) {}, false, -1);
        EXPECT_TRUE (made.ok()) << made.failure().message;
        return path.string();
    }

    // A plain SQLite file made by running the script on a new connection.
    static std::string makeDatabase (const fs::path& path, const std::string& script)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::create);
        db.exec (script);
        return path.string();
    }

    static void exec (const std::string& path, const std::string& script)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readWrite);
        db.exec (script);
    }

    static std::int64_t scalar (const std::string& path, const std::string& sql)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, sql);
        EXPECT_TRUE (s.step());
        return s.getInt64 ("v");
    }

    // Copies the file and its journal in the middle of a write that has already spilled pages
    // into the file: the copy is a library whose last write was cut short.
    static std::string cutShortCopy (const std::string& source, const fs::path& copy)
    {
        auto db = sqlite::openFile (source, sqlite::OpenMode::readWrite);
        db.exec ("PRAGMA cache_size = 2");
        db.exec ("BEGIN IMMEDIATE");
        db.exec ("CREATE TABLE junk (x BLOB)");
        db.exec ("INSERT INTO junk (x) VALUES (zeroblob(2000000))");
        fs::copy_file (source, copy);
        fs::copy_file (source + "-journal", copy.string() + "-journal");
        db.exec ("ROLLBACK");
        return copy.string();
    }

    static bool lockedHere (const std::string& path)
    {
        const LockFile probe (*fileIdentity (path), path);
        return probe.state() == LockState::heldElsewhere;
    }
};

TEST_F (LibraryFile, ANewDefaultLibraryCarriesTheWholeProfile)
{
    const auto path = (data / "nested" / "library.db").string();
    auto opened = open (path, OpenMode::defaultPath, {});
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    auto& db = opened.value().store->library.db;

    struct Case { const char* pragma; const char* column; std::int64_t value; };
    const Case cases[] = {
        { "application_id", "application_id", kQvlb },
        { "page_size", "page_size", 16384 },
        { "auto_vacuum", "auto_vacuum", 2 },
        { "synchronous", "synchronous", 2 },
        { "fullfsync", "fullfsync", 1 },
        { "foreign_keys", "foreign_keys", 1 },
        { "busy_timeout", "timeout", 5000 },
        { "trusted_schema", "trusted_schema", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sqlite::pragmaInt (db, c.pragma, c.column), c.value) << c.pragma;
    EXPECT_EQ (sqlite::pragmaText (db, "journal_mode", "journal_mode"), "delete");
    EXPECT_EQ (sqlite::pragmaInt (db, "page_count", "page_count") > 1, true) << "the schema is in";

    EXPECT_EQ (opened.value().path, fs::canonical (path).string());
    EXPECT_TRUE (isHeldHere (path));
    EXPECT_TRUE (lockedHere (path));
    EXPECT_TRUE (fs::exists (data / "locks" / lockFileName (*fileIdentity (path))));
}

TEST_F (LibraryFile, AnEmptyDefaultIsFilledWhileAnEmptyPickedFileIsRefused)
{
    struct Case { OpenMode mode; bool opens; };
    const Case cases[] = { { OpenMode::defaultPath, true }, { OpenMode::chosen, false }, { OpenMode::remembered, false } };
    for (const auto& c : cases)
    {
        const auto path = writeFile (data / ("empty-" + std::to_string (static_cast<int> (c.mode)) + ".db"), "");
        auto opened = open (path, c.mode, {});
        ASSERT_EQ (opened.ok(), c.opens) << static_cast<int> (c.mode);
        if (c.opens)
        {
            EXPECT_EQ (sqlite::pragmaInt (opened.value().store->library.db, "application_id", "application_id"), kQvlb);
            EXPECT_GT (scalar (path, "SELECT count(*) AS v FROM sqlite_schema WHERE name = 'take'"), 0);
            continue;
        }
        const auto& f = opened.failure();
        EXPECT_EQ (f.kind, FailureKind::mismatch);
        EXPECT_EQ (f.subCode, Mismatch::notALibrary);
        EXPECT_EQ (f.message, "The library was not opened: the file is not a Halcyra library");
        EXPECT_EQ (f.detail, "empty, or not an SQLite database");
        EXPECT_EQ (fs::file_size (path), 0u) << "a refused file is left as it was";
    }
}

TEST_F (LibraryFile, TheCheckRefusesWhatIsNotALibraryOfThisApp)
{
    const std::string header = "PRAGMA page_size = 16384; PRAGMA auto_vacuum = 2; PRAGMA application_id = " + std::to_string (kQvlb) + ";";
    struct Case { std::string name; std::string path; Mismatch sub; std::string reason; std::string detail; };
    std::vector<Case> cases = {
        { "empty", writeFile (root / "empty.db", ""), Mismatch::notALibrary, "the file is not a Halcyra library", "empty, or not an SQLite database" },
        { "text", writeFile (root / "notes.db", std::string (200, 'x')), Mismatch::notALibrary, "the file is not a Halcyra library", "empty, or not an SQLite database" },
        { "other program", makeDatabase (root / "other.db", "CREATE TABLE t (x)"), Mismatch::notALibrary, "the file is not a Halcyra library", "another application_id" },
        { "page size", makeDatabase (root / "4096.db", "PRAGMA page_size = 4096; PRAGMA auto_vacuum = 2; PRAGMA application_id = " + std::to_string (kQvlb) + "; CREATE TABLE t (x)"),
          Mismatch::storageSettings, "the file was made with other storage settings", "page size or auto-vacuum" },
        { "no auto-vacuum", makeDatabase (root / "novac.db", "PRAGMA page_size = 16384; PRAGMA application_id = " + std::to_string (kQvlb) + "; CREATE TABLE t (x)"),
          Mismatch::storageSettings, "the file was made with other storage settings", "page size or auto-vacuum" },
        { "full auto-vacuum", makeDatabase (root / "fullvac.db", "PRAGMA page_size = 16384; PRAGMA auto_vacuum = 1; PRAGMA application_id = " + std::to_string (kQvlb) + "; CREATE TABLE t (x)"),
          Mismatch::storageSettings, "the file was made with other storage settings", "page size or auto-vacuum" },
        { "tables, no records", makeDatabase (root / "norecords.db", header + "CREATE TABLE t (x)"), Mismatch::notALibrary, "the file is not a Halcyra library", "tables but no schema_migrations" },
        { "folder", (root / "home").string(), Mismatch::notALibrary, "the file is not a Halcyra library", "not a regular file" },
    };

    const auto wal = makeLibrary (root / "wal.db");
    exec (wal, "PRAGMA journal_mode = WAL");
    cases.push_back ({ "WAL", wal, Mismatch::storageSettings, "the file was made with other storage settings", "a WAL database (header bytes 18-19)" });

    const auto newer = makeLibrary (root / "newer.db");
    exec (newer, "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'later', zeroblob(32))");
    cases.push_back ({ "newer app", newer, Mismatch::newerApp, "it was made by a newer version of the app", "" });

    const auto edited = makeLibrary (root / "edited.db");
    exec (edited, "UPDATE schema_migrations SET sha256 = zeroblob(32) WHERE version = 1");
    cases.push_back ({ "edited migration", edited, Mismatch::changedMigration,
                       "it was made with an earlier draft of the app's database layout (migration 1 changed)", "" });

    for (const auto& c : cases)
    {
        const auto checked = check (c.path);
        ASSERT_FALSE (checked.ok()) << c.name;
        const auto& f = checked.failure();
        EXPECT_EQ (f.kind, FailureKind::mismatch) << c.name;
        EXPECT_EQ (f.subCode, c.sub) << c.name;
        EXPECT_EQ (f.message, "The library was not opened: " + c.reason) << c.name;
        if (! c.detail.empty())
        {
            EXPECT_EQ (f.detail, c.detail) << c.name;
        }
        EXPECT_EQ (failureSentence ("The library was not opened", f).toStdString(),
                   "The library was not opened: the file does not match this version of the app.") << c.name;
        EXPECT_FALSE (lockedHere (c.path == (root / "home").string() ? wal : c.path)) << c.name << ": the lock is given up";
    }
}

TEST_F (LibraryFile, TheCheckPassesALibraryThroughALinkAndAnEmptyDatabase)
{
    const auto library = makeLibrary (data / "real.db");
    fs::create_symlink (library, root / "link.db");

    auto checked = check ((root / "link.db").string());
    ASSERT_TRUE (checked.ok()) << checked.failure().message;
    EXPECT_EQ (checked.value().path, fs::canonical (library).string());
    EXPECT_TRUE (checked.value().handle.isOpen());
    EXPECT_EQ (checked.value().lock.state(), LockState::taken);
    EXPECT_FALSE (checked.value().hotJournal);

    const auto bare = makeDatabase (root / "bare.db", "PRAGMA page_size = 16384; PRAGMA auto_vacuum = 2; PRAGMA application_id = "
                                                          + std::to_string (kQvlb));
    const auto empty = check (bare);
    EXPECT_TRUE (empty.ok()) << empty.failure().message << " " << empty.failure().detail;
}

TEST_F (LibraryFile, TheLibraryInUseHereIsNotOpenedTwice)
{
    auto first = open (defaultLibrary(), OpenMode::defaultPath, {});
    ASSERT_TRUE (first.ok());

    for (const auto& attempt : { check (defaultLibrary()).failure(), open (defaultLibrary(), OpenMode::chosen, {}).failure() })
    {
        EXPECT_EQ (attempt.kind, FailureKind::inUse);
        EXPECT_EQ (attempt.message, "The library was not opened: it is the library in use");
    }
    EXPECT_EQ (open (defaultLibrary(), OpenMode::defaultPath, {}).failure().kind, FailureKind::inUse);
}

TEST_F (LibraryFile, ASecondProcessIsToldTheLibraryIsLockedWhileTheFirstHoldsIt)
{
    {
        auto first = open (defaultLibrary(), OpenMode::defaultPath, {});
        ASSERT_TRUE (first.ok());
        for (const auto mode : { OpenMode::chosen, OpenMode::defaultPath })
            EXPECT_EQ (testing::runChild ({ "open", defaultLibrary(), std::to_string (static_cast<int> (mode)) }),
                       "9\n"
                       "The library was not opened: it is open in another window of the app\n"
                       "The library could not be opened: it is open in another Halcyra window, or in another program.\n");
    }
    EXPECT_EQ (testing::runChild ({ "open", defaultLibrary(), "0" }), "opened\n") << "closing gives the lock up";
}

TEST_F (LibraryFile, AJournalIsRolledBackForTheRememberedLibraryAndRefusedForAPickedOne)
{
    const auto path = cutShortCopy (makeLibrary (data / "source.db"), data / "cut.db");

    const auto picked = open (path, OpenMode::chosen, {});
    ASSERT_FALSE (picked.ok());
    EXPECT_EQ (picked.failure().kind, FailureKind::busy);
    EXPECT_EQ (picked.failure().placeCode, PlaceProblem::journalBeside);
    EXPECT_EQ (picked.failure().message, "The library was not opened: a journal lies beside it: a write there is under way, or was cut short");
    EXPECT_TRUE (fs::exists (path + "-journal")) << "a picked file is not touched";
    EXPECT_FALSE (lockedHere (path));

    auto remembered = open (path, OpenMode::remembered, {});
    ASSERT_TRUE (remembered.ok()) << remembered.failure().message;
    EXPECT_FALSE (fs::exists (path + "-journal"));
    EXPECT_EQ (scalar (path, "SELECT count(*) AS v FROM sqlite_schema WHERE name = 'junk'"), 0) << "the cut-short write is undone";
}

TEST_F (LibraryFile, AJournalThatLeavesNoPagesRefusesALibraryButRefillsTheDefault)
{
    const auto emptySource = writeFile (data / "blank.db", "");
    exec (emptySource, "PRAGMA page_size = 16384");
    const auto remembered = cutShortCopy (emptySource, data / "remembered.db");
    const auto asDefault = cutShortCopy (emptySource, data / "library.db");

    const auto refused = open (remembered, OpenMode::remembered, {});
    ASSERT_FALSE (refused.ok());
    EXPECT_EQ (refused.failure().kind, FailureKind::mismatch);
    EXPECT_EQ (refused.failure().message, "The library was not opened: the file is not a Halcyra library");
    EXPECT_EQ (refused.failure().detail, "no pages once rolled back");

    auto refilled = open (asDefault, OpenMode::defaultPath, {});
    ASSERT_TRUE (refilled.ok()) << refilled.failure().message;
    EXPECT_EQ (sqlite::pragmaInt (refilled.value().store->library.db, "application_id", "application_id"), kQvlb);
}

TEST_F (LibraryFile, AFailedOpeningLeavesNoLockOrRegistration)
{
    const auto newer = makeLibrary (data / "newer.db");
    exec (newer, "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'later', zeroblob(32))");
    const auto heldBefore = HeldHere::ids().size();

    const auto opened = open (newer, OpenMode::chosen, {});
    ASSERT_FALSE (opened.ok());
    EXPECT_EQ (opened.failure().subCode, Mismatch::newerApp);
    EXPECT_EQ (HeldHere::ids().size(), heldBefore);
    EXPECT_FALSE (lockedHere (newer));

    const auto folder = open ((root / "home").string(), OpenMode::defaultPath, {});
    EXPECT_EQ (folder.failure().detail, "not a regular file");
}

TEST_F (LibraryFile, AFileReplacedUnderTheCheckedDescriptorIsNotOpened)
{
    const auto path = makeLibrary (data / "lib.db");
    int error = 0;
    auto handle = openFileHandle (path, error, readOnlyFlags(), 0);
    ASSERT_TRUE (handle.isOpen());

    fs::rename (path, data / "away.db");
    makeLibrary (path);

    std::vector<std::string> lines;
    const auto opened = Library::open (path, [&] (const std::string& line) { lines.push_back (line); }, true, handle.descriptor());
    ASSERT_FALSE (opened.ok());
    EXPECT_EQ (opened.failure().kind, FailureKind::gone);
    EXPECT_EQ (opened.failure().message, "The library could not be opened: it was moved or replaced while it was opened");
    EXPECT_EQ (lines.size(), 1u);
}

TEST_F (LibraryFile, PickedFilesAreOpenedDefensivelyBeforeTheirFirstRead)
{
    const auto path = makeLibrary (root / "picked.db");
    auto db = openForeignFile (path, sqlite::OpenMode::readOnly);
    EXPECT_TRUE (db.defensive());
    EXPECT_FALSE (db.trustedSchema());
}

TEST_F (LibraryFile, AConnectionIsComparedWithTheHeldDescriptor)
{
    const auto path = makeLibrary (root / "lib.db");
    int error = 0;
    auto handle = openFileHandle (path, error, readOnlyFlags(), 0);
    auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
    EXPECT_EQ (connectionState (db, handle.descriptor()), ConnectionState::same);

    fs::rename (path, root / "away.db");
    writeFile (path, "another file under the name");
    EXPECT_EQ (connectionState (db, handle.descriptor()), ConnectionState::moved);

    const auto empty = writeFile (root / "empty.db", "");
    auto emptyHandle = openFileHandle (empty, error, readOnlyFlags(), 0);
    auto emptyDb = sqlite::openFile (empty, sqlite::OpenMode::readWrite);
    const testing::OnExfat exfat;
    EXPECT_EQ (connectionState (emptyDb, emptyHandle.descriptor()), ConnectionState::cannotTell);
}

class InUse : public LibraryFile {};

TEST_F (InUse, TheStartUpChoosesTheRememberedOrTheDefaultLibrary)
{
    struct Case { std::optional<std::string> stored; std::string path; OpenMode mode; };
    const Case cases[] = {
        { std::nullopt, defaultLibrary(), OpenMode::defaultPath },
        { std::string(), defaultLibrary(), OpenMode::defaultPath },
        { defaultLibrary(), defaultLibrary(), OpenMode::defaultPath },
        { "/elsewhere/mine.cablibrary", "/elsewhere/mine.cablibrary", OpenMode::remembered },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.stored)
            settings.setValue ("library.path", juce::String::fromUTF8 (c.stored->c_str()));
        EXPECT_EQ (LibraryInUse::storedLibraryPath (settings), c.stored);
        const auto start = LibraryInUse::startLibrary (settings, defaultLibrary());
        EXPECT_EQ (start.path, c.path);
        EXPECT_EQ (start.mode, c.mode);
    }
}

TEST_F (InUse, AnOpeningReplacesTheLibraryAndAFailureKeepsIt)
{
    LibraryInUse inUse;
    EXPECT_EQ (inUse.store(), nullptr);
    EXPECT_EQ (inUse.fault().kind, FailureKind::internal);

    ASSERT_TRUE (inUse.openLibraryAt (defaultLibrary(), OpenMode::defaultPath));
    const auto first = inUse.path();

    const auto other = makeLibrary (root / "other.cablibrary");
    ASSERT_TRUE (inUse.openLibraryAt (other, OpenMode::chosen));
    EXPECT_FALSE (isHeldHere (defaultLibrary())) << "the previous library is released";
    EXPECT_FALSE (lockedHere (defaultLibrary()));
    EXPECT_TRUE (lockedHere (other));

    const auto missing = (root / "gone.cablibrary").string();
    EXPECT_FALSE (inUse.openLibraryAt (missing, OpenMode::remembered));
    EXPECT_EQ (inUse.fault().kind, FailureKind::gone);
    EXPECT_EQ (inUse.faultPath(), missing);
    EXPECT_EQ (inUse.path(), fs::canonical (other).string()) << "a failed opening leaves the open library";
    EXPECT_NE (inUse.store(), nullptr);
}

TEST_F (InUse, TheSettingIsRemovedWhileTheDefaultFileIsInUseByAnyName)
{
    makeLibrary (defaultLibrary());
    fs::create_symlink (defaultLibrary(), root / "alias.db");

    LibraryInUse inUse;
    juce::PropertySet settings;
    settings.setValue ("library.path", "/old/place.db");
    ASSERT_TRUE (inUse.openLibraryAt ((root / "alias.db").string(), OpenMode::chosen));
    inUse.rememberPath (settings, defaultLibrary());
    EXPECT_FALSE (settings.containsKey ("library.path"));

    const auto other = makeLibrary (root / "other.cablibrary");
    ASSERT_TRUE (inUse.openLibraryAt (other, OpenMode::chosen));
    inUse.rememberPath (settings, defaultLibrary());
    EXPECT_EQ (settings.getValue ("library.path").toStdString(), fs::canonical (other).string());
}
}
}
