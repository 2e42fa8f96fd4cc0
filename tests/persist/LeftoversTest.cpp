/*
 * Checks how unfinished work is named, marked, locked and swept, using real files under a
 * temporary root. makeWork creates a marked file or folder and holds it through a handle, endWork
 * takes the mark off once the work is finished, and sweepLeftovers removes marked work of one kind
 * that is no longer held. rememberWorkPlace notes folders in a list that the sweep at the start
 * reads and rewrites. A user's files under similar names are planted beside the work, because a
 * name alone must not get anything removed. Some cases kill a child process at a chosen step,
 * others act from a hook inside the code under test.
 */
#include "TestFolders.h"

#include "persist/Leftovers.h"

#include <cstring>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
using detail::LeftoverName;

TEST (LeftoverName, OnlyTheNamesTheAppGivesEachKindCount)
{
    struct Case
    {
        WorkKind kind;
        const char* name;
        // A build folder carries a dotted name until the last step of its making; that name has a
        // result of its own, unmarkedFolder.
        LeftoverName is;
    };
    // The name is judged for one kind at a time. A copy may carry a number after ".partial", from
    // 2 up and without a leading zero, so "-1" and "-02" do not count. A build folder ends in
    // exactly six letters or digits, a whole file in six lowercase hex digits after a name that is
    // not empty. The zip part with 17 hex digits is refused where the one with 16 is accepted.
    const Case cases[] = {
        { WorkKind::copy, "copy-1.db.partial", LeftoverName::work },
        { WorkKind::copy, "copy-1.db.partial-2", LeftoverName::work },
        { WorkKind::copy, "copy-1.db.partial-17", LeftoverName::work },
        { WorkKind::copy, "copy-1.db.partial-journal", LeftoverName::copyJournal },
        { WorkKind::copy, "copy-1.db.partial-3-journal", LeftoverName::copyJournal },
        { WorkKind::copy, ".partial", LeftoverName::none },
        { WorkKind::copy, "copy.db.partial-1", LeftoverName::none },
        { WorkKind::copy, "copy.db.partial-02", LeftoverName::none },
        { WorkKind::copy, "copy.db.partial-x", LeftoverName::none },
        { WorkKind::copy, "library.db-journal", LeftoverName::none },
        { WorkKind::copy, "halcyra-pack-Ab3x9Z", LeftoverName::none },
        { WorkKind::zipPart, ".pack-1.zip.1f3a9c0e77b2d4aa.part", LeftoverName::work },
        { WorkKind::zipPart, "notes.part", LeftoverName::none },
        { WorkKind::zipPart, ".pack.zip.XYZ.part", LeftoverName::none },
        { WorkKind::zipPart, ".pack.zip.1f3a9c0e77b2d4aa1.part", LeftoverName::none },
        { WorkKind::zipPart, "copy-1.db.partial", LeftoverName::none },
        { WorkKind::buildFolder, "halcyra-pack-Ab3x9Z", LeftoverName::work },
        { WorkKind::buildFolder, "halcyra-pack-Ab3x9", LeftoverName::none },
        { WorkKind::buildFolder, "halcyra-pack-Ab3x9Z7", LeftoverName::none },
        { WorkKind::buildFolder, "halcyra-pack-Ab3-9Z", LeftoverName::none },
        { WorkKind::buildFolder, "rollback-q1W2e3", LeftoverName::none },
        { WorkKind::zipPart, "rollback-q1W2e3", LeftoverName::none },
        { WorkKind::buildFolder, "cabpack-Ab3x9Z", LeftoverName::none },
        { WorkKind::buildFolder, ".halcyra-pack-Ab3x9Z", LeftoverName::unmarkedFolder },
        { WorkKind::buildFolder, ".halcyra-pack-Ab3x9", LeftoverName::none },
        { WorkKind::zipPart, ".halcyra-pack-Ab3x9Z", LeftoverName::none },
        { WorkKind::wholeFile, "A.wav.0a9f3c", LeftoverName::work },
        { WorkKind::wholeFile, "A.wav.0A9F3C", LeftoverName::none },
        { WorkKind::wholeFile, "A.wav.0a9f3", LeftoverName::none },
        { WorkKind::wholeFile, ".0a9f3c", LeftoverName::none },
        { WorkKind::wholeFile, "A.wav", LeftoverName::none },
        { WorkKind::copy, "A.wav.0a9f3c", LeftoverName::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detail::leftoverName (c.kind, c.name), c.is) << c.name;
}

class Leftovers : public testing::TempFolders
{
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        place = root / "place";
        fs::create_directories (place);
    }

    std::vector<std::string> names (const fs::path& folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator (folder))
            found.push_back (entry.path().filename().string());
        // The iterator gives entries in no fixed order, so they are sorted to let the tests
        // compare whole lists.
        std::sort (found.begin(), found.end());
        return found;
    }

    // What a killed Halcyra leaves: made and marked as its work, its lock gone with the process.
    std::string leftover (WorkKind kind, const fs::path& targetOrFolder, const std::string& bytes = {}) const
    {
        int error = 0;
        // endWork is not called, so the mark stays on, while the lock ends with `work` when this
        // function returns. That is the state a sweep has to recognise.
        auto work = makeWork (kind, targetOrFolder.string(), error);
        EXPECT_TRUE (work.has_value()) << std::strerror (error);
        if (! work)
            return {};
        // A build folder gets a file inside a subfolder, so sweeping it means removing a whole
        // tree.
        if (kind == WorkKind::buildFolder)
            writeFile (fs::path (work->path) / "pack" / "1.wav", "RIFF");
        else
            writeFile (work->path, bytes);
        return fs::path (work->path).filename().string();
    }

    // A user's own files and folders under names the app gives its work, beside everything.
    void userLookAlikes (const fs::path& folder) const
    {
        writeFile (folder / "rollback-backup" / "2019" / "song.wav", "RIFF mine");
        writeFile (folder / "halcyra-pack-photos" / "cab.jpg", "JPEG mine");
        writeFile (folder / ".halcyra-pack-photos" / "cab.jpg", "JPEG mine");
        // Fits the name of a copy's journal, but there is no draft.db.partial beside it.
        writeFile (folder / "draft.db.partial-journal", "mine");
        // This name fits the whole-file pattern completely, as the next one fits the copy's. The
        // absent mark is what keeps them.
        writeFile (folder / "take.wav.0a9f3c", "RIFF mine");
        writeFile (folder / "notes.db.partial", "SQLite format 3 mine");
        writeFile (folder / ".set.zip.1f.part", "PK mine");
    }

    // The top-level names userLookAlikes creates, already sorted. The two must be changed
    // together, and a test that appends names has to sort again.
    static std::vector<std::string> lookAlikeNames()
    {
        return { ".halcyra-pack-photos", ".set.zip.1f.part", "draft.db.partial-journal", "halcyra-pack-photos", "notes.db.partial", "rollback-backup", "take.wav.0a9f3c" };
    }

    void expectLookAlikesWhole (const fs::path& folder) const
    {
        // Looks inside the folders as well, because names() sees just the top level and would not
        // notice an emptied folder.
        EXPECT_TRUE (fs::exists (folder / "rollback-backup" / "2019" / "song.wav")) << folder;
        EXPECT_TRUE (fs::exists (folder / "halcyra-pack-photos" / "cab.jpg")) << folder;
        EXPECT_TRUE (fs::exists (folder / ".halcyra-pack-photos" / "cab.jpg")) << folder;
        for (const char* name : { "draft.db.partial-journal", "notes.db.partial", ".set.zip.1f.part", "take.wav.0a9f3c" })
            EXPECT_TRUE (fs::exists (folder / name)) << folder / name;
    }

    fs::path place;
};

