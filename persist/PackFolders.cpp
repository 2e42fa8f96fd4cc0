/*
 * Provides the private working folder in which a pack is built and the step that moves the
 * finished file to its final name without replacing anything. PrivateFolder owns its directory
 * through its path: a non-empty path means there is a tree to remove, and moving or removing
 * clears it. putInPlace tries a rename, then a hard link, then copyExclusive, and reports causes
 * through errno, so the code saves errno around calls that may change it.
 */
#include "persist/PackFolders.h"

#include "persist/ExclusiveRename.h"
#include "persist/PackRefusal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::pack::detail
{
namespace
{
constexpr std::size_t kCopyPiece = 1u << 20;

// Repeats the call when a signal interrupts it. The mode matters only to calls that create a file.
int openRetrying (const char* path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do
        fd = ::open (path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The copy of a file onto a name that must still be free, for volumes with neither an exclusive
// rename nor hard links. The source stays; the caller removes it.
bool copyExclusive (const std::filesystem::path& source, const std::filesystem::path& target, bool& alreadyThere)
{
    const int in = openRetrying (source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes the check for a free name and the creation one step, and it also fails on a
    // dangling link. The process's umask narrows 0666.
    const int out = openRetrying (target.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
    {
        const int error = errno;
        ::close (in);
        alreadyThere = error == EEXIST;
        errno = error;
        return false;
    }

    // Device and inode identify the file made here, so the cleanup below can tell it from another
    // under the same name.
    struct stat made {};
    const bool known = ::fstat (out, &made) == 0;
    std::vector<char> piece (kCopyPiece);
    bool good = true;
    while (good)
    {
        const auto got = ::read (in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            good = false;
            break;
        }
        if (got == 0)
        {
            // End of input counts as success only once the data has been synced; a failed sync is
            // handled like a failed write.
            if (const int synced = library::transfer::syncToDrive (out); synced != 0)
            {
                errno = synced;
                good = false;
            }
            break;
        }
        for (ssize_t done = 0; good && done < got;)
        {
            // A write may take only part of the piece: with 1000 bytes read and 600 written, the
            // next round offers the remaining 400.
            const auto put = ::write (out, piece.data() + done, static_cast<std::size_t> (got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                // A write of zero bytes sets no errno, so one is supplied for the caller to
                // report.
                if (put == 0)
                    errno = EIO;
                good = false;
                break;
            }
            done += put;
        }
    }

    // Closing and unlinking can overwrite errno, so the cause is kept and put back after the
    // cleanup.
    const int error = errno;
    ::close (out);
    ::close (in);
    if (! good)
    {
        // Only the file this copy made goes: another may have taken the name meanwhile.
        struct stat now {};
        if (known && ::lstat (target.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
            ::unlink (target.c_str());
        errno = error;
    }
    return good;
}
}

PrivateFolder::PrivateFolder (PrivateFolder&& other) noexcept
    : path (std::move (other.path)), log (std::move (other.log))
{
    // A moved-from path has no guaranteed value; clearing it stops the old object's destructor
    // from removing the folder.
    other.path.clear();
}

PrivateFolder& PrivateFolder::operator= (PrivateFolder&& other) noexcept
{
    if (this != &other)
    {
        // The folder held until now is removed first, or its path would be lost and the tree left
        // behind.
        removeFolder (*this);
        path = std::move (other.path);
        log = std::move (other.log);
        other.path.clear();
    }
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    removeFolder (*this);
}

std::filesystem::path join (const std::filesystem::path& folder, const std::string& fileName)
{
    return folder / std::filesystem::path (fileName);
}

PrivateFolder makePrivateFolder (const std::filesystem::path& parent, bool create, FolderLog log)
{
    if (! create)
    {
        if (! std::filesystem::is_directory (parent))
            refuse (RefusalKind::ioFailed, "the folder is not there", parent.string());
    }
    else
    {
        std::filesystem::create_directories (parent);
        struct stat info {};
        // Others who can write to the parent could rename or replace the new folder, unless the
        // sticky bit prevents it. Mode 0755 owned by the user passes, as does 1777 owned by root;
        // 0777 does not.
        const bool mine = ::stat (parent.c_str(), &info) == 0 && S_ISDIR (info.st_mode)
                       && (info.st_uid == ::geteuid() || info.st_uid == 0)
                       && ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
        if (! mine)
            refuse (RefusalKind::ioFailed, "the temporary folder cannot be kept private", parent.string());
    }

    auto pattern = join (parent, "cabpack-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back ('\0');
    if (::mkdtemp (buffer.data()) == nullptr)
        refuse (RefusalKind::ioFailed, "a private temporary folder could not be made", parent.string() + ": " + errnoText());
    return PrivateFolder (std::filesystem::path (buffer.data()), std::move (log));
}

void removeFolder (PrivateFolder& folder) noexcept
{
    if (! folder.path.empty())
    {
        std::error_code error;
        std::filesystem::remove_all (folder.path, error);
        if (error)
        {
            // Building the line or calling the log may throw, which would end the program in a
            // noexcept function; the fallback uses a fixed text.
            try
            {
                const auto line = "pack: a temporary folder was not removed: " + folder.path.string() + ": " + error.message();
                if (folder.log)
                    folder.log (line);
                else
                    std::cerr << line << '\n';
            }
            catch (...)
            {
                std::fputs ("pack: a temporary folder was not removed\n", stderr);
            }
        }
    }
    // With the path cleared, a later call or the destructor finds nothing to do.
    folder.log = nullptr;
    folder.path.clear();
}

bool putInPlace (const std::filesystem::path& source, const std::filesystem::path& target, bool& alreadyThere)
{
    alreadyThere = false;
    // Any failure but EEXIST leads on to the hard link, which also refuses a name in use. After a
    // copy the source remains for the caller's folder cleanup.
    if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
    {
        if (errno == EEXIST)
        {
            alreadyThere = true;
            return false;
        }
        if (::link (source.c_str(), target.c_str()) == 0)
            ::unlink (source.c_str());
        else if (errno == EEXIST)
        {
            alreadyThere = true;
            return false;
        }
        else if (! copyExclusive (source, target, alreadyThere))
            return false;
    }

    // The new name is an entry of the folder, so the folder is synced as well as the file.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path (".");
    const int saved = errno;
    library::transfer::syncFolder (folder.string());
    errno = saved;
    return true;
}
}
