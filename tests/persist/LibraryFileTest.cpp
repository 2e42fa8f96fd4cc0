/*
 * Builds real library files in temporary folders, spoils their bytes, schema, name or rollback
 * journal, and opens them through `check`, `open`, `Library::open`, `recoverJournal` and
 * `LibraryInUse`. A refusal is judged by its kind, message and detail, and in many tests also by
 * the file, its journal and its lock being left as they were. Files are closed before their bytes
 * are edited, so that no live connection holds stale pages. Child processes supply what one
 * process cannot stage alone: a second holder of the lock, or a write killed half way. The hooks
 * in `detail` outlive a single call, so a test that sets one puts an empty one back after use.
 */
#include "TestFolders.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "persist/Checked.h"
#include "persist/ConnectionState.h"
#include "persist/ForeignFile.h"
#include "persist/LibraryInUse.h"
#include "persist/Opened.h"
#include "persist/RollBackRehearsal.h"
#include "persist/SessionOps.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"
#include "tests/persist/PackTakes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;

// As a decimal it is 1364610114, which is how `std::to_string` puts it into the scripts below. It
// stays under 2^31, so SQLite's signed 32-bit application_id reads back as the same positive
// number.
constexpr std::int64_t kQvlb = 0x51564C42; // "QVLB" read as a big-endian number

// Base of the fixtures here. Its helpers open, work and close within one call, so a library they
// return as a path is free to be edited, copied or opened again. `bytesOf` has to be public
// because the free function `expectJournalRefused` calls it from outside the class.
class LibraryFile : public testing::TempFolders
{
protected:
    // Gives the name alone and makes nothing; a test that needs the file there first passes this
    // to `makeLibrary` or opens it with `OpenMode::defaultPath`.
    std::string defaultLibrary() const { return (data / "library.db").string(); }

    // A library made the way the program makes one, closed again.
    std::string makeLibrary (const fs::path& path) const
    {
        // The opened library lives in `made`, so it is closed when this method returns. A failed
        // making is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
        // value, and the path is returned all the same.
        auto made = Library::open (path.string(), [] (const std::string&) {}, false, -1);
        EXPECT_TRUE (made.ok()) << made.failure().message;
        return path.string();
    }

    // A plain SQLite file made by running the script on a new connection.
    static std::string makeDatabase (const fs::path& path, const std::string& script)
    {
        // The whole script runs on one connection, which matters for scripts that set page_size or
        // auto_vacuum: SQLite applies those to a database that is still empty, so they have to
        // come before the first CREATE TABLE on the same connection.
        auto db = sqlite::openFile (path, sqlite::OpenMode::create);
        db.exec (script);
        return path.string();
    }

    // For changes the program itself would not make, such as a forged migration record or an extra
    // trigger. The file has to be there already, and no library may hold it open for writing at
    // the same time.
    static void exec (const std::string& path, const std::string& script)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readWrite);
        db.exec (script);
    }

    // The query has to name its result column `v`, because the value is fetched by that name. It
    // runs on a read-only connection of its own, so it sees what has been committed to the file
    // and cannot change it.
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
        // The cache is cut to two pages, while the blob of 2000000 bytes needs over 120 pages of
        // 16384 bytes. SQLite therefore has to write pages into the file before the commit, and it
        // must have their old contents in the journal first. Both files are copied while the
        // transaction is open; after the ROLLBACK the source is as before and its journal is gone.
        // The copy must not exist yet, or `copy_file` throws.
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

    // Asks by trying: a second LockFile on the same identity finds the lock held, even when the
    // holder is this very process. The probe is a local, so it is gone when the call returns. The
    // path has to name an existing file, since the identity is used without a test for its
    // absence.
    static bool lockedHere (const std::string& path)
    {
        const LockFile probe (*fileIdentity (path), path);
        return probe.state() == LockState::heldElsewhere;
    }

    // Sessions with long names, written through the program's own insert.
    void addSessions (const std::string& path, int count) const
    {
        // An ASSERT here leaves this helper and not the test that called it, so a failure is
        // recorded and the test runs on. The library closes with `opened` at the end, which
        // callers rely on before they copy the file or put a journal beside it.
        auto opened = open (path, OpenMode::remembered, {});
        ASSERT_TRUE (opened.ok()) << opened.failure().message;
        auto& library = opened.value().store->library;
        // A name is 159 to 161 bytes long here, so 400 of them come to more than 63000 bytes,
        // which cannot fit in three pages of 16384. That is how the callers get trees of several
        // pages out of a plain count.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (library.guard ("insert", [&] { return insertSession (library, "Session " + std::to_string (i) + std::string (150, 'x'), "Me", "cm"); }));
    }

    // Captured takes of two microphones, one second each, in a session of their own; the first
    // deleted again when asked, leaving its pages free among the others'.
    void addTakes (const std::string& path, int count, bool deleteFirst = false) const
    {
        // With `deleteFirst` the count has to be at least 1, as the first element of the list is
        // taken without a test for an empty one.
        auto opened = open (path, OpenMode::remembered, {});
        ASSERT_TRUE (opened.ok()) << opened.failure().message;
        auto& library = opened.value().store->library;
        const auto session = library.guard ("session", [&] { return insertSession (library, "Takes", "Me", "cm"); });
        ASSERT_TRUE (session.ok());
        std::vector<Id<TakeTag>> takes;
        for (int i = 0; i < count; ++i)
            takes.push_back (testing::writeCapturedTake (library, session.value(), 2, 48000, 48000).id);
        // The deletion comes after the last take is saved. Done earlier, its free pages could be
        // filled again by the next take, and the file would have no gap among the pages in use.
        if (deleteFirst)
        {
            ASSERT_TRUE (library.guard ("delete", [&] { return deleteTake (library, takes.front()); }).ok());
        }
    }

    // A folder that is absent or empty.
    static bool nothingIn (const fs::path& folder)
    {
        // The overloads with an error code do not throw. A folder that cannot be looked up counts
        // as absent and so as empty, while one that exists but cannot be listed makes `is_empty`
        // answer false.
        std::error_code error;
        return ! fs::exists (folder, error) || fs::is_empty (folder, error);
    }

public:
    static std::string bytesOf (const std::string& path)
    {
        // A file that cannot be opened gives an empty string, the same as an empty file. Two
        // missing files would thus compare equal, which is why tests that care also ask whether
        // the journal exists.
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    // Overwrites the first byte of a table's root page (its b-tree page type) with one no page has.
    static void damageRootPage (const std::string& path, const std::string& table)
    {
        // SQLite numbers pages from 1, so root page 5 starts at byte 4 * 16384 = 65536. The stream
        // is opened for reading and writing together because opening for writing alone would
        // truncate the file. The fixed 16384 ties this helper to files with the library's page
        // size.
        const auto root = scalar (path, "SELECT rootpage AS v FROM sqlite_schema WHERE type = 'table' AND name = '" + table + "'");
        std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp ((root - 1) * 16384);
        file.put ('\x7f');
    }
};

TEST_F (LibraryFile, ANewDefaultLibraryCarriesTheWholeProfile)
{
    // The folder "nested" is not made beforehand: the opening has to create it along with the
    // file.
    const auto path = (data / "nested" / "library.db").string();
    auto opened = open (path, OpenMode::defaultPath, {});
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    // The values are read on the library's own connection for a reason: application_id, page_size
    // and auto_vacuum are kept in the file, but synchronous, fullfsync, foreign_keys, busy_timeout
    // and trusted_schema belong to a connection, and a new one would show SQLite's defaults.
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
    // A database that has nothing but its header and an empty schema is one page long, so more
    // than one page shows that tables were made.
    EXPECT_EQ (sqlite::pragmaInt (db, "page_count", "page_count") > 1, true) << "the schema is in";

    // The reported path is the one with links resolved. Tests that compare it with a path they
    // built themselves have to pass theirs through `canonical` first.
    EXPECT_EQ (opened.value().path, fs::canonical (path).string());
    EXPECT_TRUE (isHeldHere (path));
    EXPECT_TRUE (lockedHere (path));
    // The lock file is named after the identity of the library file, not after its path, so two
    // names of one file lead to one lock.
    EXPECT_TRUE (fs::exists (data / "locks" / lockFileName (*fileIdentity (path))));
}

TEST_F (LibraryFile, AnEmptyDefaultIsFilledWhileAnEmptyPickedFileIsRefused)
{
    struct Case { OpenMode mode; bool opens; };
    // An empty file is a valid empty database to SQLite, so nothing in SQLite itself would refuse
    // it. The mode decides: the default library may be filled in place, while a file that somebody
    // picked or that was remembered has to be a library already.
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
    // The settings come first because page_size and auto_vacuum can no longer be set this way once
    // a table exists. A case that starts from this header matches a library in those settings and
    // in application_id, so its refusal has to come from something else.
    const std::string header = "PRAGMA page_size = 16384; PRAGMA auto_vacuum = 2; PRAGMA application_id = " + std::to_string (kQvlb) + ";";
    struct Case { std::string name; std::string path; Mismatch sub; std::string reason; std::string detail; };
    // The cases with other storage settings carry the right application_id and differ from a
    // library in one setting at a time, so that a check which compared just the page size, or just
    // whether auto-vacuum is on at all, would let one of them through.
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

    // Switching to WAL is recorded in the file itself: SQLite sets header bytes 18 and 19 to 2
    // where a rollback-journal database has 1. The setting thus outlives the connection in `exec`,
    // and the file is still WAL when `check` meets it.
    const auto wal = makeLibrary (root / "wal.db");
    exec (wal, "PRAGMA journal_mode = WAL");
    cases.push_back ({ "WAL", wal, Mismatch::storageSettings, "the file was made with other storage settings", "a WAL database (header bytes 18-19)" });

    // Just a record is added and the tables stay as they were made, so the refusal has to come
    // from reading schema_migrations and not from comparing the layout.
    const auto newer = makeLibrary (root / "newer.db");
    exec (newer, "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'later', zeroblob(32))");
    cases.push_back ({ "newer app", newer, Mismatch::newerApp, "it was made by a newer version of the app", "" });

    // Version 1 is still recorded and the tables are unchanged; what differs is the stored hash.
    // This case and the one before leave the detail empty, and the loop then skips the comparison
    // of details.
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
        // The sentence meant for the user is the same for every kind of mismatch in the table,
        // while the message names the exact reason. A new mismatch case is expected to keep that
        // split.
        EXPECT_EQ (failureSentence ("The library was not opened", f).toStdString(),
                   "The library was not opened: the file does not match this version of the app.") << c.name;
        // `checked` is still in scope here, so the lock has to be given up by the refusing check
        // itself and not by the destruction of its result.
        EXPECT_FALSE (lockedHere (c.path == (root / "home").string() ? wal : c.path)) << c.name << ": the lock is given up";
    }
}

TEST_F (LibraryFile, TheCheckPassesALibraryThroughALinkAndAnEmptyDatabase)
{
    const auto library = makeLibrary (data / "real.db");
    fs::create_symlink (library, root / "link.db");

    auto checked = check ((root / "link.db").string());
    ASSERT_TRUE (checked.ok()) << checked.failure().message;
    // The link is resolved, so the rest of the program works with the real file's path. A journal
    // lies beside the real file and not beside the link.
    EXPECT_EQ (checked.value().path, fs::canonical (library).string());
    EXPECT_TRUE (checked.value().handle.isOpen());
    EXPECT_EQ (checked.value().lock.state(), LockState::taken);
    EXPECT_FALSE (checked.value().hotJournal);

    // Setting application_id is a write, so this file has one page with a valid header but no
    // table. It passes, while the "tables, no records" case of the test before is refused: a
    // missing schema_migrations counts against a file once it holds other tables.
    const auto bare = makeDatabase (root / "bare.db", "PRAGMA page_size = 16384; PRAGMA auto_vacuum = 2; PRAGMA application_id = "
                                                          + std::to_string (kQvlb));
    const auto empty = check (bare);
    EXPECT_TRUE (empty.ok()) << empty.failure().message << " " << empty.failure().detail;
}

