#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// For a child process that a test kills at a moment it must be sure of: once armed, the first
// write SQLite makes into the database file at the path, while a journal beside it holds
// something, is done, then the child says the line and waits for ever. The journal is then hot
// and at least one of its pages has reached the file.
namespace stopatwrite
{
namespace detail
{
inline std::string database, line;
inline sqlite3_syscall_ptr write = nullptr, pwrite = nullptr, pwrite64 = nullptr;

inline bool intoTheDatabase (int fd)
{
    struct stat file {}, named {}, journal {};
    return ::fstat (fd, &file) == 0 && ::stat (database.c_str(), &named) == 0 && file.st_dev == named.st_dev
           && file.st_ino == named.st_ino && ::stat ((database + "-journal").c_str(), &journal) == 0 && journal.st_size > 0;
}

[[noreturn]] inline void stop()
{
    std::printf ("%s\n", line.c_str());
    std::fflush (stdout);
    for (;;)
        ::pause();
}

inline ssize_t writeThenStop (int fd, const void* bytes, size_t n)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t)> (write) (fd, bytes, n);
    if (done > 0 && intoTheDatabase (fd))
        stop();
    return done;
}

inline ssize_t pwriteThenStop (int fd, const void* bytes, size_t n, off_t at)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t, off_t)> (pwrite) (fd, bytes, n, at);
    if (done > 0 && intoTheDatabase (fd))
        stop();
    return done;
}

inline ssize_t pwrite64ThenStop (int fd, const void* bytes, size_t n, off64_t at)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t, off64_t)> (pwrite64) (fd, bytes, n, at);
    if (done > 0 && intoTheDatabase (fd))
        stop();
    return done;
}
}

// Arms the stop for the database at the path (canonical, as SQLite names it); false when
// SQLite's unix layer would not let its writes be replaced.
inline bool arm (const std::string& databasePath, const std::string& line)
{
    detail::database = databasePath;
    detail::line = line;
    auto* unix = sqlite3_vfs_find ("unix");
    if (unix == nullptr || unix->iVersion < 3)
        return false;
    detail::write = unix->xGetSystemCall (unix, "write");
    detail::pwrite = unix->xGetSystemCall (unix, "pwrite");
    detail::pwrite64 = unix->xGetSystemCall (unix, "pwrite64");
    bool replaced = false;
    if (detail::write != nullptr)
        replaced |= unix->xSetSystemCall (unix, "write", reinterpret_cast<sqlite3_syscall_ptr> (&detail::writeThenStop)) == SQLITE_OK;
    if (detail::pwrite != nullptr)
        replaced |= unix->xSetSystemCall (unix, "pwrite", reinterpret_cast<sqlite3_syscall_ptr> (&detail::pwriteThenStop)) == SQLITE_OK;
    if (detail::pwrite64 != nullptr)
        replaced |= unix->xSetSystemCall (unix, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr> (&detail::pwrite64ThenStop)) == SQLITE_OK;
    return replaced;
}
}
