/*
 * Exports an open library to a new file and checks the copy, the source and the names left beside
 * the target. The fixture fills a library with live and deleted sessions, opens it as the program
 * does and exports into an empty folder. exportLibrary does the work in one call; LibraryExport
 * splits it into start, which holds off writes, copy, which can run on another thread, letWritesIn
 * and finish. Child processes play other programs and windows, and a replaceable pause lets a test
 * act between the copying and the end. The last cases cover the list of recently used libraries.
 */
#include "TestFolders.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/LibraryCopy.h"
#include "persist/Opened.h"
#include "persist/RecentLibraries.h"

#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;

class LibraryCopy : public testing::TempFolders
{
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        source = (data / "library.db").string();
        // Fills the file through a connection of its own that is closed on return, so the library
        // is opened afterwards as a finished file.
        fillSource();
        auto made = open (source, OpenMode::chosen, [] (const std::string&) {});
        ASSERT_TRUE (made.ok()) << made.failure().message;
        opened = std::move (made.value());
        out = root / "out";
        fs::create_directories (out);
    }

    void TearDown() override
    {
        // The library is closed before the base class tidies up the folders it lies in.
        opened = {};
        TempFolders::TearDown();
    }

    // Needs `opened` to hold a store; after `opened = {}` there is none to refer to.
    Library& library() { return opened.store->library; }

    // Two live sessions and forty deleted ones, each deleted one with long notes.
    void fillSource() const
    {
        auto made = Library::open (source, [] (const std::string&) {}, false, -1);
        ASSERT_TRUE (made.ok()) << made.failure().message;
        // Counts i from 1 to 42 and marks the rows above 2 as deleted, which leaves 2 live and 40
        // deleted. Each note is 9000 random bytes in hex, so 18,000 characters.
        made.value().db.exec (
            "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 42) "
            "INSERT INTO session (name, author, distance_unit_id, notes, deleted_at) "
            "SELECT 'Session ' || i, 'Ann', (SELECT id FROM length_unit WHERE code = 'cm'), "
            "hex (randomblob (9000)), CASE WHEN i > 2 THEN 1700000000000 END FROM n");
    }

    // Reads through a separate read-only connection, so it sees what has been committed to the
    // file. The query must name its column v; NULL comes back as -1.
    static std::int64_t scalar (const std::string& path, const std::string& sql)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, sql);
        EXPECT_TRUE (s.step());
        return s.isNull ("v") ? -1 : s.getInt64 ("v");
    }

    static std::string integrity (const std::string& path)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, "PRAGMA integrity_check");
        EXPECT_TRUE (s.step());
        return s.getText ("integrity_check");
    }

    // The names in the folder, sorted.
    std::vector<std::string> namesInOut() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator (out))
            names.push_back (entry.path().filename().string());
        std::sort (names.begin(), names.end());
        return names;
    }

    std::string source;
    Opened opened;
    fs::path out;
};

// The deleted notes add up to 40 times 18,000, or 720,000 bytes. The copy must be smaller by more
// than three quarters of that, 540,000, which leaves room for page overhead and shows that the
// space was given up and not merely marked free.
TEST_F (LibraryCopy, TheCopyHoldsNoDeletedSessionIsSmallerAndLeavesOnlyTheTarget)
{
    const auto target = (out / "copy.cablibrary").string();
    ExportReport report;
    const auto done = exportLibrary (library(), target, false, &report);
    ASSERT_TRUE (done.ok()) << done.failure().message;

    EXPECT_TRUE (report.confirmed);
    EXPECT_TRUE (report.partialsLeft.empty());
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "copy.cablibrary" });
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session"), 2);
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session WHERE deleted_at IS NOT NULL"), 0);
    // Forty sets of notes of 18,000 bytes each are gone from the file, not only from the table.
    EXPECT_GT (fs::file_size (source) - fs::file_size (target), 40u * 18000u * 3u / 4u);
    EXPECT_EQ (integrity (target), "ok");
    // The open library keeps every session.
    EXPECT_EQ (scalar (source, "SELECT count (*) AS v FROM session"), 42);

    // The copy is a library the program opens.
    EXPECT_TRUE (open (target, OpenMode::chosen, [] (const std::string&) {}).ok());
}