TEST_F (LibraryFile, TheLibraryInUseHereIsNotOpenedTwice)
{
    // `first` has to stay alive through the whole test; it is what makes the library the one in
    // use.
    auto first = open (defaultLibrary(), OpenMode::defaultPath, {});
    ASSERT_TRUE (first.ok());

    // Both the bare check and a full opening are tried, as either can be the first to meet the
    // open library. The failures are copied into the list, so they outlive the temporary results
    // they come from.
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
        // The inner scope is the lifetime of the first opening. The child after it runs once
        // `first` is destroyed and expects the lock to be free.
        auto first = open (defaultLibrary(), OpenMode::defaultPath, {});
        ASSERT_TRUE (first.ok());
        // A second process is needed: from within this one the same attempt is answered as the
        // library in use, as the test before shows. The mode crosses to the child as its integer
        // value, and both modes have to give the same answer.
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
    // The copy has a table `junk` under way that was never committed, with its journal beside it.
    const auto path = cutShortCopy (makeLibrary (data / "source.db"), data / "cut.db");

    // The picked opening goes first because it must change nothing. The remembered opening below
    // rolls the journal back and removes it, after which there would be nothing left to refuse.
    const auto picked = open (path, OpenMode::chosen, {});
    ASSERT_FALSE (picked.ok());
    EXPECT_EQ (picked.failure().kind, FailureKind::busy);
    EXPECT_EQ (picked.failure().placeCode, PlaceProblem::journalBeside);
    EXPECT_EQ (picked.failure().message, "The library was not opened: a journal lies beside it: a write there is under way, or was cut short");
    EXPECT_TRUE (fs::exists (path + "-journal")) << "a picked file is not touched";
    EXPECT_FALSE (lockedHere (path));

    auto remembered = open (path, OpenMode::remembered, {});
    ASSERT_TRUE (remembered.ok()) << remembered.failure().message << " [" << remembered.failure().detail << "]";
    EXPECT_FALSE (fs::exists (path + "-journal"));
    // The table was created inside the cut transaction, so finding no trace of it in the schema
    // shows that the old first page was put back and the journal was not merely deleted.
    EXPECT_EQ (scalar (path, "SELECT count(*) AS v FROM sqlite_schema WHERE name = 'junk'"), 0) << "the cut-short write is undone";
    EXPECT_TRUE (nothingIn (data / "tmp")) << "no copy of the library was made to rehearse the rollback on";
}

TEST_F (LibraryFile, AFileTheRollBacksWholeCheckReadIsNotReadAgainUnlessItChanged)
{
    // Counts how often a read of the samples starts. It is atomic because that read runs in the
    // background while this thread goes on.
    std::atomic<int> reads { 0 };
    vesk::library::detail::replaceBeforeSamplesRead ([&reads] { ++reads; });
    const auto source = makeLibrary (data / "source.db");
    addTakes (source, 2);

    struct Case
    {
        const char* name;
        bool onItsOwn;   // rolled back first, as the start's thread does, else by the opening itself
        bool touched;    // the file's write time changed between the rollback and the opening
        LibraryInUse::SamplesCheck state;
        int reads;
    };
    const Case cases[] = {
        { "start", true, false, LibraryInUse::SamplesCheck::passed, 0 },
        { "opening", false, false, LibraryInUse::SamplesCheck::passed, 0 },
        { "touched", true, true, LibraryInUse::SamplesCheck::running, 1 },
    };
    for (const auto& c : cases)
    {
        // Set back for each case, so that a count says what this one opening read.
        reads = 0;
        const auto path = cutShortCopy (source, data / (std::string (c.name) + ".db"));
        // Left empty when the opening does the rollback itself: it then has no earlier reading to
        // rely on and has to use the one from its own rehearsal.
        ReadWhole rolled;
        if (c.onItsOwn)
        {
            auto recovered = recoverJournal (path);
            ASSERT_TRUE (recovered.ok()) << c.name << ": " << recovered.failure().message;
            rolled = recovered.value();
            // Without a file recorded here the opening would have nothing to compare with and
            // would read the samples anyway, which would make the expected 0 reads below
            // meaningless.
            ASSERT_TRUE (rolled.file.has_value()) << c.name << ": the rehearsal's check was whole";
        }
        if (c.touched)
        {
            // The access time is left alone by UTIME_OMIT and the write time is set to a fixed
            // moment in the past. Not a byte of the file changes, so what is tested is that a
            // different write time alone is enough to void the earlier reading.
            const struct timespec times[2] { { 0, UTIME_OMIT }, { 1000000000, 0 } };
            ASSERT_EQ (::utimensat (AT_FDCWD, path.c_str(), times, 0), 0);
        }

        LibraryInUse inUse;
        ASSERT_TRUE (inUse.openAtStartUp (path, OpenMode::remembered, JournalBeside::settle, rolled)) << c.name << ": " << inUse.fault().message;
        EXPECT_FALSE (fs::exists (path + "-journal")) << c.name;
        // Asked before waiting: `passed` here means that no background read was started, while
        // `running` means that the opening did not trust the earlier reading. After the wait both
        // end as `passed`, and the count of reads tells them apart.
        EXPECT_EQ (inUse.samplesCheck(), c.state) << c.name;
        EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed) << c.name;
        EXPECT_EQ (reads.load(), c.reads) << c.name;
    }

    // A chain that turns back is found by the rehearsal's own check: nothing is rolled back.
    testing::bendSampleChain (source, testing::Bend::loopInTheMiddle);
    const auto bent = cutShortCopy (source, data / "bent.db");
    const auto before = bytesOf (bent);
    LibraryInUse inUse;
    EXPECT_FALSE (inUse.openAtStartUp (bent, OpenMode::remembered));
    EXPECT_EQ (inUse.fault().kind, FailureKind::io) << inUse.fault().message;
    EXPECT_EQ (inUse.fault().message, "The library was not opened: the write cut short could not be rolled back");
    EXPECT_NE (inUse.fault().detail.find ("integrity_check"), std::string::npos) << inUse.fault().detail;
    EXPECT_TRUE (bytesOf (bent) == before);
    EXPECT_TRUE (fs::exists (bent + "-journal"));
    // The hook refers to the local counter, so it is cleared before that counter goes out of
    // scope.
    vesk::library::detail::replaceBeforeSamplesRead ({});
}

TEST_F (LibraryFile, AFailedOpeningLeavesNoLockOrRegistration)
{
    const auto newer = makeLibrary (data / "newer.db");
    exec (newer, "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'later', zeroblob(32))");
    // Compared as a count before and after and not with zero, so the test does not depend on what
    // else is registered in this process.
    const auto heldBefore = HeldHere::ids().size();

    const auto opened = open (newer, OpenMode::chosen, {});
    ASSERT_FALSE (opened.ok());
    EXPECT_EQ (opened.failure().subCode, Mismatch::newerApp);
    // `opened` is still alive here, so a registration or lock kept inside a failed result would be
    // noticed.
    EXPECT_EQ (HeldHere::ids().size(), heldBefore);
    EXPECT_FALSE (lockedHere (newer));

    // The default mode may make a missing library or fill an empty file, but it does not put one
    // in the place of a folder.
    const auto folder = open ((root / "home").string(), OpenMode::defaultPath, {});
    EXPECT_EQ (folder.failure().detail, "not a regular file");
}

TEST_F (LibraryFile, AFileReplacedUnderTheCheckedDescriptorIsNotOpened)
{
    const auto path = makeLibrary (data / "lib.db");
    int error = 0;
    // The descriptor pins the original file. After the rename below it still leads to that file,
    // while the path leads to a new one.
    auto handle = openFileHandle (path, error, readOnlyFlags(), 0);
    ASSERT_TRUE (handle.isOpen());

    fs::rename (path, data / "away.db");
    // The replacement is a sound library that would open by itself, so the refusal can only come
    // from comparing the file under the name with the held descriptor.
    makeLibrary (path);

    std::vector<std::string> lines;
    // Other calls here pass -1 where this one passes the descriptor, and with it a comparison
    // takes place. The collected lines show that the event is also logged, exactly once.
    const auto opened = Library::open (path, [&] (const std::string& line) { lines.push_back (line); }, true, handle.descriptor());
    ASSERT_FALSE (opened.ok());
    EXPECT_EQ (opened.failure().kind, FailureKind::gone);
    EXPECT_EQ (opened.failure().message, "The library could not be opened: it was moved or replaced while it was opened");
    EXPECT_EQ (lines.size(), 1u);
}

TEST_F (LibraryFile, PickedFilesAreOpenedDefensivelyBeforeTheirFirstRead)
{
    const auto path = makeLibrary (root / "picked.db");
    // Both settings are read straight after the opening, before this test runs any statement. They
    // have to be in force by then, because reading a schema is already work done on bytes the file
    // supplies: SQLite's defensive mode blocks ways of corrupting the file through SQL, and an
    // untrusted schema may not call functions that are not marked harmless.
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

    // The connection and the descriptor still share the renamed file, so comparing the two with
    // each other would find them equal. The answer is `moved` because the name now leads to
    // another file.
    fs::rename (path, root / "away.db");
    writeFile (path, "another file under the name");
    EXPECT_EQ (connectionState (db, handle.descriptor()), ConnectionState::moved);

    const auto empty = writeFile (root / "empty.db", "");
    auto emptyHandle = openFileHandle (empty, error, readOnlyFlags(), 0);
    auto emptyDb = sqlite::openFile (empty, sqlite::OpenMode::readWrite);
    // Made after both openings and in effect until the end of the test. With it the comparison for
    // an empty file cannot give a yes or a no, so `cannotTell` has to stay a separate answer from
    // `same` and `moved`.
    const testing::OnExfat exfat;
    EXPECT_EQ (connectionState (emptyDb, emptyHandle.descriptor()), ConnectionState::cannotTell);
}

// Adds nothing to the fixture. GoogleTest names a suite after its fixture class, so the derived
// class gives these tests a suite name of their own.
class InUse : public LibraryFile {};

