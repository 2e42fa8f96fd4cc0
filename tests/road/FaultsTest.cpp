#include "tests/app/shell/DataFolder.h"
#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/persist/PackTakes.h"
#include "tests/road/KillChild.h"
#include "tests/road/OutsideReaders.h"
#include "tests/support/RealMouse.h"
#include "tests/support/Wait.h"

#include "persist/Opened.h"
#include "persist/SessionOps.h"
#include "persist/TakeOps.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The application killed with SIGKILL half-way through what it writes: a take saved, the library
// copied, a pack built. The next start opens the library whole, and what was being written is
// there whole or not at all.
namespace
{
namespace fs = std::filesystem;
using vesk::library::transfer::OpenMode;

// A moment to kill at: once the child has said `line`, after `delayMs` more.
struct Moment
{
    std::string line;
    int delayMs;
};

void quiet (const std::string&) {}

class KilledMidway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = makeDataFolder ("halcyra-road-faults");
        std::ofstream (data / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                              << "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n</PROPERTIES>\n";
        library = data / "library.db";
        auto made = vesk::library::transfer::open (library.string(), OpenMode::defaultPath, quiet);
        ASSERT_TRUE (made.ok()) << made.failure().message;
    }

    void TearDown() override
    {
        EXPECT_TRUE (startSweepsEnded());
        if (! data.empty())
            fs::remove_all (data);
    }

    // Starts the child, waits for the moment, kills it.
    void killAt (const std::vector<std::string>& action, const Moment& moment, const std::vector<std::string>& environment = {})
    {
        auto child = road::startChild (action, environment);
        ASSERT_GT (child.pid, 0);
        const bool reached = road::readUntil (child, moment.line);
        if (reached && moment.delayMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (moment.delayMs));
        road::killChild (child);
        ASSERT_TRUE (reached) << "the child ended before " << moment.line;
    }

    // The next start's open of the library, then the sqlite3 shell's own check of the file.
    void expectLibraryOpensWhole()
    {
        {
            auto opened = vesk::library::transfer::open (library.string(), OpenMode::remembered, quiet);
            ASSERT_TRUE (opened.ok()) << opened.failure().message;
        }
        EXPECT_EQ (shell (library, "PRAGMA integrity_check"), "ok\n");
        for (const char* beside : { "-journal", "-wal" })
            EXPECT_FALSE (fs::exists (library.string() + beside) && fs::file_size (library.string() + beside) > 0)
                << "the start left " << beside;
    }

    static std::string shell (const fs::path& db, const std::string& sql)
    {
        const auto ran = road::sqliteShell (db, sql);
        EXPECT_EQ (ran.exitCode, 0) << ran.output;
        return ran.output;
    }

    static long long count (const fs::path& db, const std::string& sql)
    {
        const auto text = shell (db, sql);
        return text.empty() ? -1 : std::stoll (text);
    }

    // Takes missing their sweep, a channel, a channel's measurements or a piece of its audio.
    static long long halfTakes (const fs::path& db)
    {
        return count (db, "SELECT COUNT(*) FROM take t WHERE NOT EXISTS (SELECT 1 FROM take_sweep s WHERE s.take_id = t.id) "
                          "OR (SELECT COUNT(*) FROM take_channel c WHERE c.take_id = t.id) = 0 "
                          "OR EXISTS (SELECT 1 FROM take_channel c WHERE c.take_id = t.id AND ("
                          "NOT EXISTS (SELECT 1 FROM channel_measurement m WHERE m.channel_id = c.id) "
                          "OR (SELECT COUNT(*) FROM audio a JOIN audio_data d ON d.audio_id = a.id WHERE a.channel_id = c.id) <> 2))");
    }

    // The next start of the real component, with its sweeps of what killed runs left; they run on
    // a thread of their own, so the start is given until `swept` holds.
    template <typename Swept>
    void startAgain (Swept&& swept)
    {
        auto main = std::make_unique<CaptureComponent> (library);
        ASSERT_TRUE (CaptureComponentProbe::hasLibrary (*main));
        EXPECT_TRUE (testwait::until (swept)) << "the next start sweeps what the killed run left";
    }