TEST_F (LibraryCopy, TakenPartialNamesAreSkippedAndLeftAlone)
{
    const auto target = (out / "copy.cablibrary").string();
    // Both files carry no mark, so the sweep before the copy must not take them for its own
    // leftovers.
    writeFile (target + ".partial", "someone's");
    writeFile (target + ".partial-2", "someone else's");

    // The pause takes a plain function, which cannot capture, so the name it is given is kept in a
    // static inside a function.
    struct Watch
    {
        static void seen (const std::string& partial) { named() = partial; }
        static std::string& named() { static std::string n; return n; }
    };
    const auto saved = detail::replaceExportPause (&Watch::seen);
    const auto done = exportLibrary (library(), target, false);
    detail::replaceExportPause (saved);

    ASSERT_TRUE (done.ok()) << done.failure().message;
    // With ".partial" and ".partial-2" taken, the next free number is 3.
    EXPECT_EQ (Watch::named(), target + ".partial-3");
    EXPECT_EQ (namesInOut(), (std::vector<std::string> { "copy.cablibrary", "copy.cablibrary.partial", "copy.cablibrary.partial-2" }));
}

TEST_F (LibraryCopy, RefusedTargetsSayWhyAndLeaveNothingBehind)
{
    const auto named = (out / "named.cablibrary").string();
    // `besideSuffix` names a file to put next to the target for the length of one case; empty
    // means none.
    struct Case { std::string name; std::string target; std::string besideSuffix; bool replace; FailureKind kind; std::string reason; PlaceProblem place; };
    // The library in use is refused even with `replace` set, while the taken name is refused
    // because `replace` is not. The journal cases share one target, which itself must not come
    // into being.
    const Case cases[] = {
        { "the library in use", source, {}, true, FailureKind::inUse, "it is the library in use", PlaceProblem::none },
        { "a journal beside", named, "-journal", false, FailureKind::busy, "a journal lies beside it: a write there is under way, or was cut short", PlaceProblem::journalBeside },
        { "a WAL beside", named, "-wal", false, FailureKind::busy, "a journal lies beside it: a write there is under way, or was cut short", PlaceProblem::journalBeside },
        { "a shared-memory file beside", named, "-shm", false, FailureKind::busy, "a journal lies beside it: a write there is under way, or was cut short", PlaceProblem::journalBeside },
        { "a name never confirmed", (out / "taken.cablibrary").string(), {}, false, FailureKind::nameTaken, "a file with that name is already there", PlaceProblem::none },
    };
    writeFile (out / "taken.cablibrary", "mine");

    for (const auto& c : cases)
    {
        if (! c.besideSuffix.empty())
            writeFile (c.target + c.besideSuffix, "");
        ExportReport report;
        const auto done = exportLibrary (library(), c.target, c.replace, &report);
        ASSERT_FALSE (done.ok()) << c.name;
        EXPECT_EQ (done.failure().kind, c.kind) << c.name;
        EXPECT_EQ (done.failure().message, "The library was not exported: " + c.reason) << c.name;
        EXPECT_EQ (done.failure().placeCode, c.place) << c.name;
        // `confirmed` stays false when the export is refused.
        EXPECT_FALSE (report.confirmed) << c.name;
        EXPECT_FALSE (fs::exists (c.target + ".partial")) << c.name;
        if (! c.besideSuffix.empty())
        {
            EXPECT_FALSE (fs::exists (c.target)) << c.name;
            // Removed again so that the next case, with the same target, meets just its own file.
            fs::remove (c.target + c.besideSuffix);
        }
    }
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "taken.cablibrary" });
    EXPECT_EQ (integrity (source), "ok");
}

