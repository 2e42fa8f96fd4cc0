/*
 * Checks how exceptions become refusals and how private folders and finished files are handled on
 * disk. refusalOf throws inside a try block and lets refusalText turn the current exception into a
 * kind, words, detail and format step. A reading flag decides whether the same error counts as a
 * broken rule or as a damaged file. The folder tests use a real temporary directory to check
 * permissions, removal and the rule that an existing target is not replaced.
 */
#include "kit/sql/Db.h"
#include "kit/sql/MigrationError.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "persist/PackFolders.h"
#include "persist/PackRefusal.h"

#include "../kit/sql/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include <sys/stat.h>

namespace vesk::pack::detail
{
namespace
{
namespace fs = std::filesystem;
using korvell::sql::MigrationError;
using korvell::sql::sqlite::StoreError;

constexpr const char* kWriting = "The pack was not written";

Refusal refusalOf (const std::function<void()>& thrower, bool reading = false)
{
    try
    {
        thrower();
    }
    catch (...)
    {
        // refusalText gets no exception as an argument; it works on the one being handled, so it
        // has to be called inside a catch block.
        return refusalText (kWriting, reading);
    }
    // Reached when the thrower returned normally, which would otherwise pass for an empty refusal.
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// The store error SQLite gives for one statement on a small schema with a trigger, a unique
// column and a foreign key.
StoreError storeErrorOf (const std::string& statement)
{
    // Declared before the store, so it is destroyed after it: the file is closed by the time its
    // folder goes.
    TempDir dir;
    auto db = korvell::sql::sqlite::openFile (dir.file ("x.db"), korvell::sql::sqlite::OpenMode::create);
    // SQLite enforces foreign keys per connection, so they are switched on here. The seeded row
    // makes the title 'A' a duplicate, and 'in' is a unit the list lacks. 'mm' is stopped by the
    // trigger, which runs before the row is inserted.
    db.exec ("PRAGMA foreign_keys = ON;"
             "CREATE TABLE unit (code TEXT PRIMARY KEY);"
             "CREATE TABLE pack (id INTEGER PRIMARY KEY, unit TEXT REFERENCES unit (code), title TEXT UNIQUE);"
             "CREATE TRIGGER pack_unit BEFORE INSERT ON pack WHEN NEW.unit = 'mm' BEGIN "
             "SELECT RAISE(ABORT, 'pack: the distance unit is not one a session is offered'); END;"
             "INSERT INTO unit VALUES ('cm'); INSERT INTO pack (unit, title) VALUES ('cm', 'A');");
    try
    {
        korvell::sql::sqlite::Statement (db, statement).stepDone();
    }
    catch (const StoreError& e)
    {
        // Returned as a copy, so the error can be thrown again after the store and its folder are
        // gone.
        return e;
    }
    ADD_FAILURE() << "no store error";
    return StoreError (StoreError::Kind::step, 0, "");
}

TEST (PackRefusal, MapsWhatIsThrownToAKindAndWords)
{
    struct Case
    {
        const char* what;
        std::function<void()> thrower;
        bool reading;
        RefusalKind kind;
        std::string words;
        // The format step expected in the refusal; cases that give none expect 0.
        std::int32_t step = 0;
    };
    // Builds a thrower for each kind of migration error, with 4 as its step. Just the newer and
    // the edited migration carry that 4 into the refusal; the others report 0.
    const auto migration = [] (MigrationError::Kind kind) { return [kind] { throw MigrationError (kind, 4, "m"); }; };
    // The numbers in the store errors are SQLite result codes, such as 13 for a full disk and 9
    // for an interrupted statement. The direction matters for some: code 18 is breaksRule while
    // writing, where the value came from the caller, and damaged while reading, where it came from
    // the file. An interrupted read is reported as too much work. For a profile mismatch the
    // second argument decides between a foreign application id and a wrong page size.
    const Case cases[] = {
        { "own refusal", [] { refuse (RefusalKind::breaksRule, "the pack holds no take"); }, false, RefusalKind::breaksRule,
          "the pack holds no take" },
        { "newer migration", migration (MigrationError::Kind::newerStore), true, RefusalKind::newerApp,
          "it was made by a newer version of the app; update the app", 4 },
        { "another program's store", migration (MigrationError::Kind::notOurStore), true, RefusalKind::notAPack,
          "it is not a Halcyra pack" },
        { "broken foreign key", migration (MigrationError::Kind::foreignKeys), true, RefusalKind::damaged,
          "the file is damaged or incomplete" },
        { "edited migration", migration (MigrationError::Kind::edited), true, RefusalKind::unknownFormat,
          "its record of the pack format is not this app's", 4 },
        { "other migration error", migration (MigrationError::Kind::fileName), true, RefusalKind::internal,
          "an internal error" },
        { "application id", [] { throw korvell::sql::sqlite::ProfileMismatch ("p", 2, "1", "2"); }, true,
          RefusalKind::notAPack, "it is not a Halcyra pack" },
        { "page size", [] { throw korvell::sql::sqlite::ProfileMismatch ("p", 0, "1", "2"); }, true,
          RefusalKind::notAsWritten, "the file was made with other storage settings than a pack's" },
        { "full disk", [] { throw StoreError (StoreError::Kind::step, 13, "x"); }, false, RefusalKind::ioFailed,
          "the file could not be read or written" },
        { "interrupted", [] { throw StoreError (StoreError::Kind::step, 9, "x"); }, true, RefusalKind::damaged,
          "reading it took more work than a pack can take" },
        { "corrupt", [] { throw StoreError (StoreError::Kind::step, 11, "x"); }, true, RefusalKind::damaged,
          "the file is damaged or incomplete" },
        { "too big writing", [] { throw StoreError (StoreError::Kind::bind, 18, "x"); }, false, RefusalKind::breaksRule,
          "a value is larger than a pack holds" },
        { "too big reading", [] { throw StoreError (StoreError::Kind::step, 18, "x"); }, true, RefusalKind::damaged,
          "a value is larger than a pack holds" },
        { "not opened", [] { throw StoreError (StoreError::Kind::open, 1, "x"); }, true, RefusalKind::ioFailed,
          "the file could not be opened" },
        { "other store error writing", [] { throw StoreError (StoreError::Kind::column, 0, "x"); }, false,
          RefusalKind::internal, "an internal error" },
        { "other store error reading", [] { throw StoreError (StoreError::Kind::column, 0, "x"); }, true,
          RefusalKind::damaged, "the file is damaged or incomplete" },
        { "file system", [] { throw fs::filesystem_error ("x", std::make_error_code (std::errc::io_error)); }, false,
          RefusalKind::ioFailed, "the file could not be read or written" },
        { "memory", [] { throw std::bad_alloc(); }, false, RefusalKind::ioFailed, "not enough memory" },
        { "standard", [] { throw std::logic_error ("x"); }, false, RefusalKind::internal, "an internal error" },
        { "anything", [] { throw 42; }, false, RefusalKind::internal, "an internal error" },
    };
    for (const auto& c : cases)
    {
        const auto r = refusalOf (c.thrower, c.reading);
        EXPECT_EQ (r.kind, c.kind) << c.what;
        EXPECT_EQ (r.message, std::string (kWriting) + ": " + c.words) << c.what;
        EXPECT_EQ (r.formatStep, c.step) << c.what;
    }
    EXPECT_EQ (refusalOf ([] { refuse (RefusalKind::breaksRule, "the pack holds no take"); }).detail, "");
    EXPECT_EQ (refusalOf ([] { throw std::bad_alloc(); }).detail, "std::bad_alloc");
    // An int has no what() to quote, so the detail falls back to fixed words.
    EXPECT_EQ (refusalOf ([] { throw 42; }).detail, "an unknown exception");
}

TEST (PackRefusal, NamesTheRuleOfAConstraintWhileWritingAndDamageWhileReading)
{
    struct Case
    {
        const char* statement;
        const char* words;
    };
    // The three statements break the trigger, the unique title and the foreign key, in that order.
    // For the trigger the words are its own message without the "pack: " prefix; the other two get
    // fixed words.
    const Case cases[] = {
        { "INSERT INTO pack (unit, title) VALUES ('mm', 'B')", "the distance unit is not one a session is offered" },
        { "INSERT INTO pack (unit, title) VALUES ('cm', 'A')", "a value is outside what a pack accepts" },
        { "INSERT INTO pack (unit, title) VALUES ('in', 'C')", "it names a value the pack's lists do not hold" },
    };
    for (const auto& c : cases)
    {
        const auto error = storeErrorOf (c.statement);
        const auto writing = refusalOf ([&error] { throw error; });
        EXPECT_EQ (writing.kind, RefusalKind::breaksRule) << c.statement;
        EXPECT_EQ (writing.message, std::string (kWriting) + ": " + c.words);
        EXPECT_EQ (writing.detail, error.what());

        // While reading, the same three errors share one kind and one sentence: the user did not
        // enter the row, so naming the rule would not help.
        const auto reading = refusalOf ([&error] { throw error; }, true);
        EXPECT_EQ (reading.kind, RefusalKind::damaged);
        EXPECT_EQ (reading.message, std::string (kWriting) + ": the pack holds a row a pack cannot hold");
    }
}

TEST (PackRefusal, KeepsTheDetailShortAndPrintable)
{
    // 600 characters is the longest detail kept whole; one more is cut off and replaced by three
    // dots.
    const std::string exact (600, 'd');
    EXPECT_EQ (sanitisedDetail (exact), exact);
    EXPECT_EQ (sanitisedDetail (exact + "e"), exact + "...");
    // A tab, a byte above ASCII and the delete character each become a backslash, an x and two hex
    // digits.
    EXPECT_EQ (sanitisedDetail ("a\tb\xC3\x7F"), "a\\x09b\\xC3\\x7F");
    // The cut counts characters before they are escaped. The line break is number 600, so it stays
    // and grows to four characters, while the exclamation mark is dropped.
    EXPECT_EQ (sanitisedDetail (std::string (599, 'd') + "\n!"), std::string (599, 'd') + "\\x0A...");
    // 600 tabs are kept and each grows to four characters, so with the dots the detail has 2403.
    // It also shows that refusalText passes a refusal's detail through the same shortening.
    EXPECT_EQ (refusalOf ([] { refuse (RefusalKind::ioFailed, "w", std::string (601, '\t')); }).detail.size(), 600u * 4 + 3);
}

class PackFolders : public ::testing::Test
{
protected:
    TempDir dir;

    static int count (const fs::path& folder, const std::string& prefix)
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator (folder))
            n += entry.path().filename().string().starts_with (prefix) ? 1 : 0;
        return n;
    }