TEST_F (InUse, TheStartUpChoosesTheRememberedOrTheDefaultLibrary)
{
    struct Case { std::optional<std::string> stored; std::string path; OpenMode mode; };
    // A setting that is absent and one that is an empty string are read back as different values,
    // yet both start the default library. A stored path equal to the default one also gives the
    // default mode, the mode that may create a missing file; any other path is `remembered` and
    // has to exist as a library.
    const Case cases[] = {
        { std::nullopt, defaultLibrary(), OpenMode::defaultPath },
        { std::string(), defaultLibrary(), OpenMode::defaultPath },
        { defaultLibrary(), defaultLibrary(), OpenMode::defaultPath },
        { "/elsewhere/mine.cablibrary", "/elsewhere/mine.cablibrary", OpenMode::remembered },
    };
    for (const auto& c : cases)
    {
        // A new set for each case, so that the first case really has no key instead of a value
        // left by another.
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
    // Before any opening there is no store, but there is a fault to show, of kind `internal`.
    // Callers can thus read `fault()` whenever `store()` is null.
    EXPECT_EQ (inUse.fault().kind, FailureKind::internal);

    ASSERT_TRUE (inUse.openLibraryAt (defaultLibrary(), OpenMode::defaultPath));
    const auto first = inUse.path();

    const auto other = makeLibrary (root / "other.cablibrary");
    ASSERT_TRUE (inUse.openLibraryAt (other, OpenMode::chosen));
    // Asked both ways because they are two records: the registration inside this process, and the
    // lock that other processes see. A leftover of either would keep the old library from being
    // opened again.
    EXPECT_FALSE (isHeldHere (defaultLibrary())) << "the previous library is released";
    EXPECT_FALSE (lockedHere (defaultLibrary()));
    EXPECT_TRUE (lockedHere (other));

    const auto missing = (root / "gone.cablibrary").string();
    EXPECT_FALSE (inUse.openLibraryAt (missing, OpenMode::remembered));
    EXPECT_EQ (inUse.fault().kind, FailureKind::gone);
    // The fault keeps the path that was asked for, as a missing file has no resolved one. `path()`
    // goes on naming the library that is still open, so the two differ after a failed switch.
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
    // An old value has to be there first; with no key to begin with, its removal could not be
    // seen.
    settings.setValue ("library.path", "/old/place.db");
    ASSERT_TRUE (inUse.openLibraryAt ((root / "alias.db").string(), OpenMode::chosen));
    // The library was opened by its alias, whose text differs from the default path. The key is
    // removed all the same, so the comparison goes by the file and not by the spelling.
    inUse.rememberPath (settings, defaultLibrary());
    EXPECT_FALSE (settings.containsKey ("library.path"));

    const auto other = makeLibrary (root / "other.cablibrary");
    ASSERT_TRUE (inUse.openLibraryAt (other, OpenMode::chosen));
    inUse.rememberPath (settings, defaultLibrary());
    // For another library the resolved path is stored, so a later start does not depend on a link
    // by which the file was picked.
    EXPECT_EQ (settings.getValue ("library.path").toStdString(), fs::canonical (other).string());
}

// Fixture without members of its own for files and journals that look usable and are not; the
// longer helpers for these tests are free functions beside it.
class MisleadingFile : public LibraryFile {};

// What a refused journal is told as: the rollback refused, the journal named, both files kept.
void expectJournalRefused (const Result<Opened>& opened, const std::string& path, const std::string& before, const std::string& journalBefore)
{
    // This returns from the helper alone. The calling test goes on, so what follows such a call
    // must not count on the opening having failed.
    ASSERT_FALSE (opened.ok());
    const auto& f = opened.failure();
    EXPECT_EQ (f.kind, FailureKind::io);
    EXPECT_EQ (f.placeCode, PlaceProblem::journalRefused);
    EXPECT_EQ (f.message, "The library was not opened: the write cut short could not be rolled back") << f.detail;
    // `rfind` with position 0 can match at the start of the string alone, so this asks whether the
    // detail begins with the journal's path, without searching the rest.
    EXPECT_EQ (f.detail.rfind (path + "-journal: ", 0), 0u) << f.detail;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a mismatch.
    EXPECT_TRUE (LibraryFile::bytesOf (path) == before) << "the file is as it was";
    EXPECT_TRUE (LibraryFile::bytesOf (path + "-journal") == journalBefore) << "the journal is as it was";
}

TEST_F (MisleadingFile, ASchemaOtherThanTheMigrationsMakeIsRefusedUntouched)
{
    // The lambda runs once, in place. It takes the first trigger on audio_data by name from a
    // newly made library, so the case that changes a trigger needs no name written down here that
    // a migration could outdate.
    const auto trigger = [&] {
        const auto probe = makeLibrary (root / "probe.db");
        auto db = sqlite::openFile (probe, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, "SELECT name, tbl_name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'audio_data' ORDER BY name LIMIT 1");
        EXPECT_TRUE (s.step());
        return std::pair { s.getText ("name"), s.getText ("tbl_name") };
    }();

    struct Case { std::string name; std::string script; std::string difference; };
    // The changed trigger keeps its name and its table, so comparing names alone would miss it.
    // The view recurses without end: a check that selected from it would not return, so the
    // difference has to be found from the schema's text.
    const Case cases[] = {
        { "extra trigger", "CREATE TRIGGER wipe AFTER INSERT ON session BEGIN DELETE FROM take; END",
          "an extra trigger \"wipe\" on session" },
        { "changed trigger", "DROP TRIGGER " + trigger.first + "; CREATE TRIGGER " + trigger.first + " BEFORE INSERT ON "
                                 + trigger.second + " BEGIN SELECT 1; END",
          "other SQL for trigger \"" + trigger.first + "\" on " + trigger.second },
        { "extra view", "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n",
          "an extra view \"endless\" on endless" },
        { "extra index", "CREATE INDEX by_name ON session (name)", "an extra index \"by_name\" on session" },
    };
    for (const auto& c : cases)
    {
        const auto path = makeLibrary (data / (c.name + ".db"));
        exec (path, c.script);
        // Taken after the script, since the script itself changes the file. What has to stay the
        // same is the file as the opening found it.
        const auto before = bytesOf (path);

        for (const auto mode : { OpenMode::chosen, OpenMode::remembered })
        {
            const auto opened = open (path, mode, {});
            ASSERT_FALSE (opened.ok()) << c.name;
            const auto& f = opened.failure();
            EXPECT_EQ (f.kind, FailureKind::mismatch) << c.name;
            EXPECT_EQ (f.subCode, Mismatch::notALibrary) << c.name;
            EXPECT_EQ (f.message, "The library was not opened: the file is not a Halcyra library") << c.name;
            EXPECT_EQ (f.detail, "the schema differs from a new library's: " + c.difference) << c.name;
        }
        EXPECT_EQ (bytesOf (path), before) << c.name << ": nothing is written into a refused file";
        EXPECT_FALSE (lockedHere (path)) << c.name;
    }
}

// Watches a FIFO while a call runs on this thread. Past a generous bound (only a reader blocked on
// the FIFO takes that long) it fails the test and feeds the FIFO until the call returns, so the
// test fails instead of hanging.
class FifoWatchdog
{
public:
    // The constructor starts the thread at once, so a watchdog has to be made just before the
    // guarded calls and its scope has to end right after them.
    explicit FifoWatchdog (std::string watched) : fifo (std::move (watched)), watcher ([this] { watch(); }) {}
    ~FifoWatchdog()
    {
        {
            // The flag is set under the mutex. Without that, the watcher could test it, find it
            // false and go to sleep just after the notification had passed, and the join below
            // would last until the 30 seconds are over.
            const std::lock_guard lock (mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
    }

private:
    void watch()
    {
        std::unique_lock lock (mutex);
        // Returns true as soon as `done` is set and false when 30 seconds pass without it. A call
        // that comes back in time therefore costs no waiting and leaves no failure.
        if (wake.wait_for (lock, std::chrono::seconds (30), [this] { return done; }))
            return;
        ADD_FAILURE() << "a call waits on " << fifo;
        while (! done)
        {
            // The mutex is released while the FIFO is fed, so the destructor can set `done` in the
            // meantime.
            lock.unlock();
            // Opening a FIFO for writing with O_NONBLOCK fails at once when nobody has it open for
            // reading, where a plain opening would block this thread as well. The round is then
            // skipped and tried again 50 ms later.
            if (const int writer = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            {
                // A reader gets zeros and then, once the writer is closed, the end of the data, so
                // both a blocked open and a blocked read come back. The loop repeats because the
                // guarded call may open the FIFO more than once.
                const std::string zeros (65536, '\0');
                (void) ::write (writer, zeros.data(), zeros.size());
                ::close (writer);
            }
            lock.lock();
            wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return done; });
        }
    }

    std::string fifo;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    // Has to stay the last member. Members are constructed in the order of their declaration, and
    // the thread starts using the path, the mutex, the condition and the flag as soon as it
    // exists.
    std::thread watcher;
};

// For a journal that is refused by what it is, before any of it is read: the place code is
// `journalBeside` and the detail is the bare path. `expectJournalRefused` is the counterpart for a
// journal that was rehearsed and found unfit. The action is the start of the message, so one
// helper serves openings, reads and writes alike.
void expectJournalRefusal (const Failure& f, const std::string& action, const std::string& journal)
{
    EXPECT_EQ (f.kind, FailureKind::io) << action;
    EXPECT_EQ (f.placeCode, PlaceProblem::journalBeside) << action;
    EXPECT_EQ (f.message, action + ": the journal beside it is not a regular file");
    EXPECT_EQ (f.detail, journal) << action;
}

TEST_F (MisleadingFile, AJournalThatIsNotAFileIsRefusedAtOnce)
{
    const auto path = makeLibrary (data / "fifo.db");
    const auto journal = path + "-journal";
    // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here.
    // The type of the journal thus has to be looked at before it is opened, by this code and ahead
    // of SQLite.
    ASSERT_EQ (::mkfifo (journal.c_str(), 0600), 0);

    for (const auto mode : { OpenMode::chosen, OpenMode::remembered })
    {
        const FifoWatchdog watchdog (journal);
        const auto opened = open (path, mode, {});
        ASSERT_FALSE (opened.ok());
        expectJournalRefusal (opened.failure(), "The library was not opened", journal);
    }
}

TEST_F (MisleadingFile, AJournalThatTurnsIntoAFifoWhileTheLibraryIsInUseIsRefusedAtOnce)
{
    const auto path = makeLibrary (data / "later.db");
    // Built from the resolved path, because the library names its journal in the failure by the
    // path it opened, which may differ from the one passed in.
    const auto journal = fs::canonical (path).string() + "-journal";
    auto opened = open (path, OpenMode::remembered, {});
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    auto& library = opened.value().store->library;
    ASSERT_EQ (::mkfifo (journal.c_str(), 0600), 0);

    {
        // One watchdog covers the four calls of this block, so its 30 seconds are shared among
        // them.
        const FifoWatchdog watchdog (journal);
        const auto read = library.guard ("The sessions were not read", [&] { return readLiveSessions (library); });
        ASSERT_FALSE (read.ok());
        expectJournalRefusal (read.failure(), "The sessions were not read", journal);

        const auto write = library.guard ("The session was not created", [&] { return insertSession (library, "New", "Me", "cm"); });
        ASSERT_FALSE (write.ok());
        expectJournalRefusal (write.failure(), "The session was not created", journal);

        // The store connection of an opening that had passed its check when the FIFO came.
        const auto reopened = Library::open (opened.value().path, {}, true, -1);
        ASSERT_FALSE (reopened.ok());
        expectJournalRefusal (reopened.failure(), "The library could not be opened", journal);

        // The read of every sample that follows an opening, on its own connection.
        const std::atomic<bool> stop { false };
        // `stop` stays false throughout, so the call ends through its refusal and not because it
        // was told to stop.
        const auto checked = readSamples (opened.value().path, *fileIdentity (opened.value().path), stop);
        ASSERT_FALSE (checked.ok());
        expectJournalRefusal (checked.failure(), "The library was not opened", journal);
    }
    struct stat status {};
    // `lstat` looks at the name without opening it, so it cannot block on the FIFO, and it would
    // show a link put in its place as a link.
    ASSERT_EQ (::lstat (journal.c_str(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode)) << "nothing took the FIFO's place";

    // The refusal is not remembered by the library: once the name is free the same open connection
    // reads again, with no reopening.
    ASSERT_EQ (::unlink (journal.c_str()), 0);
    EXPECT_TRUE (library.guard ("read", [&] { return readLiveSessions (library); }).ok()) << "the library works again";
}

TEST_F (MisleadingFile, AJournalThatDamagesTheFileIsRefusedAndNothingIsRolledBack)
{
    struct Case
    {
        std::string name;
        bool sameFile; // the journal of an older copy of this very library, or of another library
    };
    // The stale journal was written by this library while it was still small. The foreign one
    // comes from a library that was filled with 300 sessions first, so it puts back pages of a
    // different file.
    const Case cases[] = { { "stale", true }, { "foreign", false } };
    for (const auto& c : cases)
    {
        const auto path = makeLibrary (data / (c.name + ".db"));
        const auto other = c.sameFile ? path : makeLibrary (data / (c.name + "-other.db"));
        if (! c.sameFile)
            addSessions (other, 300);
        // The order counts. The journal is taken before `path` grows by 400 sessions, which makes
        // it stale, and it is put beside `path` only after that, as `addSessions` opens the
        // library and would meet the journal itself.
        const auto old = cutShortCopy (other, data / (c.name + "-old.db"));
        addSessions (path, 400);
        fs::copy_file (old + "-journal", path + "-journal");
        const auto before = bytesOf (path);
        const auto journalBefore = bytesOf (path + "-journal");

        SCOPED_TRACE (c.name);
        const auto opened = open (path, OpenMode::remembered, {});
        // The rehearsal's check meets the pages the journal would damage.
        expectJournalRefused (opened, path, before, journalBefore);
        EXPECT_NE (opened.failure().detail.find ("once rolled back, the library file is damaged"), std::string::npos) << opened.failure().detail;
        EXPECT_NE (opened.failure().detail.find ("integrity_check"), std::string::npos) << opened.failure().detail;
        EXPECT_FALSE (lockedHere (path)) << c.name;
        EXPECT_TRUE (nothingIn (data / "tmp")) << c.name << ": no copy was made";
    }
}

// A real child saving into the library (or making a new one) is killed at a moment made certain
// by a hook: its journal is hot and a page of its write has reached the file.
std::string killedMidWrite (const std::vector<std::string>& action)
{
    // The action needs the library's path as its second element, since the returned journal name
    // is built from it. The path comes before the child is started; the child creates or changes
    // the file itself.
    int output = -1;
    const int child = testing::startChild (action, output);
    EXPECT_GT (child, 0);
    std::string said;
    char c = 0;
    // Read byte by byte, so nothing past the marker is consumed. The loop also ends when the child
    // exits without the marker, as the read then gives 0, and the comparison below reports what it
    // had said.
    while (said.find ("stopped\n") == std::string::npos && ::read (output, &c, 1) == 1)
        said += c;
    ::kill (child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, repeating when a signal interrupts the wait. From then
    // on the kernel has closed its files and dropped its locks, so the next opening meets a
    // journal without a living writer.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    ::close (output);
    EXPECT_EQ (said, "stopped\n") << "the child stopped where it was meant to";
    return action[1] + "-journal";
}

TEST_F (MisleadingFile, AJournalThatEmptiesMoreThanANewLibrarysFirstPageIsRefusedAsTheJournal)
{
    // A first start's journal, cut short once the new library's first page reached the file.
    const auto firstStart = bytesOf (killedMidWrite ({ "make-stopped", (data / "first.db").string() }));
    // The killed child leaves exactly one page behind, which is asserted since the cases below
    // build on it: 16384 bytes is also the size of the first case's file.
    const auto firstPage = bytesOf ((data / "first.db").string());
    ASSERT_EQ (firstPage.size(), 16384u);
    const auto emptySource = writeFile (data / "blank.db", "");
    exec (emptySource, "PRAGMA page_size = 16384");

    // `make` fills a path it is given and returns it. A case that brings no journal gets the one
    // of the first start, which on being rolled back cuts the file down to nothing.
    struct Case
    {
        const char* name;
        std::function<std::string (const fs::path&)> make; // the file beside the journal; its journal written when it has one
        std::uintmax_t bytes;                              // the file's size, where it matters
    };
    // The first file has the size of a new library's first page, 4 * 4096 = 16384 bytes: page 1,
    // the pointer map on page 2, and the roots of the two tables on pages 3 and 4. The size alone
    // therefore cannot tell data worth keeping from a first start that got no further.
    const Case cases[] = {
        { "a file of four 4 KiB pages holding two tables of 20 rows",
          [&] (const fs::path& p) {
              return makeDatabase (p, "PRAGMA page_size = 4096; PRAGMA auto_vacuum = 1; CREATE TABLE a (x); CREATE TABLE b (y);"
                                      "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)"
                                      " INSERT INTO a SELECT i FROM n;"
                                      "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)"
                                      " INSERT INTO b SELECT i FROM n;");
          },
          16384 },
        { "a sound library of 5 sessions and 6 takes",
          [&] (const fs::path& p) {
              const auto path = makeLibrary (p);
              addSessions (path, 5);
              addTakes (path, 6);
              return path;
          },
          0 },
        { "a new library's first page grown by a table",
          [&] (const fs::path& p) {
              // The stream is a temporary and is closed at the end of this statement, so the page
              // is in the file before the next line opens it with SQLite.
              std::ofstream (p, std::ios::binary) << firstPage;
              exec (p.string(), "CREATE TABLE t (x)");
              return p.string();
          },
          0 },
        { "the write of a table into an empty file, cut short", [&] (const fs::path& p) { return cutShortCopy (emptySource, p); }, 0 },
    };
    int n = 0;
    for (const auto& c : cases)
        for (const auto mode : { OpenMode::remembered, OpenMode::defaultPath })
        {
            SCOPED_TRACE (std::string (c.name) + (mode == OpenMode::defaultPath ? ", the default library" : ", a remembered library"));
            const auto folder = data / ("case-" + std::to_string (n++));
            fs::create_directories (folder);
            const auto path = c.make (folder / (mode == OpenMode::defaultPath ? "library.db" : "takes.db"));
            // The case that was cut short brings its own journal from `cutShortCopy`, and that one
            // must not be overwritten.
            if (! fs::exists (path + "-journal"))
                std::ofstream (path + "-journal", std::ios::binary) << firstStart;
            if (c.bytes != 0)
            {
                ASSERT_EQ (fs::file_size (path), c.bytes);
            }
            // Read after the journal is in place and before the opening, so the comparison covers
            // both files exactly as the opening finds them.
            const auto before = bytesOf (path);
            const auto journalBefore = bytesOf (path + "-journal");

            expectJournalRefused (open (path, mode, {}), path, before, journalBefore);
            EXPECT_FALSE (lockedHere (path));
        }

    // Beside a new library's first page, holding no table, the same journal is rolled back and the
    // new library it was is made again over the emptied file, at the default place or a remembered
    // one; rolled back by the opening itself, or by the start's own rollback before it.
    for (const auto mode : { OpenMode::defaultPath, OpenMode::remembered })
        for (const bool onItsOwn : { false, true })
        {
            SCOPED_TRACE (std::string (mode == OpenMode::defaultPath ? "the default library" : "a remembered library")
                          + (onItsOwn ? ", rolled back by the start" : ", rolled back by the opening"));
            // Each of the four combinations gets its own folder, because the opening turns the
            // page into a full library that the next round could not start from.
            const auto folder = data / ("first-" + std::to_string (static_cast<int> (mode)) + (onItsOwn ? "-start" : ""));
            fs::create_directories (folder);
            const auto path = (folder / (mode == OpenMode::defaultPath ? "library.db" : "takes.db")).string();
            std::ofstream (path, std::ios::binary) << firstPage;
            std::ofstream (path + "-journal", std::ios::binary) << firstStart;
            LibraryInUse inUse;
            if (onItsOwn)
            {
                // The rollback leaves a file of 0 bytes. An empty remembered file is normally
                // refused, so the result is handed on to the opening, which then makes the library
                // anew in both modes.
                const auto rolled = recoverJournal (path);
                ASSERT_TRUE (rolled.ok()) << rolled.failure().message << " [" << rolled.failure().detail << "]";
                EXPECT_EQ (fs::file_size (path), 0u);
                ASSERT_TRUE (inUse.openAtStartUp (path, mode, JournalBeside::settled, rolled.value()))
                    << inUse.fault().message << " [" << inUse.fault().detail << "]";
            }
            else
                ASSERT_TRUE (inUse.openLibraryAt (path, mode)) << inUse.fault().message << " [" << inUse.fault().detail << "]";
            EXPECT_FALSE (fs::exists (path + "-journal"));
            auto& library = inUse.store()->library;
            EXPECT_TRUE (library.guard ("The session was not created", [&] { return insertSession (library, "New", "Me", "cm"); }).ok());
            inUse.close();
            // Closed just before, so this counts the session saved through the new library on a
            // connection of its own, from the file.
            EXPECT_GT (scalar (path, "SELECT count(*) AS v FROM session"), 0);
        }

}

TEST_F (MisleadingFile, AJournalThatIsNotTheFilesOwnIsRefusedAndBothStayAsTheyWere)
{
    struct Case
    {
        std::string name;
        OpenMode mode;
    };
    const Case cases[] = {
        { "an older copy put back beside the journal of a later save", OpenMode::remembered },
        { "the journal of another library's save", OpenMode::remembered },
        { "a journal that empties the file, beside the default library", OpenMode::defaultPath },
    };
    // Round 0 puts the file back to an older state beside its own later journal, round 1 borrows
    // the journal of a copy that went on by itself, and round 2 borrows the journal of a library
    // being made, which would empty the file.
    for (int i = 0; i < 3; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto folder = data / ("case-" + std::to_string (i));
        fs::create_directories (folder);
        const auto path = makeLibrary (folder / (c.mode == OpenMode::defaultPath ? "library.db" : "takes.db"));
        addSessions (path, 5);
        if (i < 2)
        {
            // An older copy, or a copy that went its own way: a take was saved since into pages
            // the older one has free (the file's size stays), and the save after it was cut
            // short early, once its first pages had reached the file.
            addTakes (path, 3, true);
            // Kept in memory, because in round 0 the child changes this very file; the older bytes
            // are written back over it once the child is killed.
            const auto older = bytesOf (path);
            const auto later = i == 0 ? path : (folder / "copy.db").string();
            if (i == 1)
                fs::copy_file (path, later);
            const auto journal = killedMidWrite ({ "save-stopped", later, "1" });
            // The size has to be the same before and after the cut save, or a comparison of sizes
            // would be enough to reject the journal and the harder case would go untested.
            ASSERT_EQ (fs::file_size (later), older.size());
            ASSERT_GT (fs::file_size (journal), 0u);
            if (i == 0)
                std::ofstream (path, std::ios::binary | std::ios::trunc) << older;
            else
                fs::copy_file (journal, path + "-journal");
        }
        else
            fs::copy_file (killedMidWrite ({ "make-stopped", (folder / "new.db").string() }), path + "-journal");
        // Both are read after the pairing is complete. A refusal has to leave them byte for byte,
        // as the journal may still be the right one for another copy of the file.
        const auto before = bytesOf (path);
        const auto journalBefore = bytesOf (path + "-journal");

        expectJournalRefused (open (path, c.mode, {}), path, before, journalBefore);
        EXPECT_FALSE (lockedHere (path));
    }
}

TEST_F (MisleadingFile, AJournalThatChangesBetweenItsRehearsalAndItsRollbackIsNotPlayed)
{
    const auto path = makeLibrary (data / "own.db");
    addSessions (path, 5);
    const auto other = makeLibrary (data / "other.db");
    addSessions (other, 40);
    // The other library's journal is read into memory first. The library's own journal is made
    // next and stays on the drive beside it, with `before` being the file that the killed save
    // left.
    const auto foreign = bytesOf (killedMidWrite ({ "save-stopped", other, "1" }));
    const auto journal = killedMidWrite ({ "save-stopped", path, "1" });
    const auto own = bytesOf (journal);
    const auto before = bytesOf (path);

    // Another journal put at its name once its own one passed the rehearsal: moved there, or
    // written over it in place.
    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "written in place" : "moved there");
        // Puts the library's own journal back at the start of each round, since the round before
        // left the foreign bytes there.
        std::ofstream (journal, std::ios::binary | std::ios::trunc) << own;
        bool swapped = false;
        // Runs between the rehearsal and the real rollback. The rehearsal therefore passes on the
        // library's own journal, and `swapped` proves that the moment was reached: without it, a
        // refusal by the rehearsal itself could pass for the one wanted here.
        detail::replaceAfterRehearsal ([&] {
            swapped = true;
            if (inPlace)
                std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << foreign;
            else
            {
                // Written under another name and renamed over the journal, so the name leads to a
                // different file. The other round keeps the same file and changes its contents; a
                // comparison by identity alone would miss that.
                std::ofstream (journal + ".new", std::ios::binary) << foreign;
                fs::rename (journal + ".new", journal);
            }
        });
        const auto opened = open (path, OpenMode::remembered, {});
        detail::replaceAfterRehearsal ({});
        EXPECT_TRUE (swapped) << "the rehearsal passed";
        ASSERT_FALSE (opened.ok());
        EXPECT_EQ (opened.failure().message, "The library was not opened: the write cut short could not be rolled back");
        EXPECT_NE (opened.failure().detail.find ("changed after the rollback was rehearsed"), std::string::npos) << opened.failure().detail;
        EXPECT_EQ (opened.failure().placeCode, PlaceProblem::journalChanged) << "said as what happened, not as a full disk";
        EXPECT_TRUE (bytesOf (path) == before) << "the file is as it was";
        EXPECT_TRUE (fs::exists (journal)) << "the journal is still there";
        // Writing in place does not shorten the file. With an own journal of 50000 bytes and a
        // foreign one of 40000, the result is the foreign bytes followed by the last 10000 of the
        // own; if the foreign one is longer, nothing of the own is left and `substr` gives an
        // empty string.
        EXPECT_TRUE (bytesOf (journal) == (inPlace ? foreign + own.substr (std::min (own.size(), foreign.size())) : foreign));
    }

    // With its own journal left alone the same rollback goes through.
    std::ofstream (journal, std::ios::binary | std::ios::trunc) << own;
    // The proof that the journal itself was sound: the refusals above came from its being changed
    // and not from its contents or from the file.
    auto opened = open (path, OpenMode::remembered, {});
    ASSERT_TRUE (opened.ok()) << opened.failure().message << " [" << opened.failure().detail << "]";
    EXPECT_FALSE (fs::exists (journal));
}

TEST_F (MisleadingFile, AJournalRewrittenInPlaceWithItsSizeAndTimesKeptIsNotPlayed)
{
    const auto path = makeLibrary (data / "own.db");
    addSessions (path, 5);
    addTakes (path, 2);
    const auto journal = killedMidWrite ({ "save-stopped", path, "1" });
    const auto own = bytesOf (journal);
    // The page the first record gives back (after the 28-byte header, in the first 512-byte sector).
    const auto firstRecord = std::to_string ((std::uint32_t { static_cast<unsigned char> (own[512]) } << 24)
                                             | (std::uint32_t { static_cast<unsigned char> (own[513]) } << 16)
                                             | (std::uint32_t { static_cast<unsigned char> (own[514]) } << 8) | static_cast<unsigned char> (own[515]));
    const auto before = bytesOf (path);
    // Size and times are noted before anything is rewritten. They are the reference for putting
    // the times back in each round and for showing afterwards that the rewrite left no trace in
    // them.
    struct stat rehearsed {};
    ASSERT_EQ (::stat (journal.c_str(), &rehearsed), 0);

    // Another program rewrites a record in place, keeping the journal's size and times: played,
    // the first page would get another page's bytes, and no later start would know the file. Once
    // while the check reads the file, once between the rehearsal and the rollback.
    ASSERT_NE (firstRecord, "1");
    const auto rewrite = [&] { EXPECT_EQ (testing::runChild ({ "swap-journal-pages", journal, "1", firstRecord }), "swapped 1\n"); };
    for (const bool duringCheck : { true, false })
    {
        SCOPED_TRACE (duringCheck ? "while the check reads" : "after the rehearsal");
        std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << own;
        // Writing the bytes back has moved the write time, so both times are set again. Each round
        // then starts from a journal that looks the same as at the first look.
        ASSERT_EQ (::utimensat (AT_FDCWD, journal.c_str(), std::array { rehearsed.st_atim, rehearsed.st_mtim }.data(), 0), 0);
        bool rewritten = false;
        // The hook of the running check can be called many times, once per step of its progress.
        // The exchange lets the first call through and makes the rest do nothing, so the journal
        // is rewritten exactly once.
        const auto once = [&] {
            if (! std::exchange (rewritten, true))
                rewrite();
        };
        if (duringCheck)
            detail::replaceDuringRehearsalCheck ([&] (std::int64_t, std::int64_t) { once(); });
        else
            detail::replaceAfterRehearsal (once);
        RollBackRehearsal::Progress progress;
        const auto rolled = recoverJournal (path, &progress);
        detail::replaceDuringRehearsalCheck ({});
        detail::replaceAfterRehearsal ({});

        ASSERT_TRUE (rewritten);
        // Should the rollback have gone through, the message shows the first 16 bytes of the file.
        // SQLite's fixed header text belongs there, so another page's bytes are seen at once.
        ASSERT_FALSE (rolled.ok()) << "played, page 1 now starting " << bytesOf (path).substr (0, 16);
        struct stat now {};
        ASSERT_EQ (::stat (journal.c_str(), &now), 0);
        // A precondition of the test more than a result: if the size or the write time had
        // changed, the refusal could rest on them, and nothing would be shown about comparing the
        // contents.
        ASSERT_TRUE (now.st_size == rehearsed.st_size && now.st_mtim.tv_sec == rehearsed.st_mtim.tv_sec
                     && now.st_mtim.tv_nsec == rehearsed.st_mtim.tv_nsec)
            << "the rewrite kept the journal's size and times";
        EXPECT_EQ (rolled.failure().message, "The library was not opened: the write cut short could not be rolled back");
        EXPECT_NE (rolled.failure().detail.find ("changed after the rollback was rehearsed"), std::string::npos) << rolled.failure().detail;
        EXPECT_EQ (rolled.failure().placeCode, PlaceProblem::journalChanged);
        EXPECT_TRUE (bytesOf (path) == before) << "the file is as it was";
        EXPECT_FALSE (bytesOf (journal) == own) << "the journal is as the other program left it";
        EXPECT_EQ (bytesOf (journal).size(), own.size());
    }

    // Its own records again: the same rollback goes through and the library opens.
    std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << own;
    auto opened = open (path, OpenMode::remembered, {});
    ASSERT_TRUE (opened.ok()) << opened.failure().message << " [" << opened.failure().detail << "]";
    EXPECT_FALSE (fs::exists (journal));
}

// The runs of bytes where two files of one size differ, as the "write-in-place" child takes
// them: an offset, then the bytes in hex.
std::vector<std::string> differences (const std::string& from, const std::string& to)
{
    // For "abcdef" and "abXYef" the result is "2" and "5859": the run starts at offset 2 and ends
    // where the bytes agree again. Equal strings give an empty list. The strings have to be of one
    // size, since the inner loop tests the end of the first one alone.
    std::vector<std::string> runs;
    for (std::size_t at = 0; at < std::min (from.size(), to.size());)
    {
        if (from[at] == to[at])
        {
            ++at;
            continue;
        }
        runs.push_back (std::to_string (at));
        std::string hex;
        for (; at < from.size() && from[at] != to[at]; ++at)
        {
            char two[3] {};
            // The cast matters where char is signed: the byte 0x80 would be widened to ffffff80,
            // and the buffer, with room for two digits and the terminating zero, would keep "ff".
            std::snprintf (two, sizeof (two), "%02x", static_cast<unsigned char> (to[at]));
            hex += two;
        }
        runs.push_back (hex);
    }
    return runs;
}

TEST_F (MisleadingFile, AFileRewrittenInPlaceDuringTheStartsRollbackIsReadAndRefusedAsDamaged)
{
    // A library whose last save was cut short, and the bytes that bend the first recording's
    // chain so its samples read back changed without an error: pages no save since has touched,
    // so neither the journal nor the small tables' check meets them.
    const auto source = makeLibrary (data / "source.db");
    addTakes (source, 2);
    fs::copy_file (source, data / "bent.db");
    testing::bendSampleChain ((data / "bent.db").string(), testing::Bend::loopInTheMiddle);
    // Worked out from the sound file and its bent copy before the save that is cut short. The
    // offsets stay valid afterwards because that save does not touch these pages.
    const auto bend = differences (bytesOf (source), bytesOf ((data / "bent.db").string()));
    ASSERT_FALSE (bend.empty());
    const auto journal = killedMidWrite ({ "save-stopped", source, "1" });
    // Both are kept in memory, as each case writes its own fresh pair and spoils it.
    const auto cutFile = bytesOf (source), cutJournal = bytesOf (journal);

    // The moments follow the course of a start: while the rehearsal's check runs, between it and
    // SQLite's rollback, right after that rollback, and after `recoverJournal` has returned.
    enum class Moment { lateInTheCheck, afterTheRehearsal, afterTheRollBack, beforeTheOpening };
    struct Case
    {
        const char* name;
        Moment moment;
        bool timesPutBack;
        bool beforeTheRollBack; // the rollback is then refused, the file and the journal kept
    };
    // The first two moments come before SQLite has played the journal, so the change can still
    // stop the rollback. From the third on the rollback is done, and the change has to be noticed
    // by the opening, which then reads the samples instead of relying on the rehearsal. One case
    // leaves the new write time in place, where the others hide it.
    const Case cases[] = {
        { "late in the start's check", Moment::lateInTheCheck, true, true },
        { "after the rehearsal", Moment::afterTheRehearsal, true, true },
        { "after SQLite's rollback", Moment::afterTheRollBack, true, false },
        { "after SQLite's rollback, the times left as written", Moment::afterTheRollBack, false, false },
        { "before the opening", Moment::beforeTheOpening, true, false },
    };
    int n = 0;
    // Each case on its own: one that fails does not stop the others.
    const auto run = [&] (const Case& c) {
        const auto folder = data / ("case-" + std::to_string (n++));
        fs::create_directories (folder);
        const auto path = (folder / "takes.db").string();
        std::ofstream (path, std::ios::binary) << cutFile;
        std::ofstream (path + "-journal", std::ios::binary) << cutJournal;

        // A second process rewrites the pages in place, keeping the file's size (and its times).
        std::vector<std::string> write { "write-in-place", path, c.timesPutBack ? "put-back" : "as-written" };
        // The child's arguments end with pairs taken straight from `differences`: an offset, then
        // the bytes to write there in hex.
        write.insert (write.end(), bend.begin(), bend.end());
        bool written = false;
        const auto once = [&] {
            if (! std::exchange (written, true))
            {
                EXPECT_EQ (testing::runChild (write), "written\n");
            }
        };
        // One hook at most is set per case. `beforeTheOpening` sets none, and `once` is called by
        // hand further down, after `recoverJournal` has returned.
        switch (c.moment)
        {
            case Moment::lateInTheCheck:
                // Once the check has read its last page.
                detail::replaceDuringRehearsalCheck ([&] (std::int64_t checked, std::int64_t pages) {
                    // The hook gets the pages checked so far and their total. Acting before the
                    // last page could let the check still meet the bent chain and refuse the file
                    // for that reason, which is another case.
                    if (checked >= pages)
                        once();
                });
                break;
            case Moment::afterTheRehearsal: detail::replaceAfterRehearsal (once); break;
            case Moment::afterTheRollBack: detail::replaceAfterRollBack (once); break;
            case Moment::beforeTheOpening: break;
        }
        RollBackRehearsal::Progress progress;
        const auto rolled = recoverJournal (path, &progress);
        detail::replaceDuringRehearsalCheck ({});
        detail::replaceAfterRehearsal ({});
        detail::replaceAfterRollBack ({});
        if (c.moment == Moment::beforeTheOpening)
            once();
        ASSERT_TRUE (written);

        LibraryInUse inUse;
        if (c.beforeTheRollBack)
        {
            // The check had passed the pages before they changed: nothing is rolled back, and
            // the next start's check meets them.
            ASSERT_FALSE (rolled.ok());
            EXPECT_EQ (rolled.failure().placeCode, PlaceProblem::journalChanged) << rolled.failure().detail;
            EXPECT_TRUE (bytesOf (path + "-journal") == cutJournal) << "the journal is kept";
            // A new start rehearses from scratch and now reads the bent pages, so the refusal
            // changes from `journalChanged` to `journalRefused`: the first says that something
            // moved under the rollback, the second that the outcome is damaged.
            EXPECT_FALSE (inUse.openAtStartUp (path, OpenMode::remembered));
            EXPECT_EQ (inUse.fault().placeCode, PlaceProblem::journalRefused);
            EXPECT_NE (inUse.fault().detail.find ("once rolled back, the library file is damaged"), std::string::npos) << inUse.fault().detail;
            return;
        }
        ASSERT_TRUE (rolled.ok()) << rolled.failure().message << " [" << rolled.failure().detail << "]";
        ASSERT_TRUE (inUse.openAtStartUp (path, OpenMode::remembered, JournalBeside::settled, rolled.value()))
            << inUse.fault().message << " [" << inUse.fault().detail << "]";
        // `failed` shows that the reading from the rollback was not accepted for the changed file.
        // Had it been, the samples would have counted as read and the check as passed.
        EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::failed) << "the samples are read";
        EXPECT_EQ (inUse.fault().kind, FailureKind::damaged);
        EXPECT_NE (inUse.fault().detail.find ("Bad ptr map entry key="), std::string::npos) << inUse.fault().detail;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        run (c);
    }
}

TEST_F (MisleadingFile, AFileShorterOrLongerThanItsPagesIsRefusedAsDamaged)
{
    for (const int change : { -1, +1 })
    {
        // Sessions enough for pages of their own at the end of the file, where a cut goes unseen.
        const auto path = makeLibrary (data / ("cut" + std::to_string (change) + ".db"));
        addSessions (path, 400);
        // One byte too few or too many, while the page count in the header stays. A library of 100
        // pages has 1638400 bytes; cut to 1638399 it still claims 100 pages, and the check has to
        // compare the two, as the missing byte may lie where no record does.
        fs::resize_file (path, static_cast<std::uintmax_t> (static_cast<std::int64_t> (fs::file_size (path)) + change));

        const auto checked = check (path);
        ASSERT_FALSE (checked.ok()) << change;
        EXPECT_EQ (checked.failure().kind, FailureKind::damaged) << change;
        EXPECT_EQ (checked.failure().message, "The library was not opened: the library file is damaged") << change;
        EXPECT_NE (checked.failure().detail.find ("its header counts"), std::string::npos) << checked.failure().detail;
    }
}

TEST_F (MisleadingFile, ADamagedPageOfTheSamplesTreeIsRefusedByEveryOpening)
{
    const auto path = makeLibrary (data / "damaged.db");
    // The root of the samples' tree is broken, not merely a page of samples, so this has to be
    // found before the library opens and must not be left to the background read.
    damageRootPage (path, "audio_data");
    const auto before = bytesOf (path);

    // Three ways in are tried on the same file: a picked opening, a remembered opening through
    // `LibraryInUse`, and the start-up. None may write, so the file's bytes are compared once at
    // the end, after the last of them.
    const auto picked = open (path, OpenMode::chosen, {});
    ASSERT_FALSE (picked.ok());
    EXPECT_EQ (picked.failure().kind, FailureKind::damaged);
    EXPECT_EQ (picked.failure().message, "The library was not opened: the library file is damaged");
    EXPECT_FALSE (lockedHere (path));
    LibraryInUse fromTheFaultBox;
    EXPECT_FALSE (fromTheFaultBox.openLibraryAt (path, OpenMode::remembered));
    EXPECT_EQ (fromTheFaultBox.fault().kind, FailureKind::damaged);
    LibraryInUse atStartUp;
    EXPECT_FALSE (atStartUp.openAtStartUp (path, OpenMode::remembered));
    EXPECT_EQ (atStartUp.fault().kind, FailureKind::damaged);
    EXPECT_EQ (atStartUp.faultPath(), path);
    EXPECT_EQ (bytesOf (path), before) << "nothing was written";
}

TEST_F (MisleadingFile, SamplesThatDoNotReadBackAreFoundInTheBackgroundAndThenHoldEveryWrite)
{
    const auto path = makeLibrary (data / "samples.db");
    // Declared outside the block because the id is needed after the library is closed. The block
    // has to end before the file's pages are broken, or the open connection could still hold them
    // whole in its cache.
    Id<TakeTag> take;
    {
        auto opened = open (path, OpenMode::remembered, {});
        ASSERT_TRUE (opened.ok()) << opened.failure().message;
        auto& library = opened.value().store->library;
        const auto session = library.guard ("session", [&] { return insertSession (library, "S", "Me", "cm"); });
        ASSERT_TRUE (session.ok());
        take = testing::writeCapturedTake (library, session.value(), 2, 48000, 48000).id;
    }
    testing::breakSamplePages (path);

    // The pages a write may change are sound: the library opens and takes writes at once.
    std::atomic<int> verdicts { 0 };
    LibraryInUse inUse;
    // Set before the opening, since the opening is what starts the background read that calls it.
    inUse.onSamplesRead = [&] { ++verdicts; };
    ASSERT_TRUE (inUse.openAtStartUp (path, OpenMode::remembered)) << inUse.fault().message;
    auto& library = inUse.store()->library;
    // The same call is made twice, before the verdict and after it. Nothing about the call
    // differs, so the second refusal can come from the held writes alone.
    const auto write = [&] { return library.guard ("The session was not created", [&] { return insertSession (library, "New", "Me", "cm"); }); };
    EXPECT_TRUE (write().ok()) << "a write goes in while the samples are read";

    // The take's own audio is refused as damaged wherever it is used.
    const auto audio = library.guard ("The take was not read", [&] { return loadTakeAudio (library, take, AudioRole::ir); });
    ASSERT_FALSE (audio.ok());
    EXPECT_EQ (audio.failure().kind, FailureKind::damaged);

    EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::failed);
    EXPECT_EQ (verdicts.load(), 1);
    EXPECT_EQ (inUse.fault().kind, FailureKind::damaged);
    // A fault found by the background read names the resolved path of the library that is open,
    // where a refused opening names the path it was given.
    EXPECT_EQ (inUse.faultPath(), fs::canonical (path).string());
    EXPECT_EQ (inUse.settleSamplesCheck(), LibraryInUse::SamplesCheck::failed) << "the verdict is applied once and kept";
    const auto after = write();
    ASSERT_FALSE (after.ok());
    EXPECT_EQ (after.failure().message, "The session was not created: the library file is damaged");
    // A failed verdict stops writes and leaves the connection open, so the user can still reach
    // what does read back.
    EXPECT_TRUE (library.guard ("read", [&] { return readLiveSessions (library); }).ok()) << "reads go on";
}

