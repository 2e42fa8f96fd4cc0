/*
 * Moves a file to a free name and flushes files and folders to the drive, giving errors back as
 * errno values.
 */
#include "persist/ExclusiveRename.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
// The answers of a volume or a kernel that does not offer the exclusive rename at all.
bool notOffered (int error) noexcept
{
    // Linux answers EINVAL when the file system does not know the flag.
    return error == ENOTSUP || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}
}

Placed renameExclusive (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (const int error = errno; ! notOffered (error))
        return { error };

    // Like the exclusive rename, link fails with EEXIST instead of replacing a file. Until the
    // unlink, the file has both names.
    if (::link (from.c_str(), to.c_str()) == 0)
        return { 0, ::unlink (from.c_str()) != 0 };
    const int error = errno;
    if (error == EEXIST)
        return { EEXIST };
    return { error, false, true };
}

int syncToDrive (int descriptor)
{
    // A signal can interrupt fsync before it finishes, so EINTR means another try.
    while (::fsync (descriptor) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

int syncFolder (const std::string& folder)
{
    int fd = -1;
    do
        fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    const int error = syncToDrive (fd);
    ::close (fd);
    return error;
}
}