    static constexpr const char* kLookAlikeFiles[] = { "draft.db.partial-journal", "notes.db.partial", ".set.zip.1f.part", "A.wav.0a9f3c" };

    // A user's own files and folders under names the app gives its work.
    static void userLookAlikes (const fs::path& folder)
    {
        fs::create_directories (folder / "rollback-backup" / "2019");
        std::ofstream (folder / "rollback-backup" / "2019" / "song.wav") << "RIFF mine";
        fs::create_directories (folder / "halcyra-pack-photos");
        std::ofstream (folder / "halcyra-pack-photos" / "cab.jpg") << "JPEG mine";
        fs::create_directories (folder / ".halcyra-pack-photos");
        std::ofstream (folder / ".halcyra-pack-photos" / "cab.jpg") << "JPEG mine";
        for (const char* name : kLookAlikeFiles)
            std::ofstream (folder / name) << "mine";
    }

    static bool isLookAlike (const std::string& name)
    {
        for (const char* mine : { "rollback-backup", "halcyra-pack-photos", ".halcyra-pack-photos" })
            if (name == mine)
                return true;
        return std::find (std::begin (kLookAlikeFiles), std::end (kLookAlikeFiles), name) != std::end (kLookAlikeFiles);
    }

    static void expectLookAlikesWhole (const fs::path& folder)
    {
        EXPECT_TRUE (fs::exists (folder / "rollback-backup" / "2019" / "song.wav")) << folder;
        EXPECT_TRUE (fs::exists (folder / "halcyra-pack-photos" / "cab.jpg")) << folder;
        EXPECT_TRUE (fs::exists (folder / ".halcyra-pack-photos" / "cab.jpg")) << folder;
        for (const char* name : kLookAlikeFiles)
            EXPECT_TRUE (fs::exists (folder / name)) << folder / name;
    }

    // What the app left in the folder under the part of a name, the user's look-alikes aside. SQLite
    // removes its own temporary files ("etilqs_...") the moment it opens them; a kill of the child
    // lands on one of its other threads in that instant now and then, and leaves a file no sweep of
    // the app's marks may take.
    static std::vector<std::string> appsIn (const fs::path& folder, const std::string& part)
    {
        auto names = namesIn (folder, part);
        std::erase_if (names, [] (const std::string& name) { return isLookAlike (name) || name.starts_with ("etilqs_"); });
        return names;
    }

    static std::vector<std::string> namesIn (const fs::path& folder, const std::string& part)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
            if (it->path().filename().string().find (part) != std::string::npos)
                names.push_back (it->path().filename().string());
        std::sort (names.begin(), names.end());
        return names;
    }

    fs::path data, library;
};

TEST_F (KilledMidway, ATakeBeingSavedIsWholeOrAbsentAndTheLibraryOpens)
{
    const Moment moments[] = { { "saving 1", 0 }, { "saving 1", 5 }, { "saving 2", 2 }, { "saving 2", 12 }, { "saving 3", 25 }, { "saved 3", 0 } };
    int midway = 0;
    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.line + " +" + std::to_string (moment.delayMs) + " ms");
        killAt ({ "save-takes", library.string() }, moment);
        // A journal beside the library: the kill came inside a save.
        std::error_code error;
        midway += fs::file_size (library.string() + "-journal", error) > 0 && ! error ? 1 : 0;
        expectLibraryOpensWhole();
        EXPECT_EQ (halfTakes (library), 0);
        // Every take the child said it saved is there, numbered from 1 without a gap.
        const auto announced = std::stoll (moment.line.substr (moment.line.find (' ') + 1)) - (moment.line.rfind ("saving", 0) == 0 ? 1 : 0);
        const auto numbers = shell (library, "SELECT COUNT(*) || ' ' || COALESCE (MAX(t.number), 0) FROM take t JOIN session s "
                                             "ON s.id = t.session_id WHERE s.id = (SELECT MAX(id) FROM session)");
        const auto space = numbers.find (' ');
        ASSERT_NE (space, std::string::npos) << numbers;
        const auto takes = std::stoll (numbers.substr (0, space));
        EXPECT_GE (takes, announced);
        EXPECT_EQ (numbers.substr (space + 1), std::to_string (takes) + "\n");
    }
    std::cout << "[road] takes after the kills: " << count (library, "SELECT COUNT(*) FROM take") << "; kills inside a save: " << midway
              << " of " << std::size (moments) << "\n";
}