    static void write (const fs::path& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next step looks at it.
        std::ofstream (path, std::ios::binary) << bytes;
    }

    static std::string read (const fs::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), {} };
    }
};

TEST_F (PackFolders, MakesPrivateFoldersAndRemovesThemWithTheirFiles)
{
    // Outlives the inner block, so the path can still be checked after the folder object has
    // removed its folder.
    fs::path made;
    {
        // The parent has two missing levels, both of which must be created. The second call uses
        // the same parent and must get a folder of its own.
        auto a = makePrivateFolder (dir.file ("tmp/deeper"), true, {});
        auto b = makePrivateFolder (dir.file ("tmp/deeper"), true, {});
        EXPECT_NE (a.path, b.path);
        EXPECT_TRUE (a.path.filename().string().starts_with ("cabpack-"));
        // The mask leaves out the set-id and sticky bits; what remains must be full rights for the
        // owner and none for anyone else.
        EXPECT_EQ (fs::status (a.path).permissions() & fs::perms::all, fs::perms::owner_all);
        write (join (a.path, "pack.cabpack"), "x");
        made = a.path;
    }
    EXPECT_FALSE (fs::exists (made));
    EXPECT_EQ (count (dir.file ("tmp/deeper"), "cabpack-"), 0);

    // In a sticky folder other users cannot rename or delete entries they do not own, so a private
    // folder can be kept there. The unused result is destroyed at once, which removes the folder
    // again.
    EXPECT_NO_THROW (makePrivateFolder (fs::temp_directory_path(), true, {})) << "sticky and world-writable is fine";
}

