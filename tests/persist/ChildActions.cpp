#include "TestFolders.h"
#include "tests/support/ClockPast.h"

#include "kit/sql/OpenStore.h"
#include "persist/Leftovers.h"
#include "persist/LibraryCopy.h"
#include "persist/LockFile.h"
#include "persist/Opened.h"
#include "persist/SessionOps.h"
#include "tests/persist/PackTakes.h"
#include "tests/support/SpawnSelf.h"
#include "tests/support/StopAtWrite.h"

#include <cerrno>
#include <ctime>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::library::testing
{
// What the second process does, by its first argument; it prints its finding on stdout.
int childMain (const std::vector<std::string>& arguments)
{
    if (arguments.size() == 2 && arguments[0] == "lock")
    {
        const auto id = transfer::fileIdentity (arguments[1]);
        if (! id)
            return 2;
        const transfer::LockFile lock (*id, arguments[1]);
        std::cout << static_cast<int> (lock.state()) << "\n";
        return 0;
    }

    // Makes the default library and stops for good once SQLite made the given number of writes
    // into its files: "stopped", for a parent that kills it there; "opened" when the start needed
    // fewer.
    if (arguments.size() == 3 && arguments[0] == "first-start-stopped")
    {
        if (! stopatwrite::armAfterWrites (std::stoi (arguments[2]), "stopped"))
            return 4;
        const auto opened = transfer::open (arguments[1], transfer::OpenMode::defaultPath, [] (const std::string&) {});
        std::cout << (opened.ok() ? "opened" : opened.failure().message) << std::endl;
        return 0;
    }

    // Saves takes into a session of the library, then one more that stops for good once its first
    // page reached the file, early in the save (its journal then hot): "stopped", for a parent
    // that kills it there.
    if (arguments.size() == 3 && arguments[0] == "save-stopped")
    {
        auto opened = transfer::open (arguments[1], transfer::OpenMode::chosen, [] (const std::string&) {});
        if (! opened.ok())
            return 2;
        auto& library = opened.value().store->library;
        const auto session = library.guard ("session", [&] { return insertSession (library, "Killed", "Jo", "cm"); });
        if (! session.ok())
            return 2;
        for (int n = std::stoi (arguments[2]); n > 0; --n)
            writeCapturedTake (library, session.value(), 2, 48000, 48000);
        // A cache of two pages: the save's first pages reach the file long before its commit.
        library.db.exec ("PRAGMA cache_size = 2");
        if (! stopatwrite::arm (opened.value().path, "stopped"))
            return 4;
        writeCapturedTake (library, session.value(), 2, 48000, 48000);
        std::cout << "not stopped" << std::endl;
        return 3;
    }

    // Makes a new library, stopped once its first page reached the file: its journal empties it.
    if (arguments.size() == 2 && arguments[0] == "make-stopped")
    {
        if (! stopatwrite::arm (arguments[1], "stopped"))
            return 4;
        (void) Library::open (arguments[1], [] (const std::string&) {}, false, -1);
        std::cout << "not stopped" << std::endl;
        return 3;
    }

    if (arguments.size() == 3 && arguments[0] == "open")
    {
        const auto mode = static_cast<transfer::OpenMode> (std::stoi (arguments[2]));
        const auto opened = transfer::open (arguments[1], mode, [] (const std::string&) {});
        if (opened.ok())
        {
            std::cout << "opened\n";
            return 0;
        }
        const auto& f = opened.failure();
        std::cout << static_cast<int> (f.kind) << "\n" << f.message << "\n"
                  << failureSentence ("The library could not be opened", f).toStdString() << "\n";
        return 0;
    }
    // Holds SQLite's write lock on the file until it is killed.
    if (arguments.size() == 2 && arguments[0] == "hold-sqlite-lock")
    {
        auto db = korvell::sql::sqlite::openFile (arguments[1], korvell::sql::sqlite::OpenMode::readWrite);
        db.exec ("BEGIN IMMEDIATE");
        std::cout << "held" << std::endl;
        for (;;)
            ::pause();
    }

    // Copies its own library over a name, and says how that went.
    if (arguments.size() == 3 && arguments[0] == "export-over-open")
    {
        auto own = transfer::open (arguments[1], transfer::OpenMode::defaultPath, [] (const std::string&) {});
        if (! own.ok())
            return 2;
        const auto done = transfer::exportLibrary (own.value().store->library, arguments[2], true);
        if (done.ok())
            std::cout << "exported\n";
        else
            std::cout << static_cast<int> (done.failure().kind) << "\n" << done.failure().message << "\n";
        return 0;
    }

    // Starts a copy of the library and stops for good once it is written, before it is synced.
    if (arguments.size() == 3 && arguments[0] == "export-paused")
    {
        auto own = transfer::open (arguments[1], transfer::OpenMode::chosen, [] (const std::string&) {});
        if (! own.ok())
            return 2;
        transfer::detail::replaceExportPause ([] (const std::string&)
        {
            std::cout << "copied" << std::endl;
            for (;;)
                ::pause();
        });
        (void) transfer::exportLibrary (own.value().store->library, arguments[2], false);
        return 0;
    }
    // Makes a work of the kind for the target, stopping for good at the step named (and says
    // "at STEP" there); a file's work, once named, is put at the target's name and ended.
    if (arguments.size() == 4 && arguments[0] == "make-work")
    {
        static const auto kind = static_cast<transfer::WorkKind> (std::stoi (arguments[1]));
        static const auto step = static_cast<transfer::detail::WorkStep> (std::stoi (arguments[2]));
        transfer::detail::replaceWorkPause ([] (transfer::WorkKind k, transfer::detail::WorkStep s, const std::string&)
        {
            if (k != kind || s != step)
                return;
            std::cout << "at " << static_cast<int> (s) << std::endl;
            for (;;)
                ::pause();
        });
        int error = 0;
        auto work = transfer::makeWork (kind, arguments[3], error);
        if (! work)
            return 3;
        if (kind != transfer::WorkKind::buildFolder && ::rename (work->path.c_str(), arguments[3].c_str()) == 0)
            transfer::endWork (kind, work->handle, arguments[3]);
        std::cout << "done" << std::endl;
        return 0;
    }
    // Another program that edits in place and keeps times: swaps the page numbers a and b in the
    // records of the journal's first segment, keeping its size and times; "swapped <n>".
    if (arguments.size() == 4 && arguments[0] == "swap-journal-pages")
    {
        const int fd = ::open (arguments[1].c_str(), O_RDWR | O_CLOEXEC);
        struct stat before {};
        if (fd < 0 || ::fstat (fd, &before) != 0)
            return 2;
        const auto at32 = [fd] (off_t offset) {
            unsigned char b[4] {};
            return ::pread (fd, b, 4, offset) == 4 ? (std::uint32_t { b[0] } << 24) | (std::uint32_t { b[1] } << 16) | (std::uint32_t { b[2] } << 8) | b[3]
                                                   : 0u;
        };
        const auto a = static_cast<std::uint32_t> (std::stoul (arguments[2])), b = static_cast<std::uint32_t> (std::stoul (arguments[3]));
        const auto records = at32 (8), sector = at32 (20), page = at32 (24);
        int swapped = 0;
        for (std::uint32_t r = 0; r < records && page != 0; ++r)
        {
            const auto at = static_cast<off_t> (sector) + static_cast<off_t> (r) * (page + 8);
            const auto number = at32 (at);
            if (number != a && number != b)
                continue;
            const auto other = number == a ? b : a;
            const unsigned char bytes[4] = { static_cast<unsigned char> (other >> 24), static_cast<unsigned char> (other >> 16),
                                             static_cast<unsigned char> (other >> 8), static_cast<unsigned char> (other) };
            if (::pwrite (fd, bytes, 4, at) != 4)
                return 2;
            ++swapped;
        }
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        if (::fsync (fd) != 0 || ::futimens (fd, times) != 0)
            return 2;
        ::close (fd);
        std::cout << "swapped " << swapped << std::endl;
        return 0;
    }
    // Another program that edits the file in place: writes each run of bytes (an offset, then
    // the bytes in hex) with pwrite, then puts the times back with futimens ("put-back") or leaves
    // them as written ("as-written"); "written" once the file's size (and times) are as before. It
    // writes only once the clock has moved past the file's status-change time, so the write gives
    // it another one.
    if (arguments.size() >= 5 && arguments.size() % 2 == 1 && arguments[0] == "write-in-place")
    {
        const int fd = ::open (arguments[1].c_str(), O_RDWR | O_CLOEXEC);
        struct stat before {};
        if (fd < 0 || ::fstat (fd, &before) != 0)
            return 2;
        waitPastChangeTime (before); // so the rewrite gives it another status-change time
        for (std::size_t i = 3; i + 1 < arguments.size(); i += 2)
        {
            std::string bytes;
            for (std::size_t h = 0; h + 1 < arguments[i + 1].size(); h += 2)
                bytes += static_cast<char> (std::stoi (arguments[i + 1].substr (h, 2), nullptr, 16));
            if (::pwrite (fd, bytes.data(), bytes.size(), static_cast<off_t> (std::stoll (arguments[i]))) != static_cast<ssize_t> (bytes.size()))
                return 2;
        }
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        const bool putBack = arguments[2] == "put-back";
        struct stat after {};
        if (::fsync (fd) != 0 || (putBack && ::futimens (fd, times) != 0) || ::fstat (fd, &after) != 0 || after.st_size != before.st_size
            || (putBack && (after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)))
            return 2;
        ::close (fd);
        std::cout << "written" << std::endl;
        return 0;
    }
    return 2;
}

int startChild (const std::vector<std::string>& arguments, int& output)
{
    return testchild::spawnSelf (arguments, {}, output);
}

std::string runChild (const std::vector<std::string>& arguments)
{
    int out = -1;
    const int child = startChild (arguments, out);
    if (child < 0)
        return "spawn failed";
    std::string output;
    char buffer[512];
    for (;;)
    {
        const auto n = ::read (out, buffer, sizeof (buffer));
        if (n > 0)
            output.append (buffer, static_cast<std::size_t> (n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close (out);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return output;
}
}

// The test binary is its own second process: "--child" runs one action instead of the tests.
int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "--child")
        return vesk::library::testing::childMain ({ argv + 2, argv + argc });

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