TEST_F (Leftovers, OnlyTheAppsMarkedWorkOfTheKindSweptThatNoRunningHalcyraHoldsGoes)
{
    userLookAlikes (place);
    const auto target = (place / "copy.db").string();
    // The length is given because the text holds a zero byte, where a plain conversion would stop:
    // 15 characters, the zero and 4 more make 20.
    const auto copy = leftover (WorkKind::copy, target, std::string ("SQLite format 3\0rest", 20));
    // Written by hand and so without a mark of its own; it goes because it belongs to the marked
    // copy, which is why the copy sweep counts 2.
    writeFile (place / (copy + "-journal"), "journal");
    const auto zip = leftover (WorkKind::zipPart, place / "pack.zip", "PK\x03\x04");
    const auto build = leftover (WorkKind::buildFolder, place);
    // Links under the app's names lead elsewhere and are never followed.
    const auto outside = root / "outside";
    writeFile (outside / "keep", "keep");
    // "linked" has six letters, so this name fits the build folder pattern, and "e.db.partial"
    // below fits the copy's.
    fs::create_directory_symlink (outside, place / "halcyra-pack-linked");
    fs::create_symlink (outside / "keep", place / "e.db.partial");
    // Held by a running copy and build: their locks cannot be taken.
    int error = 0;
    // Both works stay in scope to the end of the test, so their locks are held during every sweep
    // below. The copy has the same target as the leftover one.
    const auto heldCopy = makeWork (WorkKind::copy, target, error);
    const auto heldBuild = makeWork (WorkKind::buildFolder, place.string(), error);
    ASSERT_TRUE (heldCopy && heldBuild);
    EXPECT_NE (heldCopy->path, place / copy) << "a new name beside the old one";

    // Each kind only by the sweep of that kind: a copy sweep leaves the zip and the build folder.
    EXPECT_EQ (sweepLeftovers (WorkKind::copy, place, {}), 2) << "the copy and its journal";
    EXPECT_TRUE (fs::exists (place / zip));
    EXPECT_TRUE (fs::exists (place / build));
    // The folder counts as one, whatever it holds.
    EXPECT_EQ (sweepLeftovers (WorkKind::buildFolder, place, {}), 1);
    EXPECT_FALSE (fs::exists (place / build));
    EXPECT_EQ (sweepLeftovers (WorkKind::zipPart, place, {}), 1);
    EXPECT_EQ (sweepLeftovers (WorkKind::wholeFile, place, {}), 0) << "the user's take.wav.0a9f3c carries no mark";

    // What must remain: the user's files, the two works still held and the two links.
    auto expected = lookAlikeNames();
    for (const auto& name : { fs::path (heldCopy->path).filename().string(), fs::path (heldBuild->path).filename().string(),
                              std::string ("e.db.partial"), std::string ("halcyra-pack-linked") })
        expected.push_back (name);
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (names (place), expected);
    expectLookAlikesWhole (place);
    EXPECT_TRUE (fs::exists (outside / "keep"));
}