TEST_F (PackFolders, RefusesAParentThatIsNotPrivateOrNotThere)
{
    // Writable by everyone and without the sticky bit, so other users could replace what is put
    // inside. The mode is set with chmod because the process's umask may narrow the mode of a new
    // folder.
    const auto open = dir.file ("open");
    fs::create_directory (open);
    ::chmod (open.c_str(), 0777);
    struct Case
    {
        fs::path parent;
        bool create;
        const char* words;
    };
    const Case cases[] = {
        { open, true, "the temporary folder cannot be kept private" },
        { dir.file ("missing"), false, "the folder is not there" },
    };
    for (const auto& c : cases)
    {
        try
        {
            // Must throw before anything is made; the count after the loop confirms that no
            // private folder was left in the open parent.
            makePrivateFolder (c.parent, c.create, {});
            ADD_FAILURE() << c.words;
        }
        catch (const Refused& r)
        {
            EXPECT_EQ (r.kind, RefusalKind::ioFailed);
            EXPECT_EQ (r.message, c.words);
            EXPECT_EQ (r.detail, c.parent.string());
        }
    }
    EXPECT_EQ (count (open, "cabpack-"), 0);
}

TEST (PackFolder, LogsAFolderThatCouldNotBeRemoved)
{
    // Nothing may remove an entry of /proc, not even the superuser the tests run as.
    std::vector<std::string> lines;
    {
        // The inner block ends the folder's life before the lines are checked. The failed removal
        // has to be logged from the destructor, naming the path and a reason, and must not throw.
        PrivateFolder folder ("/proc/self/comm", [&lines] (const std::string& l) { lines.push_back (l); });
    }
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_TRUE (lines[0].starts_with ("pack: a temporary folder was not removed: /proc/self/comm: ")) << lines[0];
}

