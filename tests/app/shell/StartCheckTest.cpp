#include "tests/app/shell/MainFixture.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/Opened.h"
#include "persist/RollBackRehearsal.h"
#include "persist/SessionOps.h"
#include "tests/persist/PackTakes.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

// The start's check of a library left with a journal beside it: on its own thread, behind the
// "Checking the library" card, and waited for when the window closes.
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;
using Probe = CaptureComponentProbe;

// Whether the thread sleeps on a futex, as one waiting for another thread's result does: the
// kernel names the system call a sleeping thread is in; of a thread that runs it says "running".
bool sleepsOnAFutex (pid_t tid)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (tid) + "/syscall");
    std::string number;
    return in >> number && number != "running" && std::stol (number) == SYS_futex;
}

class StartCheck : public MainComponent
{
protected:
    // The default library holds one session, "Kept"; the fixture's component is made over it.
    void beforeComponent() override
    {
        vesk::library::LibraryInUse made;
        ASSERT_TRUE (made.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = made.store()->library;
        ASSERT_TRUE (library.guard ("session", [&] { return vesk::library::insertSession (library, "Kept", "Jo", "cm"); }).ok());
    }

    void TearDown() override
    {
        main.reset();
        vesk::library::transfer::detail::replaceAfterRehearsal ({});
        vesk::library::transfer::detail::replaceDuringRehearsalCheck ({});
        MainComponent::TearDown();
    }

    std::string journal() const { return libraryPath().string() + "-journal"; }

    // The library left as a kill mid-write leaves it: pages of a write spilled into the file,
    // its journal hot beside it.
    void cutShort() const
    {
        const auto path = libraryPath().string();
        {
            auto db = sqlite::openFile (path, sqlite::OpenMode::readWrite);
            db.exec ("PRAGMA cache_size = 2");
            db.exec ("BEGIN IMMEDIATE");
            db.exec ("CREATE TABLE junk (x BLOB)");
            db.exec ("INSERT INTO junk (x) VALUES (zeroblob(2000000))");
            fs::copy_file (path, path + ".cut");
            fs::copy_file (journal(), journal() + ".cut");
            db.exec ("ROLLBACK");
        }
        fs::rename (path + ".cut", path);
        fs::rename (journal() + ".cut", journal());
    }

    static std::string text (const std::string& path, const std::string& sql)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        sqlite::Statement statement (db, sql);
        return statement.step() ? statement.getText ("v") : "(none)";
    }

    void show()
    {
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        main->afterFirstShow();
    }
};
}

// A journal SQLite does not call hot (empty, or zeroed by a kill between its making and its
// header) is rehearsed once, on the check's thread, and the library opens behind the card.
TEST_F (StartCheck, AJournalSQLiteLeavesAloneIsRehearsedOnceOffTheMessageThread)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = { { "empty", "" }, { "zeroed", std::string (512, '\0') } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main.reset();
        std::ofstream (journal(), std::ios::binary | std::ios::trunc) << c.bytes;
        std::atomic<int> rehearsals { 0 }, onMessageThread { 0 };
        vesk::library::transfer::detail::replaceAfterRehearsal ([&] {
            ++rehearsals;
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++onMessageThread;
        });
        main = std::make_unique<CaptureComponent> (libraryPath());
        show();
        EXPECT_NE (Probe::startRollBack (*main), nullptr) << "the card is up while the check runs";
        ASSERT_TRUE (testwait::until ([this] { return Probe::hasLibrary (*main); }))
            << Probe::libraryFault (*main).message << " [" << Probe::libraryFault (*main).detail << "]";
        vesk::library::transfer::detail::replaceAfterRehearsal ({});
        EXPECT_EQ (rehearsals.load(), 1);
        EXPECT_EQ (onMessageThread.load(), 0);
        EXPECT_FALSE (Probe::rollBackPanel (*main).isVisible());
        ASSERT_TRUE (Probe::currentSession (*main).has_value());
        EXPECT_EQ (Probe::currentSession (*main)->name, "Kept");
    }
}