// A tmpfs of 64 KiB over the data folder's private temporary root, where no copy of a library fits;
// nothing when this process may not mount.
struct NoRoomForACopy
{
    fs::path at;
    bool mounted = false;
    explicit NoRoomForACopy (const fs::path& folder) : at (folder)
    {
        fs::create_directories (at);
        mounted = ::mount ("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    }
    ~NoRoomForACopy()
    {
        if (mounted)
            ::umount2 (at.c_str(), MNT_DETACH);
    }
};

// What is made in a folder while it is watched (not below it: a copy starts with a folder of its own).
struct Watched
{
    int fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    bool watching = false;
    explicit Watched (const fs::path& folder) { watching = fd >= 0 && ::inotify_add_watch (fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0; }
    ~Watched() { ::close (fd); }
    std::vector<std::string> made() const
    {
        std::vector<std::string> names;
        alignas (inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (char* at = buffer; at < buffer + n; at += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (at)->len)
                names.emplace_back (reinterpret_cast<inotify_event*> (at)->name);
        return names;
    }
};

// A save killed once its journal is there and its pages have reached the file itself: what the
// child said it saved before, and the file's size at the kill.
struct CutShortSave
{
    long long saved = 0;
    std::uintmax_t sizeAtKill = 0;
};

std::uintmax_t sizeOf (const std::string& path)
{
    std::error_code error;
    const auto size = fs::file_size (path, error);
    return error ? std::uintmax_t { 0 } : size;
}

// The library's size before the save under way, as its journal's header records it (the pages the
// file held then, times the page size); 0 while the journal holds no whole header.
std::uintmax_t sizeBeforeTheSave (const std::string& journal)
{
    std::ifstream in (journal, std::ios::binary);
    unsigned char header[28] = {};
    if (! in.read (reinterpret_cast<char*> (header), sizeof header))
        return 0;
    static constexpr unsigned char magic[8] = { 0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7 };
    if (! std::equal (std::begin (magic), std::end (magic), header))
        return 0;
    const auto field = [&header] (int at) {
        return (std::uintmax_t { header[at] } << 24) | (std::uintmax_t { header[at + 1] } << 16) | (std::uintmax_t { header[at + 2] } << 8)
             | std::uintmax_t { header[at + 3] };
    };
    return field (16) * field (24);
}

// The child saves take after take; it is killed once a save from the third on has a journal and
// has written pages into the file past the size the journal says the file had before it, so the
// next start must undo them. Whether the kill came at such a moment is read after it, from the
// journal it froze: a kill that came between two saves is tried again.
CutShortSave killMidSave (const fs::path& library)
{
    const auto journal = library.string() + "-journal";
    std::string said;
    CutShortSave cut;
    bool midSave = false;
    for (int attempt = 0; attempt < 5 && ! midSave; ++attempt)
    {
        auto child = road::startChild ({ "save-takes", library.string() });
        if (child.pid <= 0)
            break;
        ::fcntl (child.output, F_SETFL, O_NONBLOCK);
        said.clear();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (std::chrono::steady_clock::now() < until)
        {
            char buffer[256];
            for (ssize_t n; (n = ::read (child.output, buffer, sizeof (buffer))) > 0;)
                said.append (buffer, static_cast<std::size_t> (n));
            const auto before = sizeBeforeTheSave (journal);
            if (said.find ("saving 3\n") != std::string::npos && before > 0 && sizeOf (library.string()) > before)
                break;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        ::kill (child.pid, SIGKILL);
        cut.sizeAtKill = sizeOf (library.string());
        ::fcntl (child.output, F_SETFL, 0);
        char buffer[256];
        for (ssize_t n; (n = ::read (child.output, buffer, sizeof (buffer))) > 0;)
            said.append (buffer, static_cast<std::size_t> (n));
        road::killChild (child);
        const auto before = sizeBeforeTheSave (journal);
        midSave = said.find ("saving 3\n") != std::string::npos && before > 0 && cut.sizeAtKill > before;
    }
    EXPECT_TRUE (midSave) << "no kill came after a save's pages reached the file: " << said;
    for (auto at = said.find ("saved "); at != std::string::npos; at = said.find ("saved ", at + 1))
        cut.saved = std::stoll (said.substr (at + 6));
    EXPECT_GE (cut.saved, 2) << said;
    return cut;
}

TEST_F (KilledMidway, ASaveKilledAfterItsPagesReachedTheFileIsRolledBackWithoutACopy)
{
    const auto journal = library.string() + "-journal";
    const auto expectAsBeforeTheSave = [&] (const CutShortSave& cut) {
        EXPECT_FALSE (fs::exists (journal)) << "the journal was rolled back";
        EXPECT_LT (sizeOf (library.string()), cut.sizeAtKill) << "the pages the save added are gone";
        EXPECT_EQ (shell (library, "PRAGMA integrity_check"), "ok\n");
        EXPECT_EQ (halfTakes (library), 0);
        EXPECT_EQ (count (library, "SELECT COUNT(*) FROM take t WHERE t.session_id = (SELECT MAX(id) FROM session)"), cut.saved)
            << "the library is as it was before the save that was cut short";
    };

    // The opening the start-up makes, with a private temporary root too small for any copy.
    {
        const auto cut = killMidSave (library);
        ASSERT_GT (sizeOf (journal), 0u);
        const NoRoomForACopy noRoom (data / "tmp");
        std::cout << "[road] the private temporary root " << (noRoom.mounted ? "holds 64 KiB" : "could not be made small here")
                  << "; the library holds " << cut.sizeAtKill / 1024 << " KiB\n";
        {
            const Watched tmp (data / "tmp");
            ASSERT_TRUE (tmp.watching);
            auto opened = vesk::library::transfer::open (library.string(), OpenMode::remembered, quiet);
            ASSERT_TRUE (opened.ok()) << opened.failure().message << " [" << opened.failure().detail << "]";
            EXPECT_EQ (tmp.made(), std::vector<std::string> {}) << "nothing was made in the private temporary folder";
        }
        expectAsBeforeTheSave (cut);
    }

    // The next start of the real window after another kill; its read of the samples passes too.
    {
        const auto cut = killMidSave (library);
        ASSERT_GT (sizeOf (journal), 0u);
        auto main = std::make_unique<CaptureComponent> (library);
        main->setSize (1400, 900);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([&main] { return main->isShowing(); }));
        // The rollback runs on a thread of its own with the window drawn.
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::hasLibrary (*main); }));
        EXPECT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::samplesCheck (*main) == vesk::library::LibraryInUse::SamplesCheck::passed; }));
        main->repaint();
        keepSnapshot (*main, "road-start-after-a-kill-mid-save");
        main.reset();
        expectAsBeforeTheSave (cut);
    }
}

