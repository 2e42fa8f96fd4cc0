#pragma once

#include "kit/sql/WriteHook.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// For a child process that a test kills at a moment it must be sure of: once armed, the first
// write SQLite makes into the database file at the path, while a journal beside it holds
// something, is done, then the child says the line and waits for ever. The journal is then hot
// and at least one of its pages has reached the file. Or, armed with a count, it stops once that
// many of SQLite's writes into any file are done: a parent that asks for each count in turn kills
// the child between every two writes of what it does.
namespace stopatwrite
{
namespace detail
{
inline std::string database, line;
inline int writesLeft = 0;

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

inline void afterWrite (int fd, long written)
{
    if (written <= 0)
        return;
    if (writesLeft > 0)
    {
        if (--writesLeft == 0)
            stop();
        return;
    }
    if (! database.empty() && intoTheDatabase (fd))
        stop();
}
}

// Arms the stop for the database at the path (canonical, as SQLite names it); false when
// SQLite's unix layer would not let its writes be replaced.
inline bool arm (const std::string& databasePath, const std::string& line)
{
    detail::database = databasePath;
    detail::line = line;
    return korvell::sql::sqlite::hookWrites (&detail::afterWrite);
}

// Arms the stop after the count-th write SQLite makes into any file; a count of 0 stops at once.
// False when SQLite's unix layer would not let its writes be replaced.
inline bool armAfterWrites (int count, const std::string& line)
{
    detail::line = line;
    if (! korvell::sql::sqlite::hookWrites (&detail::afterWrite))
        return false;
    if (count <= 0)
        detail::stop();
    detail::writesLeft = count;
    return true;
}
}