TEST_F (Leftovers, AFinishedFileLosesItsMarkAndIsNeverSweptAfterwards)
{
    int error = 0;
    auto work = makeWork (WorkKind::copy, (place / "copy.db").string(), error);
    ASSERT_TRUE (work);
    // A null buffer of size 0 asks for the attribute's length alone; a result of -1 would mean the
    // mark cannot be read.
    EXPECT_GE (::fgetxattr (work->handle.descriptor(), "user.halcyra.work", nullptr, 0), 0) << "marked as it is made";
    struct stat status {};
    ASSERT_EQ (::fstat (work->handle.descriptor(), &status), 0);
    EXPECT_EQ (status.st_size, 0);
    // The mark comes off through the open handle, so the handle is closed afterwards and not
    // before.
    endWork (WorkKind::copy, work->handle, work->path);
    // With the handle closed there is no lock left to protect the file, so the sweep's 0 must come
    // from the mark being off.
    work->handle.close();
    EXPECT_EQ (sweepLeftovers (WorkKind::copy, place, {}), 0) << "an unmarked file under the name stays";
    EXPECT_TRUE (fs::exists (work->path));
}

TEST_F (Leftovers, AFileIsMadeWithTheUmasksPermissions)
{
    for (const mode_t mask : { 027, 002 })
    {
        // The umask belongs to the whole process, so it is put back right after makeWork and
        // before an assertion can end the test.
        const auto saved = ::umask (mask);
        int error = 0;
        auto work = makeWork (WorkKind::zipPart, (place / "pack.zip").string(), error);
        ::umask (saved);
        ASSERT_TRUE (work);
        struct stat status {};
        ASSERT_EQ (::lstat (work->path.c_str(), &status), 0);
        // Mask 027 gives 0640 and mask 002 gives 0664: the file gets what an ordinary new file
        // would get, not the tighter mode of a private temporary file.
        EXPECT_EQ (status.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        fs::remove (work->path);
    }
}

TEST_F (Leftovers, TheStartSweepsEachKindWhereItIsMadeAndForgetsGonePlaces)
{
    // The temporary folder of the test's own, never the machine's.
    const auto systemTemp = root / "system-tmp";
    fs::create_directories (systemTemp);
    const char* savedTmp = std::getenv ("TMPDIR");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string saved = savedTmp != nullptr ? savedTmp : "";
    ::setenv ("TMPDIR", systemTemp.c_str(), 1);
    const auto privateRoot = data / "tmp";
    fs::create_directories (privateRoot);

    const auto gone = root / "gone";
    fs::create_directories (gone);
    // `place` is noted twice, yet the list at the end must name it once. `gone` has to exist while
    // it is noted and is removed afterwards.
    rememberWorkPlace (place);
    rememberWorkPlace (gone);
    rememberWorkPlace (place);
    fs::remove (gone);

    for (const auto& folder : { place, systemTemp, privateRoot })
        userLookAlikes (folder);
    // These three are what the start must take: a copy and a zip part in a noted folder, and a
    // build folder in the system's temporary folder.
    leftover (WorkKind::copy, place / "a.db");
    leftover (WorkKind::zipPart, place / "p.zip");
    leftover (WorkKind::buildFolder, systemTemp);
    // Made where that kind is never made: not the start's to judge.
    const auto strayBuild = leftover (WorkKind::buildFolder, place);
    const auto strayCopy = leftover (WorkKind::copy, systemTemp / "b.db");
    // A work running here keeps the place noted.
    int made = 0;
    // The open handle keeps this work locked, so the sweep must pass it by and keep `place` in the
    // list.
    const auto running = makeWork (WorkKind::wholeFile, (place / "r.wav").string(), made);
    ASSERT_TRUE (running.has_value()) << std::strerror (made);

    std::promise<int> swept;
    ASSERT_TRUE (sweepRememberedLeftovers ({}, [&] (int removed) { swept.set_value (removed); }));
    // get() waits until the sweep has reported, so TMPDIR is put back only after the sweep is done
    // with it.
    EXPECT_EQ (swept.get_future().get(), 3);
    if (savedTmp != nullptr)
        ::setenv ("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv ("TMPDIR");

    // Besides the user's files, the noted folder keeps the build folder that is out of place there
    // and the work still running.
    auto inPlace = lookAlikeNames();
    inPlace.push_back (strayBuild);
    inPlace.push_back (fs::path (running->path).filename().string());
    std::sort (inPlace.begin(), inPlace.end());
    EXPECT_EQ (names (place), inPlace);
    auto inTemp = lookAlikeNames();
    inTemp.push_back (strayCopy);
    std::sort (inTemp.begin(), inTemp.end());
    EXPECT_EQ (names (systemTemp), inTemp);
    for (const auto& folder : { place, systemTemp, privateRoot })
        expectLookAlikesWhole (folder);

    std::ifstream list (privateRoot / "work-places");
    std::string all ((std::istreambuf_iterator<char> (list)), std::istreambuf_iterator<char>());
    // The list holds canonical paths, one to a line, so the expected path is made canonical too.
    EXPECT_EQ (all, fs::canonical (place).string() + "\n");
}
}
}