std::string bytesOf (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// A child saving a take, stopped by a hook once the save's first page reached the file, killed there.
void killStopped (const fs::path& library)
{
    auto child = road::startChild ({ "save-stopped", library.string() });
    ASSERT_GT (child.pid, 0);
    const bool reached = road::readUntil (child, "stopped");
    road::killChild (child);
    ASSERT_TRUE (reached) << "the child stopped where it was meant to";
    ASSERT_GT (sizeOf (library.string() + "-journal"), 0u);
}

TEST_F (KilledMidway, TheStartRollsBackWithTheWindowDrawnAndRefusesAJournalThatIsNotTheFilesOwn)
{
    const auto show = [] (CaptureComponent& main) {
        main.setSize (1400, 900);
        main.addToDesktop (0);
        main.setVisible (true);
        ASSERT_TRUE (testwait::until ([&main] { return main.isShowing(); }));
        main.afterFirstShow();
    };
    {
        auto opened = vesk::library::transfer::open (library.string(), OpenMode::remembered, quiet);
        ASSERT_TRUE (opened.ok());
        auto& lib = opened.value().store->library;
        const auto session = lib.guard ("session", [&] { return vesk::library::insertSession (lib, "Kept", "Jo", "cm"); });
        ASSERT_TRUE (session.ok());
        const auto first = vesk::library::testing::writeCapturedTake (lib, session.value(), 2, 48000, 48000);
        for (int t = 0; t < 2; ++t)
            vesk::library::testing::writeCapturedTake (lib, session.value(), 2, 48000, 48000);
        ASSERT_TRUE (lib.guard ("delete", [&] { return vesk::library::deleteTake (lib, first.id); }).ok());
    }
    const auto older = bytesOf (library);

    // Its own journal: the window is drawn with the check's card while no library is in use, and
    // the library opens once the rollback is done.
    killStopped (library);
    std::promise<void> release;
    std::atomic<bool> rehearsed { false };
    vesk::library::transfer::detail::replaceAfterRehearsal ([&rehearsed, held = release.get_future().share()] {
        rehearsed = true;
        held.wait();
    });
    std::atomic<int> samplesReads { 0 };
    vesk::library::detail::replaceBeforeSamplesRead ([&samplesReads] { ++samplesReads; });
    {
        auto main = std::make_unique<CaptureComponent> (library);
        show (*main);
        ASSERT_TRUE (testwait::until ([&rehearsed] { return rehearsed.load(); }));
        EXPECT_FALSE (CaptureComponentProbe::hasLibrary (*main)) << "no write goes anywhere while the check runs";
        EXPECT_FALSE (CaptureComponentProbe::header (*main).isEnabled());
        EXPECT_EQ (CaptureComponentProbe::libraryWindow (*main), nullptr);
        release.set_value();
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::hasLibrary (*main); }));
        vesk::library::transfer::detail::replaceAfterRehearsal ({});
        EXPECT_TRUE (CaptureComponentProbe::header (*main).isEnabled());
        // The rehearsal's whole check read every page of the file as it now is: no second read.
        EXPECT_EQ (CaptureComponentProbe::samplesCheck (*main), vesk::library::LibraryInUse::SamplesCheck::passed);
        ASSERT_TRUE (testwait::throughQueue());
        EXPECT_EQ (samplesReads.load(), 0);
        vesk::library::detail::replaceBeforeSamplesRead ({});
        EXPECT_EQ (CaptureComponentProbe::libraryWindow (*main), nullptr);
    }
    EXPECT_FALSE (fs::exists (library.string() + "-journal"));

    // Cancel clicked while the check runs: the library is not opened, the file and its journal stay.
    killStopped (library);
    {
        const auto fileBefore = bytesOf (library);
        const auto journalBefore = bytesOf (library.string() + "-journal");
        std::promise<void> clicked;
        std::atomic<bool> checking { false };
        // Held once a third of the file is checked.
        vesk::library::transfer::detail::replaceDuringRehearsalCheck ([&checking, held = clicked.get_future().share()] (std::int64_t checked, std::int64_t toCheck) {
            if (3 * checked >= toCheck && ! checking.exchange (true))
                held.wait();
        });
        auto main = std::make_unique<CaptureComponent> (library);
        show (*main);
        ASSERT_TRUE (testwait::until ([&checking] { return checking.load(); }))
            << CaptureComponentProbe::libraryFault (*main).message << " [" << CaptureComponentProbe::libraryFault (*main).detail << "]";
        auto& cancel = CaptureComponentProbe::rollBackPanel (*main).cancelButton;
        ASSERT_TRUE (cancel.isShowing());
        CaptureComponentProbe::upkeep (*main); // the bar follows the check
        EXPECT_GT (CaptureComponentProbe::rollBackPanel (*main).progress, 0.0);
        main->repaint();
        keepSnapshot (*main, "road-start-checking-the-library");
        ASSERT_TRUE (realmouse::click (cancel));
        clicked.set_value();
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::libraryWindow (*main) != nullptr; }));
        vesk::library::transfer::detail::replaceDuringRehearsalCheck ({});
        EXPECT_FALSE (CaptureComponentProbe::hasLibrary (*main));
        const auto& fault = CaptureComponentProbe::libraryFault (*main);
        EXPECT_EQ (fault.message, "The library was not opened: the write cut short could not be rolled back");
        EXPECT_NE (fault.detail.find ("its check was cancelled"), std::string::npos) << fault.detail;
        // The box says the check was stopped and changed nothing, not that the disk failed.
        EXPECT_TRUE (CaptureComponentProbe::libraryBoxText (*main).startsWith (
            "The library could not be opened: the check of the write cut short was stopped: nothing was changed, "
            "and the next start checks it again."))
            << CaptureComponentProbe::libraryBoxText (*main);
        keepSnapshot (*CaptureComponentProbe::libraryWindow (*main), "road-start-check-stopped");
        main.reset();
        EXPECT_TRUE (bytesOf (library) == fileBefore);
        EXPECT_TRUE (bytesOf (library.string() + "-journal") == journalBefore);
    }
    {
        // The next start rolls the same journal back.
        auto main = std::make_unique<CaptureComponent> (library);
        show (*main);
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::hasLibrary (*main); }));
    }

    // The journal rewritten in place by another program once its rollback was rehearsed: the box
    // says the file or its journal changed, not that the disk failed; with its own bytes again the
    // next start rolls it back.
    killStopped (library);
    {
        const auto journal = library.string() + "-journal";
        const auto own = bytesOf (journal);
        const auto fileBefore = bytesOf (library);
        vesk::library::transfer::detail::replaceAfterRehearsal ([&journal, &own] {
            auto edited = own;
            edited[own.size() / 2] = static_cast<char> (edited[own.size() / 2] ^ 0x5a);
            std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << edited;
        });
        {
            auto main = std::make_unique<CaptureComponent> (library);
            show (*main);
            ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::libraryWindow (*main) != nullptr; }));
            vesk::library::transfer::detail::replaceAfterRehearsal ({});
            EXPECT_FALSE (CaptureComponentProbe::hasLibrary (*main));
            EXPECT_TRUE (CaptureComponentProbe::libraryBoxText (*main).startsWith (
                "The library could not be opened: the file or its journal changed while the write cut short was checked "
                "(another program may be writing to them): nothing was rolled back, and the next start checks it again."))
                << CaptureComponentProbe::libraryBoxText (*main);
            keepSnapshot (*CaptureComponentProbe::libraryWindow (*main), "road-start-journal-changed");
        }
        EXPECT_TRUE (bytesOf (library) == fileBefore) << "nothing was rolled back";
        std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << own;
        auto main = std::make_unique<CaptureComponent> (library);
        show (*main);
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::hasLibrary (*main); }));
    }

    // An older copy put back beside the journal of a later save: the start refuses it and leaves
    // both as they were.
    killStopped (library);
    std::ofstream (library, std::ios::binary | std::ios::trunc) << older;
    const auto journalBefore = bytesOf (library.string() + "-journal");
    {
        auto main = std::make_unique<CaptureComponent> (library);
        show (*main);
        ASSERT_TRUE (testwait::until ([&main] { return CaptureComponentProbe::libraryWindow (*main) != nullptr; }));
        EXPECT_FALSE (CaptureComponentProbe::hasLibrary (*main));
        const auto& fault = CaptureComponentProbe::libraryFault (*main);
        EXPECT_EQ (fault.placeCode, vesk::library::PlaceProblem::journalRefused) << fault.message << " [" << fault.detail << "]";
        EXPECT_TRUE (CaptureComponentProbe::libraryBoxText (*main).startsWith (
            "The library could not be opened: the write cut short could not be rolled back: the journal beside it"))
            << CaptureComponentProbe::libraryBoxText (*main);
        std::cout << "[road] the start refused the older copy: " << fault.message << " [" << fault.detail.substr (fault.detail.find (": ") + 2) << "]\n";
        main->repaint();
        keepSnapshot (*main, "road-start-refuses-a-journal-not-its-own");
    }
    EXPECT_TRUE (bytesOf (library) == older) << "the file is as it was";
    EXPECT_TRUE (bytesOf (library.string() + "-journal") == journalBefore) << "the journal is as it was";
}