TEST_F (LibraryCopy, AConfirmedNameIsReplacedUnlessAnotherProgramOrWindowHasItOpen)
{
    const auto target = (out / "old.cablibrary").string();
    {
        // Makes an empty library and closes it at the end of the block, so at first nobody has the
        // target open.
        auto other = Library::open (target, [] (const std::string&) {}, false, -1);
        ASSERT_TRUE (other.ok());
    }

    // An SQLite connection of another process in a write transaction holds the lock bytes.
    int output = -1;
    const int child = testing::startChild ({ "hold-sqlite-lock", target }, output);
    ASSERT_GT (child, 0);
    // Room for "held" and its line end. The read waits until the child has its lock, so the export
    // cannot run too early.
    char held[5] {};
    ASSERT_EQ (::read (output, held, sizeof (held)), 5) << "the child says held once it holds the lock";
    ExportReport report;
    // The result is checked after the child has been killed and reaped, so a failed assertion
    // cannot leave a process behind that still holds the lock.
    auto done = exportLibrary (library(), target, true, &report);
    ::kill (child, SIGKILL);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    ::close (output);
    ASSERT_FALSE (done.ok());
    EXPECT_EQ (done.failure().kind, FailureKind::locked);
    EXPECT_EQ (done.failure().message, "The library was not exported: another program has it open");
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "old.cablibrary" });
    // The file at the target still has 0 sessions, so it is the old one; the copy would have 2.
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session"), 0);

    // Open in another window of the application: its lock file refuses.
    {
        auto window = open (target, OpenMode::chosen, [] (const std::string&) {});
        ASSERT_TRUE (window.ok()) << window.failure().message;
        done = exportLibrary (library(), target, true);
        ASSERT_FALSE (done.ok());
        // Held in this very process, it is refused before any copy is made.
        EXPECT_EQ (done.failure().kind, FailureKind::inUse);

        // Another window is another process, whose own library is copied over the name.
        fs::create_directories (root / "child");
        // The child exports a library of its own, so what stands in its way is the target held
        // open here. `window` therefore has to live until the child has answered.
        const auto answer = testing::runChild ({ "export-over-open", (root / "child" / "own.db").string(), target });
        EXPECT_EQ (answer, "9\nThe library was not exported: it is open in another window of the app\n");
    }

    // Free again, the confirmed name is replaced in one rename.
    done = exportLibrary (library(), target, true);
    ASSERT_TRUE (done.ok()) << done.failure().message;
    // Now 2 sessions instead of 0: the old file has been replaced by the copy.
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session"), 2);
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "old.cablibrary" });
}

TEST_F (LibraryCopy, ACopyKilledHalfWayLeavesNoTargetAndTheSourceIntact)
{
    const auto target = (out / "killed.cablibrary").string();
    opened = {}; // the child opens the library itself

    int output = -1;
    const int child = testing::startChild ({ "export-paused", source, target }, output);
    ASSERT_GT (child, 0);
    // Six letters and the line end. Once they have arrived the copy has begun but is not finished,
    // which is the moment to kill the child.
    char copied[7] {};
    ASSERT_EQ (::read (output, copied, sizeof (copied)), 7) << "the child says copied half-way";
    ::kill (child, SIGKILL);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    ::close (output);

    // The target's name is given only to a finished copy, so a kill before that must leave it
    // unused.
    EXPECT_FALSE (fs::exists (target));
    EXPECT_EQ (integrity (source), "ok");
    EXPECT_EQ (scalar (source, "SELECT count (*) AS v FROM session"), 42);

    // The next export sweeps what the killed one left and finishes.
    auto again = open (source, OpenMode::chosen, [] (const std::string&) {});
    ASSERT_TRUE (again.ok()) << again.failure().message;
    opened = std::move (again.value());
    const auto done = exportLibrary (library(), target, false);
    ASSERT_TRUE (done.ok()) << done.failure().message;
    EXPECT_EQ (integrity (target), "ok");
    EXPECT_FALSE (fs::exists (target + ".partial")) << "what the killed copy left goes before the next copy";
    EXPECT_FALSE (fs::exists (target + ".partial-journal"));
}