TEST_F (PackFolders, PutsAFileInPlaceOnlyWhereNothingIs)
{
    const auto source = dir.file ("made");
    const auto target = dir.file ("pack.cabpack");
    // Starts with the opposite of the expected value, so the check shows that putInPlace sets the
    // flag itself and does not leave it as it was.
    bool there = true;
    write (source, "new");
    ASSERT_TRUE (putInPlace (source, target, there));
    EXPECT_FALSE (there);
    EXPECT_EQ (read (target), "new");
    EXPECT_FALSE (fs::exists (source));

    write (source, "newer");
    // On an occupied target both files must stay as they were: the target keeps "new" and the
    // source is still there for another try.
    EXPECT_FALSE (putInPlace (source, target, there));
    EXPECT_TRUE (there);
    EXPECT_EQ (read (target), "new");
    EXPECT_EQ (read (source), "newer");

    // A link to nothing still occupies the name. A test that follows the link would call the place
    // free, so the check has to look at the link itself and must not create the file it points to.
    const auto dangling = dir.file ("dangling.cabpack");
    fs::create_symlink (dir.file ("nowhere"), dangling);
    there = false;
    EXPECT_FALSE (putInPlace (source, dangling, there));
    EXPECT_TRUE (there);
    EXPECT_TRUE (fs::is_symlink (dangling));
    EXPECT_FALSE (fs::exists (dir.file ("nowhere")));
    EXPECT_EQ (read (source), "newer");

    // With no source the call fails although the target is free. The flag must then be false,
    // which is how a caller tells this failure from an occupied target.
    there = true;
    EXPECT_FALSE (putInPlace (dir.file ("no-source"), dir.file ("other.cabpack"), there));
    EXPECT_FALSE (there);
}
}
}