namespace vesk::library::transfer
{
namespace
{
using detail::WorkStep;

// Starts the child, reads its first line (it stops for good once it said it), kills it: that line.
std::string killedAfterItsLine (const std::vector<std::string>& arguments)
{
    int output = -1;
    const int child = testing::startChild (arguments, output);
    // The text is returned as if the child had said it, so the caller's comparison fails and shows
    // the cause.
    if (child <= 0)
        return "spawn failed";
    std::string said;
    char c = 0;
    // Reads one byte at a time and stops at the line's end: the child stays alive with its end of
    // the pipe open, so waiting for more would never return.
    while (::read (output, &c, 1) == 1 && c != '\n')
        said += c;
    ::kill (child, SIGKILL);
    int status = 0;
    // Waits for the killed child, again after an interrupting signal. Once it is reaped, its
    // descriptors are closed and its locks are gone, which the sweep that follows depends on.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    ::close (output);
    return said;
}

// Kind and step travel as numbers, because a child's arguments are text. A step of -1 matches
// none, so the child runs through and says "done".
std::vector<std::string> makeWorkAction (WorkKind kind, int step, const fs::path& at)
{
    return { "make-work", std::to_string (static_cast<int> (kind)), std::to_string (step), at.string() };
}

// A real process stopped at one step of a work's making or ending and killed there: what it
// leaves under a work's name carries the mark, so the sweep of that kind takes all of it; a
// finished file at its target's name stays, marked or not.
TEST_F (Leftovers, AWorkKilledAtAnyStepOfItsMakingLeavesNothingTheSweepLeaves)
{
    struct Case
    {
        WorkKind kind;
        WorkStep step;
        const char* leftAtKill; // part of the one name in the folder at the kill; empty: none
    };
    // A file has no name in the folder before the step `named`, so an earlier kill leaves nothing
    // to see. A folder cannot exist without a name and shows its dotted one from the first step.
    const Case cases[] = {
        { WorkKind::copy, WorkStep::made, "" },
        { WorkKind::copy, WorkStep::marked, "" },
        { WorkKind::copy, WorkStep::named, "t.db.partial" },
        { WorkKind::copy, WorkStep::placed, "t.db" },
        { WorkKind::zipPart, WorkStep::marked, "" },
        { WorkKind::zipPart, WorkStep::named, ".part" },
        { WorkKind::wholeFile, WorkStep::made, "" },
        { WorkKind::wholeFile, WorkStep::named, "t.db." },
        { WorkKind::buildFolder, WorkStep::made, ".halcyra-pack-" },
        { WorkKind::buildFolder, WorkStep::marked, ".halcyra-pack-" },
        { WorkKind::buildFolder, WorkStep::named, "halcyra-pack-" },
    };
    const auto target = place / "t.db";
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + std::to_string (static_cast<int> (c.kind)) + " killed at step " + std::to_string (static_cast<int> (c.step)));
        // Starting from an empty folder means that what is listed afterwards was left by this one
        // child.
        fs::remove_all (place);
        fs::create_directories (place);
        // Files are given the path of their target, a build folder the folder it is made in.
        const bool folder = c.kind == WorkKind::buildFolder;
        ASSERT_EQ (killedAfterItsLine (makeWorkAction (c.kind, static_cast<int> (c.step), folder ? place : target)),
                   "at " + std::to_string (static_cast<int> (c.step))) << "the child was killed at the step meant";