TEST_F (LibraryCopy, AFailedCopyRemovesItsOwnPartialOnly)
{
    const auto target = (out / "failed.cablibrary").string();
    const auto partial = target + ".partial";
    FileHandle own;
    {
        int error = 0;
        // O_EXCL makes the call fail if the name exists, so the handle surely belongs to a file
        // created here.
        own = openFileHandle (partial, error, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_TRUE (own.isOpen());
    }
    ::write (own.descriptor(), "x", 1);
    ExportReport report;
    // The open handle and the name still mean the same file, so it is removed and nothing is
    // reported as left.
    cleanupPartial (own, partial, report);
    EXPECT_FALSE (fs::exists (partial));
    EXPECT_TRUE (report.partialsLeft.empty() && report.otherFiles.empty());

    // A file that took the partial's name is not the export's own: named and left alone.
    int error = 0;
    auto swapped = openFileHandle (partial, error, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_TRUE (swapped.isOpen());
    ::write (swapped.descriptor(), "x", 1);
    // The handle follows its file to the new name, while a different file takes the old one.
    // Removing by name alone would now delete someone else's file.
    fs::rename (partial, partial + ".moved");
    writeFile (partial, "someone else's");
    cleanupPartial (swapped, partial, report);
    EXPECT_TRUE (fs::exists (partial));
    // The report from the first clean-up is used again; both lists were empty then, so this entry
    // comes from the second call.
    EXPECT_EQ (report.otherFiles, std::vector<std::string> { partial });
}

namespace
{
// Renames the first session through the library's guard, as the window's rename does.
Result<void> renameFirst (Library& library, const std::string& name)
{
    return library.guard ("The session was not renamed", [&]
    {
        // The lowest id is one of the two live sessions, so a rename that went through before the
        // copy would show up in the exported file.
        sqlite::Statement rename (library.db, "UPDATE session SET name = :name WHERE id = (SELECT min (id) FROM session)");
        rename.bind (":name", name);
        rename.stepDone();
    });
}

// The export's pause: runs a test's step on the copy's own thread, once the copy is purged.
struct AtPause
{
    // The hook is a plain function, so a test leaves its step here as a lambda that may capture.
    // An empty step does nothing. A step that refers to a test's locals must be cleared before
    // they go.
    static std::function<void()>& step() { static std::function<void()> s; return s; }
    static void run (const std::string&) { if (step()) step()(); }
};
}

TEST_F (LibraryCopy, WritesHeldByAnotherReasonRefuseTheExportBeforeAnyPartialIsMade)
{
    // A hold with a reason of its own, whose words must come through in the export's refusal
    // instead of the export's usual ones.
    Failure why;
    why.kind = FailureKind::busy;
    why.message = "the library is still being checked; try again";
    ASSERT_TRUE (library().holdWrites (why).ok());
    const auto target = (out / "held.cablibrary").string();

    // In one call and in three steps alike.
    for (const bool stepped : { false, true })
    {
        ExportReport report;
        // Both ways are brought to one Result<void> so the same checks serve them. An export that
        // start did hand out would end with the lambda.
        const auto done = stepped ? [&]
        {
            auto started = LibraryExport::start (library(), target, false, nullptr, &report);
            return started ? Result<void> {} : Result<void> (started.failure());
        }() : exportLibrary (library(), target, false, &report);
        ASSERT_FALSE (done.ok()) << stepped;
        EXPECT_EQ (done.failure().message, "The library was not exported: the library is still being checked; try again") << stepped;
        EXPECT_FALSE (report.confirmed);
        EXPECT_TRUE (report.partialsLeft.empty() && report.otherFiles.empty());
        EXPECT_TRUE (namesInOut().empty()) << "neither a target nor an empty partial is left";
        // The hold the export met is still the same one.
        ASSERT_TRUE (library().writesHeld().has_value());
        // A refused export must neither lift nor replace a hold that it did not set.
        EXPECT_EQ (library().writesHeld()->message, why.message);
    }

    // Once the hold is lifted, the export goes through.
    ASSERT_TRUE (library().releaseWrites().ok());
    ASSERT_TRUE (exportLibrary (library(), target, false).ok());
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "held.cablibrary" });
}