TEST_F (MisleadingFile, ARecordingChainThatTurnsBackOrRunsOnIsFoundByTheReadOfTheSamples)
{
    // Each bent chain still reads back without an error from SQLite; its own check of the whole
    // file finds each in these words.
    struct Case
    {
        const char* name;
        testing::Bend bend;
        std::string fault;
    };
    // The faults are matched in part, since SQLite's full wording goes on with page numbers that
    // depend on how the file was laid out.
    const Case cases[] = {
        { "loop", testing::Bend::loopInTheMiddle, "Bad ptr map entry key=" },
        { "back", testing::Bend::lastPointsBack, "2nd reference to page " },
        { "past", testing::Bend::lastPastTheEnd, "invalid page number " },
    };
    for (const auto& c : cases)
    {
        // Sound as the app saved it, takes with a deleted one's free pages among them: every row
        // reads back whole.
        const auto path = makeLibrary (data / (std::string (c.name) + ".db"));
        addTakes (path, 3, true);
        {
            // The control: the same file passes before it is bent, free pages included, so the
            // failure below is due to the bend. The block closes the library before the bytes are
            // edited.
            LibraryInUse sound;
            ASSERT_TRUE (sound.openAtStartUp (path, OpenMode::remembered)) << sound.fault().message;
            ASSERT_EQ (sound.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed) << c.name << ": " << sound.fault().detail;
        }

        testing::bendSampleChain (path, c.bend);
        {
            auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
            // Makes sure that the bend is damage SQLite itself recognises. If the helper ever
            // changed nothing, this would fail first and point at the helper.
            EXPECT_NE (sqlite::pragmaText (db, "integrity_check", "integrity_check"), "ok") << c.name;
        }
        const auto before = bytesOf (path);

        LibraryInUse inUse;
        ASSERT_TRUE (inUse.openAtStartUp (path, OpenMode::remembered)) << c.name << ": " << inUse.fault().message;
        EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::failed) << c.name;
        EXPECT_EQ (inUse.fault().kind, FailureKind::damaged) << c.name;
        EXPECT_EQ (inUse.fault().message, "The library was not opened: the library file is damaged") << c.name;
        EXPECT_NE (inUse.fault().detail.find (c.fault), std::string::npos) << c.name << ": " << inUse.fault().detail;

        auto& library = inUse.store()->library;
        const auto write = library.guard ("The session was not created", [&] { return insertSession (library, "New", "Me", "cm"); });
        // `failure()` is asked for after a refusal alone. A write that went through gives an empty
        // string, which the comparison then reports as a mismatch.
        EXPECT_EQ (write.ok() ? std::string() : write.failure().message, "The session was not created: the library file is damaged") << c.name;
        inUse.close();
        // Compared after `close`, so anything that closing might have written would show as well.
        EXPECT_TRUE (bytesOf (path) == before) << c.name << ": nothing was written";
    }
}