        const auto left = names (place);
        if (std::string (c.leftAtKill).empty())
            EXPECT_EQ (left, std::vector<std::string> {});
        else
        {
            ASSERT_EQ (left.size(), 1u);
            EXPECT_NE (left.front().find (c.leftAtKill), std::string::npos) << left.front();
        }
        // After `placed` the file lies under its target's name and must stay although its mark may
        // still be on. In the other cases the sweep must take as many as were left: 1 after
        // `named`, 0 after a file's `made`.
        const bool finished = c.step == WorkStep::placed;
        EXPECT_EQ (sweepLeftovers (c.kind, place, {}), finished ? 0 : static_cast<int> (left.size()));
        EXPECT_EQ (names (place), finished ? left : std::vector<std::string> {}) << "the sweep takes what the kill left";
    }

    fs::remove_all (place);
    fs::create_directories (place);
    EXPECT_EQ (testing::runChild (makeWorkAction (WorkKind::copy, -1, target)), "done\n");
    EXPECT_EQ (sweepLeftovers (WorkKind::copy, place, {}), 0);
    EXPECT_EQ (names (place), std::vector<std::string> { "t.db" }) << "a finished file whose mark came off";
}

// A user's folder put at the build folder's own name while it is being marked is what the rename
// then moves: the making fails and removes nothing of it.
TEST_F (Leftovers, ABuildFolderSwappedForAUsersBeforeItsRenameRemovesNothing)
{
    // Static because the hook below is a lambda without captures, which can reach only variables
    // of static storage.
    static fs::path moved;
    moved = root / "the made folder";
    // The hook is called from inside makeWork at each step. It acts once the build folder is
    // marked, the last moment before the rename.
    const auto saved = detail::replaceWorkPause ([] (WorkKind kind, WorkStep step, const std::string& path)
    {
        if (kind != WorkKind::buildFolder || step != WorkStep::marked)
            return;
        // Takes the marked folder away and puts an ordinary one at the same path, so the rename
        // that follows moves the wrong folder.
        fs::rename (path, moved);
        fs::create_directory (path);
        std::ofstream (fs::path (path) / "mine.txt") << "mine";
    });
    int error = 0;
    const auto work = makeWork (WorkKind::buildFolder, place.string(), error);
    // The earlier hook goes back before the first check, so a failure here cannot disturb the
    // tests that follow.
    detail::replaceWorkPause (saved);
    EXPECT_FALSE (work.has_value());
    EXPECT_NE (error, 0);
    const auto left = names (place);
    ASSERT_EQ (left.size(), 1u) << "the user's folder is still there";
    // The rename did happen, so the user's folder now carries the final name without the dot, with
    // its file still inside.
    EXPECT_TRUE (left.front().starts_with ("halcyra-pack-")) << left.front();
    std::ifstream mine (place / left.front() / "mine.txt");
    std::string text;
    mine >> text;
    EXPECT_EQ (text, "mine");
}