TEST_F (LibraryCopy, AWriteDuringTheCopyIsRefusedAtOnceInItsOwnWordsAndGoesInAfterwards)
{
    const auto target = (out / "stepped.cablibrary").string();
    // start alone already holds off writes, before a page has been copied.
    auto started = LibraryExport::start (library(), target, false);
    ASSERT_TRUE (started.ok()) << started.failure().message;
    // `started` owns the export, so it must outlive this reference and the thread that uses it.
    auto& running = *started.value();

    // Reads go on; a write is refused in the export's words, not held until the copy ends.
    const auto refused = renameFirst (library(), "During the copy");
    ASSERT_FALSE (refused.ok());
    EXPECT_EQ (refused.failure().kind, FailureKind::exporting);
    EXPECT_EQ (refused.failure().message, "The session was not renamed: the library is being exported; try again when it is done");
    // The general reason for the kind is worded apart from the message, so both texts are checked.
    EXPECT_EQ (failureReason (refused.failure().kind), "the library is being exported - try again when it is done");

    // copy runs on its own thread and takes no library, whereas letWritesIn and finish are given
    // it on the test's thread. The immediate join fixes the order for the checks below.
    std::thread worker ([&running] { running.copy(); });
    worker.join();
    EXPECT_TRUE (running.progress()->sourceRead.load());
    // Has to follow copy: a write let in while the file is still being read could get into the
    // exported library or disturb it.
    running.letWritesIn (library());
    EXPECT_TRUE (renameFirst (library(), "After the copy").ok()) << "writes go in once the copy no longer reads the file";

    ExportReport report;
    // The target appears in this step. The write made just before must not show in it, since the
    // reading was over by then.
    const auto done = running.finish (library(), &report);
    ASSERT_TRUE (done.ok()) << done.failure().message;
    EXPECT_FALSE (library().writesHeld().has_value());
    EXPECT_EQ (running.progress()->fraction.load(), 1.0);
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "stepped.cablibrary" });
    EXPECT_EQ (integrity (target), "ok");
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session"), 2);
    EXPECT_EQ (scalar (target, "SELECT count (*) AS v FROM session WHERE name = 'During the copy' OR name = 'After the copy'"), 0)
        << "the copy is the library as it stood when the export began";
}

