/*
 * Runs the main component over a library file, ends it, changes the file as another run or a fault
 * would, and checks what the next start opens, shows and writes. The fixture supplies main and the
 * library's path; each restart test resets main before a connection of the test's own opens the
 * file, and makes it again afterwards. The damage test edits the file's bytes directly and
 * compares whole images of it. The last test holds the reading of the samples with a hook and a
 * promise, drives the upkeep by hand meanwhile, and then searches the captured standard error
 * stream for signs of a lock.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"

#include "persist/LibraryInUse.h"
#include "persist/SessionOps.h"
#include "persist/SessionReads.h"
#include "persist/TakeOps.h"
#include "tests/persist/PackTakes.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"

#include <fstream>
#include <future>

#include <fcntl.h>
#include <unistd.h>

using Probe = CaptureComponentProbe;

TEST_F (MainComponent, AnEmptyLibraryGetsOneUntitledSessionAndOpensIt)
{
    const auto& current = Probe::currentSession (*main);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->name, "Untitled session");
    EXPECT_EQ (current->author, "Marrowfen");
    EXPECT_EQ (current->distanceUnit, "cm");
    EXPECT_TRUE (current->lastOpenedAt.has_value());
    ASSERT_EQ (Probe::sessions (*main).size(), 1u);
    EXPECT_EQ (Probe::sessions (*main).front().id, current->id);
}

TEST_F (MainComponent, StartUpOpensTheMostRecentlyOpenedSessionAndMakesNoOther)
{
    // The id is copied out while there is a component to ask; the next line destroys it.
    const auto first = Probe::currentSession (*main)->id;
    main.reset();

    // Another session opened since, as another run of the application would leave the library.
    std::optional<vesk::library::Id<vesk::library::SessionTag>> second;
    {
        vesk::library::LibraryInUse hold;
        ASSERT_TRUE (hold.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = hold.store()->library;
        // The blanks around both names have to be gone when the session is read back: the checks
        // below expect "Marshall 1960A" and "Jo".
        const auto made = library.guard ("test", [&] { return vesk::library::insertSession (library, "  Marshall 1960A ", " Jo ", "in"); });
        ASSERT_TRUE (made);
        second = made.value();
        // The touch records an opening of the new session, later than that of the first, and the
        // opened time is what the start goes by.
        ASSERT_TRUE (library.guard ("test", [&] { return vesk::library::touchSession (library, *second); }));
    }

    main = std::make_unique<CaptureComponent> (libraryPath());
    const auto& current = Probe::currentSession (*main);
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->id, *second);
    EXPECT_EQ (current->name, "Marshall 1960A");
    EXPECT_EQ (current->author, "Jo");
    EXPECT_EQ (current->distanceUnit, "in");
    ASSERT_EQ (Probe::sessions (*main).size(), 2u);
    // The session opened last comes first, so the earlier one has moved to second place; the size
    // of 2 shows that the start added none of its own.
    EXPECT_EQ (Probe::sessions (*main)[1].id, first);
}

namespace
{
namespace fs = std::filesystem;

// Binary mode keeps each byte as it is on disk, so two results can be compared for equality. A
// file that cannot be opened gives an empty string.
std::string bytesOf (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The page of a table's b-tree root, counted from 1, read with a connection of the test's own.
std::int64_t rootPage (const fs::path& path, const std::string& table)
{
    namespace sqlite = korvell::sql::sqlite;
    auto db = sqlite::openFile (path.string(), sqlite::OpenMode::readOnly);
    sqlite::Statement s (db, "SELECT rootpage AS v FROM sqlite_schema WHERE type = 'table' AND name = '" + table + "'");
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE (s.step());
    return s.getInt64 ("v");
}

// Writes the cell count of a b-tree page's header (bytes 3 and 4, big-endian).
void setCellCount (const fs::path& path, std::int64_t page, int cells)
{
    // Has to equal the page size of the library file, or the write lands in the wrong place. Page
    // 3, for example, has its count at (3 - 1) * 16384 + 3 = 32771. The sum holds from page 2 on,
    // since page 1 begins with SQLite's 100-byte file header.
    constexpr std::int64_t kPageSize = 16384;
    // Opening for both in and out keeps the existing contents; out alone would truncate the
    // library.
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp ((page - 1) * kPageSize + 3);
    // High byte first: 1 cell is written as 0, 1 and 300 cells as 1, 44.
    file.put (static_cast<char> ((cells >> 8) & 0xff));
    file.put (static_cast<char> (cells & 0xff));
}

std::optional<std::string> sessionName (const fs::path& path, std::int64_t id)
{
    namespace sqlite = korvell::sql::sqlite;
    auto db = sqlite::openFile (path.string(), sqlite::OpenMode::readOnly);
    sqlite::Statement s (db, "SELECT name AS v FROM session WHERE id = " + std::to_string (id));
    // No row with this id gives nullopt, which a test can tell from a session with an empty name.
    if (! s.step())
        return std::nullopt;
    return s.getText ("v");
}
}

TEST_F (MainComponent, ARestartOverADamagedSessionTableWritesNothingAndSessionOneStaysAsItWas)
{
    const auto first = Probe::currentSession (*main)->id;
    {
        auto& library = Probe::library (*main);
        // A name of its own lets the last check recognise session 1 by its contents and not just
        // by its id.
        ASSERT_TRUE (library.guard ("test", [&] { vesk::library::renameSession (library, first, "Marshall 1960A"); }));
    }
    // The component has to be gone before the file is edited: an open connection may hold the page
    // in its cache, and so miss the edit or write over it.
    main.reset();

    // The session table's root page says it holds no row: the table reads as empty, and a new
    // session written there would land on session 1's bytes.
    const auto root = rootPage (libraryPath(), "session");
    setCellCount (libraryPath(), root, 0);
    // Taken after the damage, so that a later difference can come from the restart alone.
    const auto before = bytesOf (libraryPath());

    main = std::make_unique<CaptureComponent> (libraryPath());
    main->afterFirstShow();
    ASSERT_TRUE (testwait::until ([this] { return Probe::libraryWindow (*main) != nullptr; })) << "the check refused the file";
    // The state none means that the check of the samples did not begin, so the refusal came
    // earlier, from the opening itself.
    EXPECT_EQ (Probe::samplesCheck (*main), vesk::library::LibraryInUse::SamplesCheck::none) << "the opening refused the file";
    // Drops everything up to and including the marker. JUCE returns an empty string when the
    // marker is not found, so a changed lead-in fails the next check too.
    const auto message = Probe::libraryWindow (*main)->getDescription().fromFirstOccurrenceOf ("Halcyra. ", false, false);
    EXPECT_TRUE (message.startsWith ("The library could not be opened: what the library holds is damaged.")) << message;
    EXPECT_FALSE (Probe::currentSession (*main).has_value()) << "no session was made";
    main.reset();
    // Compared after the component is destroyed, so that a write made while closing counts as
    // well.
    EXPECT_EQ (bytesOf (libraryPath()), before) << "nothing was written into the damaged file";

    // The damage undone, session 1 reads back as it was.
    setCellCount (libraryPath(), root, 1);
    // Changing the count left the cell itself in the page, so setting it back to 1, the table's
    // one row, is enough to make the row readable.
    EXPECT_EQ (sessionName (libraryPath(), first.value), "Marshall 1960A");
}

TEST_F (MainComponent, ARestartSavesTheFormsDefaultsAndTheOpenedTimeWithoutAFalseAlarm)
{
    main.reset();
    // A session whose rig states nothing: the form fills in its defaults as the window opens.
    {
        vesk::library::LibraryInUse hold;
        ASSERT_TRUE (hold.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = hold.store()->library;
        const auto made = library.guard ("test", [&] { return vesk::library::insertSession (library, "Bare", "Jo", "cm"); });
        ASSERT_TRUE (made);
        ASSERT_TRUE (library.guard ("test", [&] { return vesk::library::touchSession (library, made.value()); }));
    }
    // A lambda run at once, so that hold is destroyed before the component opens the same file;
    // the list is returned by value and outlives it.
    const auto sessionsBefore = [this]
    {
        vesk::library::LibraryInUse hold;
        EXPECT_TRUE (hold.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = hold.store()->library;
        return library.guard ("test", [&] { return vesk::library::readLiveSessions (library); }).value();
    }();
    ASSERT_EQ (sessionsBefore.size(), 2u);
    // Picks the session by name from either end of the list of two, so the test does not lean on
    // the list's order.
    const auto bare = sessionsBefore.front().name == "Bare" ? sessionsBefore.front() : sessionsBefore.back();
    ASSERT_EQ (bare.name, "Bare");
    // The precondition of the test: with a rig already stored, finding one after the restart would
    // prove nothing.
    ASSERT_FALSE (bare.rig.has_value());
    // The opened time moves on: the clock the library reads has passed the time it wrote.
    ASSERT_TRUE (testwait::until ([&bare] { return juce::Time::currentTimeMillis() > bare.lastOpenedAt.value_or (0); }));

    main = std::make_unique<CaptureComponent> (libraryPath());
    main->afterFirstShow();
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    EXPECT_EQ (Probe::currentSession (*main)->id, bare.id);
    // The reads below wait for the check of the samples to pass, so they see the library after the
    // start's work and not midway.
    ASSERT_TRUE (testwait::until ([this] { return Probe::samplesCheck (*main) == vesk::library::LibraryInUse::SamplesCheck::passed; }));
    ASSERT_TRUE (testwait::throughQueue());

    auto& library = Probe::library (*main);
    const auto after = library.guard ("test", [&] { return vesk::library::readSession (library, bare.id); });
    ASSERT_TRUE (after.ok());
    EXPECT_TRUE (after.value().rig.has_value()) << "the form's defaults were saved";
    ASSERT_TRUE (after.value().lastOpenedAt.has_value());
    // The comparison is strict, and the times are in milliseconds; without the wait above, a quick
    // restart could write the same time again and fail here.
    EXPECT_GT (*after.value().lastOpenedAt, bare.lastOpenedAt.value_or (0)) << "the opened time was written";
    // The start's own writes must not be taken for those of somebody else, so neither status text
    // may carry that warning.
    for (const auto& text : { Probe::status (*main), Probe::sessionStatus (*main).getText() })
        EXPECT_FALSE (text.contains ("another window or program")) << text;
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr);
    main->setSize (1400, 900);
    keepSnapshot (*main, "restart-after-the-check");
}

namespace
{
// What the process writes on its standard error stream while it lives.
struct StandardError
{
    fs::path file;
    // Initialised before the constructor's body runs, so it duplicates the original stream and not
    // the file. A value of -1 means there is nothing left to restore.
    int saved = ::dup (2);
    explicit StandardError (fs::path to) : file (std::move (to))
    {
        // Text still buffered belongs to the old stream and has to leave before descriptor 2 is
        // pointed at the file.
        std::fflush (stderr);
        const int fd = ::open (file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }
    // Puts the stream back when a failed ASSERT leaves the test before it calls restore itself.
    ~StandardError() { restore(); }
    std::string restore()
    {
        // A second call, such as the destructor's after the test's own, skips this block and just
        // reads the file again.
        if (saved >= 0)
        {
            // Flushed while descriptor 2 is still the file; done after the switch, the buffered
            // text would miss the file and the result.
            std::fflush (stderr);
            ::dup2 (saved, 2);
            ::close (saved);
            saved = -1;
        }
        return bytesOf (file);
    }
};

// Gives -1 when the query yields no row, so that a failed count cannot pass for the 0 the test
// waits for.
std::int64_t freePages (vesk::library::Library& library)
{
    korvell::sql::sqlite::Statement count (library.db, "PRAGMA freelist_count");
    return count.step() ? count.getInt64 ("freelist_count") : -1;
}
}

TEST_F (MainComponent, AStartGivesTheFreePagesBackOnceItsSamplesWereReadWithoutMeetingALock)
{
    main.reset();
    {
        vesk::library::LibraryInUse hold;
        ASSERT_TRUE (hold.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = hold.store()->library;
        const auto session = library.guard ("test", [&] { return vesk::library::insertSession (library, "Freed", "Jo", "cm"); });
        ASSERT_TRUE (session);
        std::vector<vesk::library::Id<vesk::library::TakeTag>> takes;
        for (int t = 0; t < 6; ++t)
            takes.push_back (vesk::library::testing::writeCapturedTake (library, session.value(), 2, 48000, 48000).id);
        // Five of the six takes go: their pages become free, while one take stays in the library.
        for (int t = 0; t < 5; ++t)
            ASSERT_TRUE (library.guard ("test", [&] { return vesk::library::deleteTake (library, takes[static_cast<std::size_t> (t)]); }));
        // More than two steps' worth of pages, so that the list is not emptied by one step.
        ASSERT_GT (freePages (library), 2 * vesk::freespace::kPagesPerStep);
    }

    // The read of the samples held at its start: the upkeep ticks on meanwhile.
    std::promise<void> release;
    // Shared, so that the hook can hold a copy and wait on it more than once. If an ASSERT ends
    // the test early, destroying the promise makes the future ready too, and the held read goes
    // on.
    auto released = release.get_future().share();
    std::atomic<bool> reading { false };
    vesk::library::detail::replaceBeforeSamplesRead ([&reading, released] { reading = true; released.wait(); });
    StandardError errors (data / "stderr.txt");
    main = std::make_unique<CaptureComponent> (libraryPath());
    // Removed again as soon as the component is made; the wait for reading below relies on this
    // start's read having picked the hook up by then.
    vesk::library::detail::replaceBeforeSamplesRead ({});
    main->afterFirstShow();
    auto& library = Probe::library (*main);
    // The baseline is counted after the first show, so pages that the start itself uses or frees
    // before this point do not disturb the comparison.
    const auto freed = freePages (library);
    ASSERT_TRUE (testwait::until ([&reading] { return reading.load(); }));
    for (int tick = 0; tick < 5; ++tick)
        Probe::upkeep (*main);
    EXPECT_EQ (freePages (library), freed) << "no page is given back before the samples were read";

    release.set_value();
    ASSERT_TRUE (testwait::until ([this] { return Probe::samplesCheck (*main) == vesk::library::LibraryInUse::SamplesCheck::passed; }));
    EXPECT_TRUE (testwait::until ([&library] { return freePages (library) == 0; })) << freePages (library) << " pages still free";
    const auto logged = errors.restore();
    EXPECT_EQ (logged.find ("database is locked"), std::string::npos) << logged;
    EXPECT_EQ (logged.find ("free space"), std::string::npos) << logged;
}