TEST_F (KilledMidway, ALibraryCopyIsWholeOrAbsentAndTheLibraryOpens)
{
    {
        auto opened = vesk::library::transfer::open (library.string(), OpenMode::remembered, quiet);
        ASSERT_TRUE (opened.ok());
        auto& lib = opened.value().store->library;
        const auto session = lib.guard ("session", [&] { return vesk::library::insertSession (lib, "To copy", "Jo", "cm"); });
        ASSERT_TRUE (session.ok());
        for (int t = 0; t < 12; ++t)
            vesk::library::testing::writeCapturedTake (lib, session.value(), 2, 48000, 48000);
    }
    const auto takes = count (library, "SELECT COUNT(*) FROM take");
    const auto copies = data / "copies";
    fs::create_directories (copies);
    userLookAlikes (copies);
    userLookAlikes (data / "tmp");

    // Each moment is a point the child stops at for good and says so; what it leaves is known.
    struct Case
    {
        const char* moment;
        bool partial; // a partial stands beside the target at the kill: killed mid-copy
        bool copy;    // the finished copy stands at the target's name
    };
    const Case cases[] = {
        { "copy made", false, false },   // the partial has no name yet
        { "copy marked", false, false },
        { "copy named", true, false },
        { "reading", true, false },      // VACUUM INTO under way, the copy's first pages written
        { "written", true, false },      // written and purged, not yet synced
        { "copy placed", false, true },  // at the target's name, its mark not yet off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moment);
        for (const auto& name : appsIn (copies, ""))
            fs::remove (copies / name);
        killAt ({ "copy-library", library.string(), copies.string(), c.moment }, { std::string ("at ") + c.moment, 0 });
        auto partials = appsIn (copies, ".partial");
        std::erase_if (partials, [] (const std::string& name) { return name.ends_with ("-journal"); });
        EXPECT_EQ (partials, c.partial ? std::vector<std::string> { "copy.db.partial" } : std::vector<std::string> {})
            << "the kill landed where it was meant";
        EXPECT_EQ (fs::exists (copies / "copy.db"), c.copy);
        expectLibraryOpensWhole();
        startAgain ([&] { return appsIn (copies, ".partial").empty(); });
        EXPECT_EQ (appsIn (copies, ".partial"), std::vector<std::string> {});
        EXPECT_EQ (appsIn (copies, ""), c.copy ? std::vector<std::string> { "copy.db" } : std::vector<std::string> {});
        expectLookAlikesWhole (copies);
        expectLookAlikesWhole (data / "tmp");
        if (c.copy)
        {
            EXPECT_EQ (shell (copies / "copy.db", "PRAGMA integrity_check"), "ok\n");
            EXPECT_EQ (count (copies / "copy.db", "SELECT COUNT(*) FROM take"), takes);
        }
    }
}