// Two bytes of the mic_slot code index changed on the drive: its entry "grille_c" reads
// "grille_d", a page every check but the integrity check finds well formed.
void damageSlotIndex (const std::string& path)
{
    // The connection is closed at the end of the block, before the file is edited through a plain
    // stream. The index searched for is the one SQLite makes by itself for the first UNIQUE or
    // PRIMARY KEY constraint of mic_slot.
    std::int64_t root = 0;
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, "SELECT rootpage AS v FROM sqlite_schema WHERE name = 'sqlite_autoindex_mic_slot_1'");
        ASSERT_TRUE (s.step());
        root = s.getInt64 ("v");
    }
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    std::string page (16384, '\0');
    file.seekg ((root - 1) * 16384);
    file.read (page.data(), static_cast<std::streamsize> (page.size()));
    const auto at = page.find ("grille_c");
    ASSERT_NE (at, std::string::npos);
    // The last letter of the eight is at position 7, so this overwrites the `c` and nothing else.
    // Length and order of bytes in the page stay valid, which is why the page still parses; what
    // no longer holds is its agreement with the table's row.
    file.seekp ((root - 1) * 16384 + static_cast<std::streamoff> (at + 7));
    file.put ('d');
}

TEST_F (MisleadingFile, ADamagedIndexIsRefusedAsDamagedAndASaveItBreaksBlamesTheFile)
{
    const auto path = makeLibrary (data / "index.db");
    damageSlotIndex (path);
    const auto before = bytesOf (path);

    const auto picked = check (path);
    ASSERT_FALSE (picked.ok());
    EXPECT_EQ (picked.failure().kind, FailureKind::damaged);
    EXPECT_EQ (picked.failure().message, "The library was not opened: the library file is damaged");
    EXPECT_NE (picked.failure().detail.find ("mic_slot"), std::string::npos) << picked.failure().detail;

    LibraryInUse atStartUp;
    EXPECT_FALSE (atStartUp.openAtStartUp (path, OpenMode::remembered));
    EXPECT_EQ (atStartUp.fault().kind, FailureKind::damaged);
    EXPECT_EQ (bytesOf (path), before);

    // Opened without the check of its pages, as an older start-up opened it.
    auto opened = open (path, OpenMode::remembered, {}, ReadPages::no);
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    auto& library = opened.value().store->library;
    // Goes through because saving a session does not look up a slot. The damage comes to light
    // with the take, whose microphones are found by their slot codes.
    const auto session = library.guard ("session", [&] { return insertSession (library, "S", "Me", "cm"); });
    ASSERT_TRUE (session.ok()) << session.failure().message;
    std::vector<std::vector<float>> audio;
    const auto saved = insertCapturedTake (library, testing::capturedRow (audio, 3), session.value());
    ASSERT_FALSE (saved.ok());
    EXPECT_EQ (saved.failure().kind, FailureKind::damaged) << saved.failure().message << " [" << saved.failure().detail << "]";
    // Compares the message from its first colon on, leaving out which action it names: what counts
    // is that the file is blamed and not the take.
    EXPECT_EQ (saved.failure().message.substr (saved.failure().message.find (": ")), ": the library file is damaged");
    // The table still has the row for this code, but the lookup goes through the index, where the
    // entry now reads otherwise. The save thus sees an unknown slot, and this has to be told as
    // damage.
    EXPECT_NE (saved.failure().detail.find ("unknown mic_slot 'grille_c'"), std::string::npos) << saved.failure().detail;
}