TEST_F (LibraryCopy, ACancelAtAnyStepLeavesNoTargetAndNoPartial)
{
    const auto target = (out / "cancelled.cablibrary").string();
    const auto saved = detail::replaceExportPause (&AtPause::run);
    // One case sets the flag before the worker starts, the other sets it from the worker itself at
    // the pause.
    struct Case { const char* when; bool beforeCopy; bool atPause; };
    for (const auto& c : { Case { "before the copy reads a page", true, false }, Case { "once the copy is purged", false, true } })
    {
        auto started = LibraryExport::start (library(), target, false);
        ASSERT_TRUE (started.ok()) << started.failure().message;
        auto& running = *started.value();
        // Held apart from the reference to the export, so the step below can set the flag through
        // its own copy of the pointer.
        const auto progress = running.progress();
        if (c.beforeCopy)
            progress->cancel = true;
        // A copy cut short can leave SQLite's journal beside its partial: it goes with the partial.
        AtPause::step() = [&c, progress, &target]
        {
            // In the first case the flag is already set, so if the pause is reached the step adds
            // nothing.
            if (! c.atPause)
                return;
            std::ofstream (target + ".partial-journal") << "journal";
            progress->cancel = true;
        };

        std::thread worker ([&running] { running.copy(); });
        worker.join();
        // Looked at before finish is called, so the tidying must have happened in copy.
        EXPECT_TRUE (namesInOut().empty()) << c.when << ": the copy's own thread removed the partial";
        ExportReport report;
        // finish is called after a cancel too: it returns the failure, fills the report and leaves
        // no hold on writes.
        const auto done = running.finish (library(), &report);
        ASSERT_FALSE (done.ok()) << c.when;
        EXPECT_TRUE (report.cancelled) << c.when;
        EXPECT_TRUE (report.partialsLeft.empty() && report.otherFiles.empty()) << c.when;
        EXPECT_TRUE (namesInOut().empty()) << c.when;
        EXPECT_FALSE (library().writesHeld().has_value()) << c.when;
    }
    // The step captured variables of the loop by reference, which no longer exist here.
    AtPause::step() = {};
    detail::replaceExportPause (saved);
    EXPECT_TRUE (renameFirst (library(), "Written after").ok());
    EXPECT_EQ (integrity (source), "ok");
}

// The newest entry stands in front and the list keeps five: "/f" pushed onto "/a" to "/e" gives
// "/f", "/a", "/b", "/c", "/d". Paths are compared as text, so a reopened one moves up instead of
// appearing twice, but "/x/./a" and "/x/a" remain two entries.
TEST (RecentLibraries, PushKeepsFiveMovesAReopenedOneToTheFrontAndComparesTexts)
{
    using List = std::vector<std::string>;
    struct Case { std::string name; List before; std::string path; List after; };
    const Case cases[] = {
        { "into an empty list", {}, "/a", { "/a" } },
        { "the third moves to the front", { "/a", "/b", "/c", "/d" }, "/c", { "/c", "/a", "/b", "/d" } },
        { "a sixth drops the oldest", { "/a", "/b", "/c", "/d", "/e" }, "/f", { "/f", "/a", "/b", "/c", "/d" } },
        { "the front stays", { "/a", "/b" }, "/a", { "/a", "/b" } },
        { "another spelling is another entry", { "/x/a" }, "/x/./a", { "/x/./a", "/x/a" } },
        { "no case folding", { "/A" }, "/a", { "/a", "/A" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::library::pushRecent (c.before, c.path), c.after) << c.name;
}

TEST_F (LibraryCopy, TheRecentCheckDropsMissingFilesButKeepsDanglingLinks)
{
    const auto there = writeFile (out / "there.cablibrary", "x");
    const auto dangling = (out / "dangling.cablibrary").string();
    // The link points to a file that does not exist. It is kept because the link itself is there,
    // so a check that follows links would wrongly drop it.
    fs::create_symlink (out / "nowhere.cablibrary", dangling);
    const auto gone = (out / "gone.cablibrary").string();
    const std::vector<std::string> list { gone, there, dangling, "" };

    const auto found = vesk::library::existingRecents (list);
    // The missing file and the empty path are left out, and the others keep their order.
    EXPECT_EQ (found, (std::vector<std::string> { there, dangling }));

    // A check of this very list hides the missing one; a check of another list hides nothing.
    EXPECT_FALSE (vesk::library::offerRecent (gone, list, list, found));
    EXPECT_TRUE (vesk::library::offerRecent (there, list, list, found));
    // This check covered a list without `gone`, so its result says nothing about that path, which
    // is still offered.
    const std::vector<std::string> older { there };
    EXPECT_TRUE (vesk::library::offerRecent (gone, list, older, existingRecents (older)));
}
}
}
