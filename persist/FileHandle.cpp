/*
 * Opens a file, checks through the open descriptor what was reached, and hands it out in a
 * move-only owner. The owner takes the file's identity from the descriptor and keeps it past
 * closing, so that a path can still be compared with it later.
 */
#include "persist/FileHandle.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
// The source is left at -1, so its destructor closes nothing.
FileHandle::FileHandle (FileHandle&& other) noexcept
    : fd (std::exchange (other.fd, -1)), lastIdentity (std::move (other.lastIdentity))
{
}

FileHandle& FileHandle::operator= (FileHandle&& other) noexcept
{
    if (this != &other)
    {
        // Without this the descriptor held so far would leak.
        close();
        fd = std::exchange (other.fd, -1);
        lastIdentity = std::move (other.lastIdentity);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    close();
}

std::optional<FileId> FileHandle::identity()
{
    if (fd >= 0)
        lastIdentity = descriptorIdentity (fd);
    return lastIdentity;
}

void FileHandle::close() noexcept
{
    if (fd < 0)
        return;
    // This has to come before the close, since fstat needs the open descriptor.
    lastIdentity = descriptorIdentity (fd);
    ::close (fd);
    fd = -1;
}

int readOnlyFlags() noexcept
{
    // O_NOFOLLOW fails the open when the last path component is a symbolic link; O_CLOEXEC keeps
    // the descriptor from programs started by exec.
    return O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
}

FileHandle openFileHandle (const std::string& path, int& error, int flags, mode_t mode)
{
    error = 0;
    int fd = -1;
    do
        fd = ::open (path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
    {
        error = errno;
        return {};
    }

    FileHandle handle (fd);
    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        // Saved before the close, whose system calls may overwrite errno.
        error = errno;
        handle.close();
        return {};
    }

    if (! S_ISREG (info.st_mode))
    {
        handle.close();
        return {};
    }

    // Non-blocking only guards the open itself (a FIFO would otherwise hang it).
    const int status = ::fcntl (fd, F_GETFL);
    // A failed F_GETFL gives -1, which has every bit set and must not be written back as flags.
    if (status != -1)
        ::fcntl (fd, F_SETFL, status & ~O_NONBLOCK);

    if (::fstat (fd, &info) != 0)
    {
        error = EIO;
        handle.close();
        return {};
    }
    return handle;
}

bool sameFile (FileHandle& handle, const std::string& path)
{
    const auto held = handle.identity();
    const auto named = fileIdentity (path);
    return sameIdentity (held, named);
}
}