// Byte edits of a closed library file at a page and an offset, numbers big-endian as SQLite's.
class DamagedPages : public LibraryFile
{
protected:
    // Has to equal the page size the program gives a library; the offsets in the methods below are
    // worked out from it.
    static constexpr std::int64_t kPage = 16384;

    // Returns a copy, so changes go through `put`. Offsets count from the start of the page; on
    // page 1 that includes SQLite's 100-byte file header, so offset 28 there is the header's page
    // count. Bytes past the end of the file come back as zeros.
    static std::string page (const std::string& path, std::int64_t pgno)
    {
        std::ifstream in (path, std::ios::binary);
        std::string bytes (kPage, '\0');
        in.seekg ((pgno - 1) * kPage);
        in.read (bytes.data(), kPage);
        return bytes;
    }

    // Takes the highest byte first: 0x01, 0x2C with width 2 gives 1 * 256 + 44 = 300. The width
    // may be up to 4, as more bytes would push the first ones out of the 32 bits.
    static std::uint32_t number (const std::string& bytes, std::size_t at, int width)
    {
        std::uint32_t n = 0;
        for (int i = 0; i < width; ++i)
            n = (n << 8) | static_cast<unsigned char> (bytes[at + static_cast<std::size_t> (i)]);
        return n;
    }

    // The inverse of `number`: 300 with width 2 is written as 0x01 and then 0x2C. Bits above the
    // width are dropped without notice, so the value has to fit it. The file has to be closed, and
    // nothing adjusts other parts of it to the change.
    static void put (const std::string& path, std::int64_t pgno, std::size_t at, std::uint32_t value, int width)
    {
        std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp ((pgno - 1) * kPage + static_cast<std::streamoff> (at));
        for (int i = width - 1; i >= 0; --i)
            file.put (static_cast<char> ((value >> (8 * i)) & 0xff));
    }

    // Looks up by name without the type, so it would find an index too. The number is a page
    // number, counted from 1, ready for `page` and `put`.
    static std::int64_t rootOf (const std::string& path, const std::string& table)
    {
        return scalar (path, "SELECT rootpage AS v FROM sqlite_schema WHERE name = '" + table + "'");
    }

    // The first leaf of audio_data's tree, whose root is an interior page with a leaf a row.
    static std::int64_t audioLeaf (const std::string& path)
    {
        // An interior page has a header of 12 bytes, followed by the offsets of its cells, two
        // bytes each. The number at 12 is therefore where the first cell lies, and a cell starts
        // with the four-byte number of its child page. The library needs a take in it, or the root
        // would not be an interior page.
        const auto root = page (path, rootOf (path, "audio_data"));
        EXPECT_EQ (root[0], '\x05') << "audio_data's root is an interior page";
        return number (root, number (root, 12, 2), 4);
    }