// Each export notes its folders; once the start has swept one that holds no marked work (only
// finished files and a user's own), it is forgotten, while one with a work running stays.
TEST_F (Leftovers, TheStartForgetsAFolderOnceItHoldsNoMarkedWork)
{
    const auto list = data / "tmp" / "work-places";
    // Reads the whole list; if the file is not there, the result is empty text.
    const auto listed = [&list] {
        std::ifstream in (list);
        return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    };
    // Finishes a work the way an export does: rename to the target first, then take the mark off,
    // giving endWork the new path. In between the file is already whole under its own name.
    const auto finished = [] (const fs::path& target) {
        int error = 0;
        auto work = makeWork (WorkKind::wholeFile, target.string(), error);
        ASSERT_TRUE (work.has_value()) << std::strerror (error);
        ASSERT_EQ (::rename (work->path.c_str(), target.c_str()), 0);
        endWork (WorkKind::wholeFile, work->handle, target.string());
    };
    const auto done = root / "48k" / "1024";
    const auto busy = root / "96k" / "1024";
    // Both folders hold a finished file; what tells them apart is the work started in `busy`
    // below.
    for (const auto& folder : { done, busy })
    {
        fs::create_directories (folder);
        rememberWorkPlace (folder);
        finished (folder / "take 1.wav");
    }
    userLookAlikes (done);
    int error = 0;
    auto running = makeWork (WorkKind::wholeFile, (busy / "take 2.wav").string(), error);
    ASSERT_TRUE (running.has_value()) << std::strerror (error);

    // Runs the same sweep as the start but has finished when it returns, so the list can be read
    // at once.
    detail::sweepRememberedNow ({});
    EXPECT_EQ (listed(), fs::canonical (busy).string() + "\n");
    expectLookAlikesWhole (done);

    // The work ends with its file in place: nothing marked is left, and the list goes with it.
    ASSERT_EQ (::rename (running->path.c_str(), (busy / "take 2.wav").c_str()), 0);
    endWork (WorkKind::wholeFile, running->handle, (busy / "take 2.wav").string());
    // Lets go of the handle, so neither a lock nor a mark is left in `busy` for the next sweep to
    // find.
    running.reset();
    detail::sweepRememberedNow ({});
    EXPECT_FALSE (fs::exists (list));
    EXPECT_TRUE (fs::exists (busy / "take 2.wav"));
}

// A folder noted while the start's sweep runs is still noted once it has ended; a gone one goes.
TEST_F (Leftovers, AFolderNotedWhileTheStartSweepsStaysNoted)
{
    const auto gone = root / "gone";
    const auto later = root / "later";
    fs::create_directories (gone);
    fs::create_directories (later);
    rememberWorkPlace (place);
    rememberWorkPlace (gone);
    fs::remove (gone);

    // Static so that the hook can reach them without captures, and set again below because they
    // would keep their values if the test were repeated in one process.
    static fs::path notedDuring;
    static bool paused = false;
    notedDuring = later;
    paused = false;
    // The hook notes a folder after the sweep has read the list and before it writes it back.
    // Writing back just what was read would lose that folder.
    const auto saved = detail::replaceSweepPause ([]
    {
        paused = true;
        rememberWorkPlace (notedDuring);
    });
    detail::sweepRememberedNow ({});
    detail::replaceSweepPause (saved);
    ASSERT_TRUE (paused) << "the folder was noted between the sweep's reading and its writing";

    std::ifstream list (data / "tmp" / "work-places");
    std::string all ((std::istreambuf_iterator<char> (list)), std::istreambuf_iterator<char>());
    // `place` goes because nothing marked is in it, and `gone` because it no longer exists.
    // `later` is just as empty but was noted too late to be judged by this sweep.
    EXPECT_EQ (all, fs::canonical (later).string() + "\n") << "the place swept held no marked work";
}
}
}