TEST_F (KilledMidway, APackBeingBuiltIsWholeOrAbsentAndTheNextStartOpensTheLibrary)
{
    const auto systemTemp = data / "system-tmp";
    const auto out = data / "out";
    fs::create_directories (systemTemp);
    fs::create_directories (out);
    for (const auto& folder : { systemTemp, out, data / "tmp" })
        userLookAlikes (folder);
    // The next start runs with the same temporary folder as the build did, as a user's does.
    const char* savedTmp = std::getenv ("TMPDIR");
    const std::string saved = savedTmp != nullptr ? savedTmp : "";
    const auto buildFolders = [&] (const std::string& prefix)
    {
        auto names = appsIn (systemTemp, prefix);
        std::erase_if (names, [&prefix] (const std::string& name) { return ! name.starts_with (prefix); });
        return names.size();
    };
    struct Case
    {
        const char* moment;
        std::size_t unmarked, folders, parts; // at the kill: build folders before and after their rename, zips beside the target
        bool pack;                            // the pack stands at its target's name
    };
    const Case cases[] = {
        { "buildFolder made", 1, 0, 0, false },
        { "buildFolder marked", 1, 0, 0, false },
        { "buildFolder named", 0, 1, 0, false },
        { "wholeFile named", 0, 1, 0, false }, // an IR file being written in the build's folder
        { "zipPart marked", 0, 1, 0, false },
        { "zipPart named", 0, 1, 1, false },
        { "zipPart placed", 0, 1, 0, true },
        { "built", 0, 0, 0, true },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moment);
        const auto target = out / ("pack-" + std::to_string (++n) + ".zip");
        const std::string moment = c.moment;
        killAt ({ "build-pack", (out / ("pack-" + std::to_string (n))).string(), moment }, { moment == "built" ? moment : "at " + moment, 0 },
                { "TMPDIR=" + systemTemp.string() });
        EXPECT_EQ (buildFolders (".halcyra-pack-"), c.unmarked) << "the kill landed where it was meant";
        EXPECT_EQ (buildFolders ("halcyra-pack-"), c.folders);
        EXPECT_EQ (appsIn (out, ".part").size(), c.parts);
        EXPECT_EQ (fs::exists (target), c.pack);
        if (fs::exists (target))
        {
            const auto tested = road::run ({ "unzip", "-tq", target.string() });
            EXPECT_EQ (tested.exitCode, 0) << tested.output;
        }
        expectLibraryOpensWhole();

        ::setenv ("TMPDIR", systemTemp.c_str(), 1);
        startAgain ([&] { return appsIn (systemTemp, "").empty() && appsIn (out, ".part").empty(); });
        if (savedTmp != nullptr)
            ::setenv ("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
        EXPECT_EQ (shell (library, "PRAGMA integrity_check"), "ok\n");
        EXPECT_EQ (appsIn (systemTemp, ""), std::vector<std::string> {}) << "the next start sweeps the killed build's folder";
        EXPECT_EQ (appsIn (out, ".part"), std::vector<std::string> {}) << "and its zip beside the target";
        for (const auto& folder : { systemTemp, out, data / "tmp" })
            expectLookAlikesWhole (folder);
    }
}

TEST_F (KilledMidway, AnIrFileBeingExportedLeavesNothingTheNextStartKeeps)
{
    const auto folder = data / "export";
    fs::create_directories (folder);
    userLookAlikes (folder);
    killAt ({ "export-wav", folder.string(), "wholeFile named" }, { "at wholeFile named", 0 });
    const auto left = appsIn (folder, "A.wav");
    ASSERT_EQ (left.size(), 1u) << "killed while the file beside A.wav was written";
    EXPECT_NE (left.front(), "A.wav");
    startAgain ([&] { return appsIn (folder, "").empty(); });
    EXPECT_EQ (appsIn (folder, ""), std::vector<std::string> {}) << "the next start sweeps what the export left";
    expectLookAlikesWhole (folder);
}
}
