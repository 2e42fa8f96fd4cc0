/*
 * Tries the platform's exclusive rename first, then a hard link for files, then a plain rename
 * after a test. A target found occupied ends the chain at once, and a call the file system does
 * not offer hands on to the next attempt.
 */
#include "kit/appkit/NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvell::appkit::migration::detail
{
namespace
{
bool somethingAt (const std::string& path)
{
    // lstat looks at a symbolic link itself, so a dangling link at the target still counts as
    // something there.
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0;
}
}

int systemExclusiveRename (const std::string& from, const std::string& to)
{
#if defined(__APPLE__)
    if (::renamex_np (from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return 0;
#elif defined(__linux__)
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
#else
    errno = ENOTSUP;
#endif
    return errno;
}

Renamed renameNoReplace (const std::string& from, const std::string& to, EntryKind kind,
                         const ExclusiveRename& exclusive)
{
    const int error = exclusive (from, to);
    if (error == 0)
        return Renamed::done;
    if (error == EEXIST || error == ENOTEMPTY)
        return Renamed::occupied;
    // Other errors, such as EACCES, end here: the fallbacks stand in for a missing call, not for a
    // refused one.
    if (error != ENOTSUP && error != EINVAL)
        return Renamed::failed;

    if (kind == EntryKind::file)
    {
        if (::link (from.c_str(), to.c_str()) == 0)
        {
            ::unlink (from.c_str());
            return Renamed::done;
        }
        if (errno == EEXIST)
            return Renamed::occupied;
    }

    // Last resort where the file system offers neither: only the moment between this test and
    // the rename is unguarded.
    if (somethingAt (to))
        return Renamed::occupied;
    return std::rename (from.c_str(), to.c_str()) == 0 ? Renamed::done : Renamed::failed;
}
}