// The window closed once the rehearsal passed, while SQLite is about to roll back: the teardown
// waits for the rollback, which leaves the library as it was before the write cut short.
TEST_F (StartCheck, ClosingTheWindowDuringTheRollbackWaitsForIt)
{
    main.reset();
    cutShort();
    ASSERT_GT (fs::file_size (journal()), 0u);

    std::atomic<vesk::library::transfer::RollBackRehearsal::Progress*> watched { nullptr };
    std::atomic<bool> held { false }, closing { false }, closed { false }, closedWhileHeld { false }, hookEnded { false };
    // Held until the teardown has begun; then the rollback is kept from going on until the
    // teardown either ended or sleeps waiting, and the hook notes which: one that waits for the
    // rollback cannot end.
    const auto messageThread = static_cast<pid_t> (::syscall (SYS_gettid));
    vesk::library::transfer::detail::replaceAfterRehearsal ([&] {
        held = true;
        for (;;)
        {
            const auto* progress = watched.load();
            if (progress != nullptr && progress->cancel.load())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        closing = true;
        while (! closed.load() && ! sleepsOnAFutex (messageThread))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        closedWhileHeld = closed.load();
        hookEnded = true;
    });
    main = std::make_unique<CaptureComponent> (libraryPath());
    const auto progress = Probe::startRollBack (*main);
    ASSERT_NE (progress, nullptr);
    watched = progress.get();
    show();
    ASSERT_TRUE (testwait::until ([&] { return held.load(); })) << "the rehearsal passed";
    EXPECT_FALSE (Probe::hasLibrary (*main));

    main.reset();
    closed = true;
    EXPECT_TRUE (closing.load()) << "the teardown met the rollback";
    ASSERT_TRUE (testwait::until ([&] { return hookEnded.load(); }));
    EXPECT_FALSE (closedWhileHeld.load()) << "the teardown ended while the rollback was held";
    ASSERT_FALSE (fs::exists (journal())) << "SQLite's rollback had ended when the teardown did";
    vesk::library::transfer::detail::replaceAfterRehearsal ({});
    EXPECT_EQ (text (libraryPath().string(), "SELECT integrity_check AS v FROM pragma_integrity_check()"), "ok");
    EXPECT_EQ (text (libraryPath().string(), "SELECT CAST(count(*) AS TEXT) AS v FROM sqlite_schema WHERE name = 'junk'"), "0");
    EXPECT_EQ (text (libraryPath().string(), "SELECT name AS v FROM session"), "Kept");
}

// The card's bar is the share of the library's pages the check has read: the check held at a
// quarter, a half and three quarters of its pages, the card shows that share and no more.
TEST_F (StartCheck, TheCardShowsTheShareOfPagesTheCheckHasRead)
{
    main.reset();
    {
        vesk::library::LibraryInUse made;
        ASSERT_TRUE (made.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = made.store()->library;
        const auto session = library.guard ("session", [&] { return vesk::library::insertSession (library, "Takes", "Jo", "cm"); });
        ASSERT_TRUE (session.ok());
        for (int i = 0; i < 6; ++i)
            vesk::library::testing::writeCapturedTake (library, session.value(), 2, 48000, 48000);
    }
    cutShort();

    constexpr int kParts = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int heldAt = 0, released = 0;
    std::int64_t checked = 0, toCheck = 0;
    vesk::library::transfer::detail::replaceDuringRehearsalCheck ([&] (std::int64_t pages, std::int64_t of) {
        std::unique_lock lock (mutex);
        const int part = heldAt + 1;
        if (part >= kParts || pages * kParts < of * part)
            return;
        checked = pages;
        toCheck = of;
        heldAt = part;
        changed.notify_all();
        changed.wait (lock, [&] { return released >= part; });
    });
    // However the test ends, the check goes on to its end before the window goes.
    const auto releaseAll = [&] {
        const std::lock_guard lock (mutex);
        released = INT_MAX;
        changed.notify_all();
    };
    struct Release
    {
        std::function<void()> all;
        ~Release() { all(); }
    } release { releaseAll };

    main = std::make_unique<CaptureComponent> (libraryPath());
    show();
    for (int part = 1; part < kParts; ++part)
    {
        SCOPED_TRACE (part);
        std::int64_t pages = 0, of = 0;
        {
            std::unique_lock lock (mutex);
            ASSERT_TRUE (changed.wait_for (lock, std::chrono::seconds (30), [&] { return heldAt >= part; })) << "the check reached the part";
            pages = checked;
            of = toCheck;
        }
        ASSERT_GT (of, 100) << "pages enough to tell shares apart";
        Probe::upkeep (*main);
        const auto shown = Probe::rollBackPanel (*main).progress;
        const auto share = static_cast<double> (pages) / static_cast<double> (of);
        EXPECT_LE (shown, share + 1e-9) << "the card runs ahead of the check";
        EXPECT_GE (shown, share - 1.0 / static_cast<double> (of)) << "the card lags behind the check";
        {
            const std::lock_guard lock (mutex);
            released = part;
            changed.notify_all();
        }
    }
    ASSERT_TRUE (testwait::until ([this] { return Probe::hasLibrary (*main); }))
        << Probe::libraryFault (*main).message << " [" << Probe::libraryFault (*main).detail << "]";
}