    // The pointer-map entry of a page on the map page 2 (pages 3 to 3278).
    static std::size_t mapEntry (std::int64_t pgno) { return static_cast<std::size_t> (5 * (pgno - 3)); }

    // A library of one session and one captured take of two microphones, closed.
    std::string libraryWithATake (const fs::path& at) const
    {
        const auto path = makeLibrary (at);
        auto opened = open (path, OpenMode::remembered, {});
        EXPECT_TRUE (opened.ok()) << opened.failure().message;
        auto& library = opened.value().store->library;
        const auto session = library.guard ("session", [&] { return insertSession (library, "S", "Me", "cm"); });
        EXPECT_TRUE (session.ok());
        testing::writeCapturedTake (library, session.value(), 2, 48000, 48000);
        return path;
    }

    // The check's refusal; a check that passes gives its lock up at once.
    static std::optional<Failure> checkRefusal (const std::string& path)
    {
        // The passed result dies here with its lock, so a test can go straight on to open the file
        // in another way.
        const auto checked = check (path);
        if (checked.ok())
            return std::nullopt;
        return checked.failure();
    }

    // What the app's start-up does with the file: open it and save a take.
    static bool startedAndSaved (const std::string& path)
    {
        // Answers false for a refused opening and for a failed save alike, and marks the test
        // failed when an opening is refused for any reason but damage. The caller checks that the
        // file kept its bytes. A true answer means that a take was written into the file.
        LibraryInUse atStartUp;
        if (! atStartUp.openAtStartUp (path, OpenMode::remembered))
        {
            EXPECT_EQ (atStartUp.fault().kind, FailureKind::damaged) << atStartUp.fault().message;
            return false;
        }
        auto& library = atStartUp.store()->library;
        std::vector<std::vector<float>> audio;
        const auto session = library.guard ("session", [&] { return insertSession (library, "New", "Me", "cm"); });
        return session.ok() && insertCapturedTake (library, testing::capturedRow (audio, 2), session.value()).ok();
    }
};

TEST_F (DamagedPages, EveryPageAWriteMayChangeIsCheckedBeforeTheFirstWrite)
{
    const auto sound = libraryWithATake (data / "sound.db");
    struct Case
    {
        std::string name;
        std::function<void (const std::string&)> damage;
        std::string detail; // what the check says, in SQLite's words
    };
    // The free-block start (offset 1 of a page) must lead into the cells' area, and 12 does not.
    // Offset 7 counts fragments, which SQLite keeps at 60 or fewer, so 173 is impossible, as is a
    // cell at 33060 in a page of 16384. The child case points the last child of audio_data's root
    // at a page another table owns. A pointer-map type 5 marks a tree page below a root, so it is
    // wrong both for a root and for an overflow page.
    const Case cases[] = {
        { "sqlite_sequence's root", [] (const std::string& p) { damageRootPage (p, "sqlite_sequence"); }, "integrity_check(\"sqlite_sequence\")" },
        { "sqlite_sequence's cell", [] (const std::string& p) {
              const auto root = rootOf (p, "sqlite_sequence");
              // A leaf page has a header of 8 bytes, so its first cell offset is at 8. The cell
              // starts with the length of its record, which takes one byte as long as it is below
              // 128.
              const auto cell = number (page (p, root), 8, 2);
              put (p, root, cell, number (page (p, root), cell, 1) + 1, 1); // its record one byte longer
          }, "integrity_check(sqlite_sequence)" },
        { "free blocks", [] (const std::string& p) { put (p, audioLeaf (p), 1, 12, 2); }, "free space corruption" },
        { "fragment count", [] (const std::string& p) { put (p, audioLeaf (p), 7, 173, 1); }, "reported as 173" },
        { "cell offset", [] (const std::string& p) { put (p, audioLeaf (p), 8, 33060, 2); }, "Offset 33060 out of range" },
        { "child page", [] (const std::string& p) { put (p, rootOf (p, "audio_data"), 8, static_cast<std::uint32_t> (rootOf (p, "sqlite_sequence")), 4); },
          "2nd reference to page" },
        { "child's pointer-map entry", [] (const std::string& p) { put (p, 2, mapEntry (audioLeaf (p)) + 1, 1, 4); }, "Bad ptr map entry" },
        { "root's pointer-map entry", [] (const std::string& p) { put (p, 2, mapEntry (rootOf (p, "di_sample_data")), 5, 1); }, "Bad ptr map entry" },
        { "first overflow page's pointer-map entry", [] (const std::string& p) {
              const auto leaf = page (p, audioLeaf (p));
              const auto cell = number (leaf, 8, 2);
              // A cell of one overflowing row: payload length, rowid, local bytes, then the page.
              const auto length = number (leaf, cell, 3); // three varint bytes
              // A varint gives seven bits per byte, and the top bit says that more follow. For a
              // payload of 192000 bytes the three are 0x8B, 0xDC, 0x00: 11 * 16384 + 92 * 128 + 0
              // = 192000.
              const std::uint32_t payload = ((length >> 16) & 0x7f) << 14 | ((length >> 8) & 0x7f) << 7 | (length & 0x7f);
              // SQLite's rule for how much of a long row stays on the leaf, for pages of 16384: at
              // least 2031 bytes, at most 16349, with 16380 to an overflow page. For 192000 bytes,
              // (192000 - 2031) % 16380 = 9789, so 11820 stay. Had the sum exceeded 16349, just
              // 2031 would have stayed.
              const auto local = 2031 + (payload - 2031) % 16380;
              // The number of the first overflow page follows the local bytes. Before these lie
              // the three bytes of the length and one of the row id, which holds for row ids below
              // 128, as in a library with a single take.
              const auto overflow = number (leaf, cell + 3 + 1 + (local <= 16349 ? local : 2031), 4);
              put (p, 2, mapEntry (overflow), 5, 1);
          }, "Bad ptr map entry" },
        { "free-list trunk past the end", [] (const std::string& p) {
              // In the file header 28 is the page count, 32 the first page of the free list and 36
              // the number of free pages. The list is made to start ten pages past the end; the
              // count is set to 1 as well, so that it is not simply taken for an empty list.
              put (p, 1, 32, number (page (p, 1), 28, 4) + 10, 4);
              put (p, 1, 36, 1, 4);
          }, "invalid page number" },
        { "free-page count with no trunk", [] (const std::string& p) { put (p, 1, 32, 0, 4); put (p, 1, 36, 3, 4); }, "size is 0 but should be 3" },
        { "largest root page 1", [] (const std::string& p) { put (p, 1, 52, 1, 4); }, "disagrees with header (1)" },
        { "largest root page 2^31-1", [] (const std::string& p) { put (p, 1, 52, 0x7fffffff, 4); }, "disagrees with header (2147483647)" },
    };
    for (const auto& c : cases)
    {
        const auto path = (data / (c.name + ".db")).string();
        // Every case spoils a copy of its own, so faults do not add up and the words found belong
        // to this one.
        fs::copy_file (sound, path);
        c.damage (path);
        const auto before = bytesOf (path);

        const auto refused = checkRefusal (path);
        EXPECT_TRUE (refused.has_value()) << c.name << ": opens with no fault";
        // The expectation above does not stop the test, so the optional is asked again before it
        // is used; a case that opens by mistake is reported, and the others still run.
        if (refused)
        {
            EXPECT_EQ (refused->kind, FailureKind::damaged) << c.name << ": " << refused->message;
            EXPECT_EQ (refused->message, "The library was not opened: the library file is damaged") << c.name;
            EXPECT_NE (refused->detail.find (c.detail), std::string::npos) << c.name << ": " << refused->detail;
        }
        // The start-up is tried as well, since it reaches the file by another way than the bare
        // check and would go on to save a take.
        EXPECT_FALSE (startedAndSaved (path)) << c.name << ": the start-up took a save";
        EXPECT_TRUE (bytesOf (path) == before) << c.name << ": nothing is written";
    }
}

TEST_F (DamagedPages, ARowThatPointsAtNothingIsRefusedByEveryOpening)
{
    const auto path = libraryWithATake (data / "dangling.db");
    // The sweep of the take the next save makes, whose take is not there.
    {
        // With foreign keys and triggers off, as a journal cut inside a record leaves it.
        auto db = sqlite::openFile (path, sqlite::OpenMode::readWrite);
        ASSERT_EQ (db.setSwitch (sqlite::Db::Switch::triggers, false), 0);
        db.exec ("PRAGMA foreign_keys = OFF; INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
                 "VALUES ((SELECT seq + 1 FROM sqlite_sequence WHERE name = 'take'), 20.0, 20000.0, 1.0, 1.0)");
    }
    // Read back from the file, so the expected text names the id that was really stored.
    const auto dangling = scalar (path, "SELECT max(take_id) AS v FROM take_sweep");
    const auto before = bytesOf (path);

    const auto refused = checkRefusal (path);
    EXPECT_TRUE (refused.has_value()) << "opens with no fault";
    if (refused)
    {
        EXPECT_EQ (refused->kind, FailureKind::damaged);
        EXPECT_EQ (refused->message, "The library was not opened: the library file is damaged");
        EXPECT_NE (refused->detail.find ("foreign_key_check: take_sweep row " + std::to_string (dangling)
                                         + " points at a take row that is not there"),
                   std::string::npos) << refused->detail;
    }
    EXPECT_FALSE (startedAndSaved (path));
    EXPECT_TRUE (bytesOf (path) == before);

    // Opened without the check, as an older start-up opened it: the next take's save meets the
    // row, and the file is blamed rather than the take ("the library already holds it" before).
    auto opened = open (path, OpenMode::remembered, {}, ReadPages::no);
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    auto& library = opened.value().store->library;
    const auto session = library.guard ("session", [&] { return insertSession (library, "T", "Me", "cm"); });
    ASSERT_TRUE (session.ok());
    std::vector<std::vector<float>> audio;
    const auto saved = insertCapturedTake (library, testing::capturedRow (audio, 2), session.value());
    ASSERT_FALSE (saved.ok());
    EXPECT_EQ (saved.failure().kind, FailureKind::damaged);
    EXPECT_EQ (saved.failure().message, "The take was not saved: the library file is damaged");
    EXPECT_NE (saved.failure().detail.find ("foreign_key_check: take_sweep row"), std::string::npos) << saved.failure().message;
}

// Every page of a sound library is reached, its chains' later pages counted, in the file as the
// app leaves it (takes with a deleted one's free pages among them, and sessions enough for trees
// of many pages) and in SQLite's own copy.
TEST_F (DamagedPages, ALibraryAndItsVacuumIntoCopyOpenAndReadBackWhole)
{
    const auto path = makeLibrary (data / "source.db");
    addSessions (path, 150);
    addTakes (path, 3, true);
    const auto copy = (data / "copy.db").string();
    // The copy is written page by page in a new order and without free pages, as the count of 0
    // confirms. It shows that the check accepts any sound layout, and not just the one the app's
    // own writes produce. The target must not exist yet.
    exec (path, "VACUUM INTO '" + copy + "'");
    ASSERT_EQ (scalar (copy, "SELECT freelist_count AS v FROM pragma_freelist_count"), 0);
    for (const auto& file : { path, copy })
    {
        LibraryInUse inUse;
        ASSERT_TRUE (inUse.openAtStartUp (file, OpenMode::remembered)) << file << ": " << inUse.fault().detail;
        EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed) << file << ": " << inUse.fault().detail;
    }
}

TEST_F (DamagedPages, APageNothingUsesIsRefusedBeforeAnyWriteCanMoveIt)
{
    // Takes with a deleted one's free pages among them.
    const auto sound = makeLibrary (data / "sound.db");
    addTakes (sound, 3, true);
    // More than one free page is needed by the second case. The first free page is the trunk that
    // lists the others, and the case drops an entry from that list, so the list must not be empty.
    ASSERT_GT (scalar (sound, "SELECT freelist_count AS v FROM pragma_freelist_count"), 1);
    struct Case
    {
        const char* name;
        std::function<void (const std::string&)> damage;
    };
    const Case cases[] = {
        { "a zeroed page past the last", [] (const std::string& p) {
              // The header's count and the file's length grow together, so size and count still
              // agree: 100 pages become 101 and the file 1654784 bytes. What is wrong is that
              // neither a tree nor the free list leads to the last page.
              const auto pages = number (page (p, 1), 28, 4) + 1;
              put (p, 1, 28, pages, 4);
              fs::resize_file (p, pages * kPage);
          } },
        { "a free page the free list forgets", [] (const std::string& p) {
              // A trunk page holds the number of the next trunk, then at offset 4 how many free
              // pages it lists. One less there drops the last of them, and the header's total is
              // lowered to match. The counts therefore agree, and what gives the damage away is a
              // page nobody refers to.
              const auto trunk = number (page (p, 1), 32, 4);
              put (p, trunk, 4, number (page (p, trunk), 4, 4) - 1, 4);
              put (p, 1, 36, number (page (p, 1), 36, 4) - 1, 4);
          } },
    };
    for (const auto& c : cases)
    {
        const auto path = (data / (std::string (c.name) + ".db")).string();
        fs::copy_file (sound, path);
        c.damage (path);
        std::string sqliteSays;
        {
            auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
            // The argument 1 makes SQLite stop at its first finding, so there is a single sentence
            // to compare with.
            sqliteSays = sqlite::pragmaText (db, "integrity_check(1)", "integrity_check");
        }
        ASSERT_NE (sqliteSays.find (": never used"), std::string::npos) << c.name << ": " << sqliteSays;
        // Drops whatever stands before "Page ", so that `words` can be held against the program's
        // own detail to the letter, page number included.
        const auto words = sqliteSays.substr (sqliteSays.find ("Page "));
        const auto before = bytesOf (path);

        const auto refused = checkRefusal (path);
        ASSERT_TRUE (refused.has_value()) << c.name << ": opens with no fault";
        EXPECT_EQ (refused->kind, FailureKind::damaged) << c.name;
        EXPECT_EQ (refused->message, "The library was not opened: the library file is damaged") << c.name;
        EXPECT_EQ (refused->detail, fs::canonical (path).string() + ": page check: " + words) << c.name;
        EXPECT_FALSE (startedAndSaved (path)) << c.name << ": the start-up took a save";
        EXPECT_TRUE (bytesOf (path) == before) << c.name << ": nothing was written, nor any free page given back";

        // Opened without the check, as an older start-up opened it: the give-back of free
        // pages after a deletion is where SQLite meets the page.
        auto opened = open (path, OpenMode::remembered, {}, ReadPages::no);
        ASSERT_TRUE (opened.ok()) << opened.failure().message;
        auto& db = opened.value().store->library.db;
        // Frees the pages of the takes, so the step after it has something to give back. The
        // deletion itself does not meet the unused page, so this statement is expected to go
        // through.
        db.exec ("DELETE FROM take");
        try
        {
            // Shrinking the file means moving pages from its end into free places, for which
            // SQLite has to know what each of them is. It cannot tell for the unused page and
            // throws; coming past this line is the failure.
            db.exec ("PRAGMA incremental_vacuum");
            ADD_FAILURE() << c.name << ": the give-back passed";
        }
        catch (const sqlite::StoreError& e)
        {
            EXPECT_NE (std::string (e.what()).find ("malformed"), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST_F (MisleadingFile, EveryOpeningOfAnExistingFileReadsItsSamplesAfterwardsWithoutHoldingWrites)
{
    LibraryInUse inUse;
    std::atomic<int> verdicts { 0 };
    // The callback stays set across the openings below, so the total counts one verdict for each
    // of the three existing files.
    inUse.onSamplesRead = [&] { ++verdicts; };
    ASSERT_TRUE (inUse.openAtStartUp (makeLibrary (data / "sound.db"), OpenMode::remembered));
    // Asked right after the opening: the read of the samples is owed, yet it does not hold writes
    // back. They are held once a read has failed.
    EXPECT_FALSE (inUse.store()->library.writesHeld().has_value());
    const auto made = inUse.store()->library.guard ("insert", [&] { return insertSession (inUse.store()->library, "New", "Me", "cm"); });
    EXPECT_TRUE (made.ok()) << made.failure().message;
    EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed);

    ASSERT_TRUE (inUse.openLibraryAt (makeLibrary (data / "picked.db"), OpenMode::chosen));
    EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed);
    auto checked = check (makeLibrary (data / "switched.db"));
    ASSERT_TRUE (checked.ok());
    // The check's result is moved in, and with it the open descriptor and the lock. The file is
    // thus not let go between the check and the opening, and `checked` must not be used
    // afterwards.
    ASSERT_TRUE (inUse.openChecked (std::move (checked).value(), OpenMode::chosen));
    EXPECT_EQ (inUse.awaitSamplesCheck(), LibraryInUse::SamplesCheck::passed);
    EXPECT_EQ (verdicts.load(), 3);

    // A default library this opening makes owes no read.
    LibraryInUse fresh;
    ASSERT_TRUE (fresh.openAtStartUp ((data / "new" / "library.db").string(), OpenMode::defaultPath));
    EXPECT_EQ (fresh.samplesCheck(), LibraryInUse::SamplesCheck::none);
}

// A first start stopped before its first write, then after each of SQLite's writes in turn, until a
// start that was not stopped made the library whole. The stops are dealt out over shards, shard k
// taking k, k + kShards, ..., so that each test holds a part of them (a first start makes some 340
// writes) and the sanitizer builds on a loaded machine keep every test far inside its time limit.
constexpr int kShards = 8;
// A class of its own because a parametrised suite needs the parameter interface beside the
// fixture. The parameter is the number of the shard, which is also the first number of writes it
// tries.
class FirstStartStopped : public MisleadingFile, public ::testing::WithParamInterface<int> {};

TEST_P (FirstStartStopped, AfterAnyOfItsWritesLeavesALibraryTheNextStartOpens)
{
    constexpr int kMostWrites = 1000; // a first start makes far fewer; only ends a start that never stops writing
    // Shard 3 of 8 stops the start after 3, 11, 19 and so on writes. With some 340 writes in a
    // start, a shard comes to about 43 starts, and together the shards cover each number once.
    int writes = GetParam();
    for (;; writes += kShards)
    {
        ASSERT_LT (writes, kMostWrites) << "the first start never ended";
        // A folder of its own for each stop, so a start never meets what an earlier one left
        // behind.
        const auto path = (data / ("start-" + std::to_string (writes)) / "library.db").string();
        int output = -1;
        const int child = testing::startChild ({ "first-start-stopped", path, std::to_string (writes) }, output);
        ASSERT_GT (child, 0);
        std::string said;
        char c = 0;
        // Reads the child's single line of answer. An end of its output without one leaves `said`
        // incomplete, and that matches neither of the two answers accepted below.
        while (said.find ('\n') == std::string::npos && ::read (output, &c, 1) == 1)
            said += c;
        ::kill (child, SIGKILL);
        int status = 0;
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
        ::close (output);
        // The child got through before reaching its limit, so higher numbers would stop nothing
        // and the shard is finished.
        if (said == "opened\n")
            break;
        ASSERT_EQ (said, "stopped\n") << "after " << writes << " writes";

        // The stopped start may have left no file, an empty one, a single page, or a library half
        // made with a journal. The next start has to cope with each of them, without being told
        // which it is.
        auto next = open (path, OpenMode::defaultPath, {});
        ASSERT_TRUE (next.ok()) << "after " << writes << " writes: " << next.failure().message << " [" << next.failure().detail << "]";
        EXPECT_GT (scalar (path, "SELECT count(*) AS v FROM sqlite_schema WHERE name = 'take'"), 0) << writes;
    }
    // The first numbers run from 0 to 7, so a result of 8 or more means that at least one start
    // was stopped. Were the stop to have no effect, the loop would leave in its first round, and
    // this would catch it.
    EXPECT_GE (writes, kShards) << "the first start was not stopped where it was told";
}

// The upper end of `Range` is excluded, so the parameters are 0 to 7, one for each shard.
INSTANTIATE_TEST_SUITE_P (MisleadingFile, FirstStartStopped, ::testing::Range (0, kShards));

TEST_F (MisleadingFile, AFirstStartKilledOnceItsFirstPageReachedTheFileLeavesALibraryTheNextStartOpens)
{
    // The journal empties the new library's first page.
    const auto path = (data / "stopped" / "library.db").string();
    const auto journal = killedMidWrite ({ "make-stopped", path });
    // Both files have to hold something, or the start would not meet a journal that has to be
    // rolled back, and the opening below would prove nothing.
    ASSERT_GT (fs::file_size (path), 0u);
    ASSERT_GT (fs::file_size (journal), 0u);
    auto next = open (path, OpenMode::defaultPath, {});
    ASSERT_TRUE (next.ok()) << next.failure().message << " [" << next.failure().detail << "]";
    EXPECT_GT (scalar (path, "SELECT count(*) AS v FROM sqlite_schema WHERE name = 'take'"), 0);
}

// A first start's journal empties its one page; another process writes into the file once SQLite
// has rolled it back: the file is not what the rehearsal read, emptied or not.
TEST_F (MisleadingFile, AFileWrittenByAnotherOnceRolledBackToEmptyIsRefused)
{
    const auto path = (data / "first" / "library.db").string();
    killedMidWrite ({ "make-stopped", path });
    ASSERT_GT (fs::file_size (path + "-journal"), 0u);
    const std::string written (16384, 'x');
    bool wrote = false;
    detail::replaceAfterRollBack ([&] {
        // Looks at the size before writing, so the flag says two things: that the hook ran, and
        // that the rollback had already emptied the file when it did.
        wrote = fs::file_size (path) == 0;
        // Opened for reading and writing, so the existing file is written in place and not made
        // anew. Afterwards it has the length of one page again, the length it had before the
        // rollback.
        std::ofstream (path, std::ios::binary | std::ios::in | std::ios::out) << written;
    });
    const auto opened = open (path, OpenMode::defaultPath, {});
    detail::replaceAfterRollBack ({});
    EXPECT_TRUE (wrote) << "SQLite had emptied the file";
    ASSERT_FALSE (opened.ok());
    EXPECT_EQ (opened.failure().message, "The library was not opened: the write cut short could not be rolled back");
    EXPECT_NE (opened.failure().detail.find ("the file once rolled back is not what its rehearsal read"), std::string::npos)
        << opened.failure().detail;
    EXPECT_EQ (opened.failure().placeCode, PlaceProblem::changedInRollBack) << "said as what happened, not as a full disk";
    // The opening must not clear the way by emptying the file again or by making a library over
    // it, even though the default mode may do so with an empty file.
    EXPECT_TRUE (bytesOf (path) == written) << "what the other wrote is left alone";
    EXPECT_FALSE (lockedHere (path));
}

TEST_F (MisleadingFile, OneFileReachedByAnotherPathOrFolderMeetsTheSameLock)
{
    auto first = open (defaultLibrary(), OpenMode::defaultPath, {});
    ASSERT_TRUE (first.ok());
    const auto link = (root / "elsewhere" / "link.db").string();
    fs::create_directories (root / "elsewhere");
    // A hard link is a second name of equal rank for one file. No resolving of paths leads from
    // one to the other, so the lock has to go by the file's identity.
    fs::create_hard_link (defaultLibrary(), link);

    // An absent `dataDir` means that the variable is removed, not that it is set to an empty
    // string; the child then has to find its data folder some other way, from a different home.
    struct Case { std::string name; std::string path; std::optional<std::string> dataDir; std::string home; };
    const Case cases[] = {
        { "hard link outside the data folder", link, data.string(), home.string() },
        { "another data folder", defaultLibrary(), (root / "other-data").string(), home.string() },
        { "another home", link, std::nullopt, (root / "other-home").string() },
    };
    for (const auto& c : cases)
    {
        // The environment is changed in this process because the child inherits it. The library
        // held by `first` is open already, and both variables are set back straight after the
        // child has answered, before anything is compared.
        if (c.dataDir)
            ::setenv ("HALCYRA_DATA_DIR", c.dataDir->c_str(), 1);
        else
            ::unsetenv ("HALCYRA_DATA_DIR");
        ::setenv ("HOME", c.home.c_str(), 1);
        fs::create_directories (c.home);
        const auto answer = testing::runChild ({ "open", c.path, "0" });
        ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
        ::setenv ("HOME", home.c_str(), 1);

        // The first line of the answer is compared alone, since the lines after it are sentences.
        // It is the same "9" that the second process gets when it uses the ordinary path and
        // folders.
        EXPECT_EQ (answer.substr (0, answer.find ('\n')), "9") << c.name << ": " << answer;
        EXPECT_NE (answer.find ("it is open in another window of the app"), std::string::npos) << c.name;
    }
}
}
}
