/*
 * Keeps a library to one holder through two exclusive flock locks: one on a small file named after
 * the library's device and inode, the other on the library file itself. The constructor picks the
 * lock folder, takes the first lock, then the second, and lets the first go if the second fails.
 * The locks last as long as their descriptors stay open, so release and the destructor give them
 * up by closing. The state left behind says why a lock was not had, and lockFailure turns it into
 * a Failure.
 */
#include "persist/LockFile.h"

#include "model/DataFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
// Two opens per round absorb another process creating or deleting the file between them; eight
// rounds bound a race that should never last.
constexpr int kLockRounds = 8;

// A signal can interrupt open before it does anything; only that case is tried again, and other
// errors reach the caller in errno. The mode counts only with O_CREAT.
int openRetrying (const char* path, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = ::open (path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// HOME is used only when absolute; unset, empty or relative, it gives way to the password entry of
// the effective user. Empty when neither yields an absolute path.
std::filesystem::path homeFolder()
{
    const char* home = std::getenv ("HOME");
    if (home != nullptr && home[0] == '/')
        return home;

    if (const auto* entry = ::getpwuid (::geteuid()); entry != nullptr && entry->pw_dir != nullptr
                                                      && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}
}

LockFile::LockFile (const FileId& id, const std::string& libraryPath)
    : lockFolderPath (lockFolder (libraryPath))
{
    if (lockFolderPath.empty())
    {
        lockState = LockState::folderUnwritable;
        return;
    }
    lockState = takeLock (*this, lockFolderPath / lockFileName (id));
    if (lockState != LockState::taken)
        return;
    // Writes its outcome straight into lockState. release leaves that state alone, so the reason
    // survives the closing of the lock file.
    libraryFd = lockLibraryFile (id, libraryPath, lockState);
    if (libraryFd < 0)
        release();
}

// The source is left with both descriptors at -1, so its destructor closes nothing and each lock
// has a single owner.
LockFile::LockFile (LockFile&& other) noexcept
    : lockFolderPath (std::move (other.lockFolderPath)),
      fd (std::exchange (other.fd, -1)),
      libraryFd (std::exchange (other.libraryFd, -1)),
      lockState (std::exchange (other.lockState, LockState::cannotLock))
{
}

LockFile& LockFile::operator= (LockFile&& other) noexcept
{
    // Without this test a self-move would close the very descriptors it is about to keep.
    if (this != &other)
    {
        release();
        lockFolderPath = std::move (other.lockFolderPath);
        fd = std::exchange (other.fd, -1);
        libraryFd = std::exchange (other.libraryFd, -1);
        lockState = std::exchange (other.lockState, LockState::cannotLock);
    }
    return *this;
}

LockFile::~LockFile()
{
    release();
}

void LockFile::release() noexcept
{
    // Only ever while the library's connection is idle: closing a descriptor on the library file
    // drops every fcntl lock this process holds on it, SQLite's included.
    if (libraryFd >= 0)
        ::close (std::exchange (libraryFd, -1));
    // Closing drops the flock. The lock file stays on disk: were it deleted, one process could
    // hold the old file while another locked a new one of the same name.
    if (fd >= 0)
        ::close (std::exchange (fd, -1));
}

std::filesystem::path lockFolder (const std::string& libraryPath)
{
    using Kind = appdata::EnvFolder::Kind;
    const auto env = datadir::resolved (std::getenv ("HALCYRA_DATA_DIR"));

    switch (env.kind)
    {
        case Kind::unset:
            return defaultLockFolder();
        case Kind::relative:
        case Kind::notUtf8:
            // The constructor reports an empty folder as folderUnwritable, so an unusable setting
            // refuses the lock instead of falling back to the default folder.
            return {};
        case Kind::absolute:
            break;
    }

    std::error_code error;
    // Resolves links and ".." as far as the path exists, so that the comparison below sees the
    // real place; on an error the path is only tidied as text.
    auto library = std::filesystem::weakly_canonical (libraryPath, error);
    if (error)
        library = std::filesystem::path (libraryPath).lexically_normal();

    // With the folder /data, /data/a/lib gives "a/lib" and locks in /data/locks, while /other/lib
    // gives "../other/lib" and locks in the default folder. An empty result means the two paths
    // cannot be related.
    const auto inside = library.lexically_relative (env.folder);
    if (! inside.empty() && *inside.begin() != "..")
        return env.folder / "locks";
    return defaultLockFolder();
}

std::filesystem::path defaultLockFolder()
{
    const auto home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config" / "Halcyra" / "locks";
}

// Named by identity, so two paths to the same file meet at one lock. Device 26 and inode 255 give
// "Halcyra-library-1a-ff"; the longest name is 49 characters, within the buffer.
std::string lockFileName (const FileId& id)
{
    char text[64];
    std::snprintf (text, sizeof (text), "Halcyra-library-%llx-%llx",
                   static_cast<unsigned long long> (static_cast<std::uint64_t> (id.device)),
                   static_cast<unsigned long long> (id.inode));
    return text;
}

LockState takeLock (LockFile& lock, const std::filesystem::path& lockFilePath)
{
    // Gives up both descriptors, the one on the library file included, before a new lock is tried.
    lock.release();

    std::error_code ignored; // a folder that cannot be made shows as a file that cannot be opened
    std::filesystem::create_directories (lockFilePath.parent_path(), ignored);

    const char* path = lockFilePath.c_str();
    int fd = -1;
    for (int round = 0; round < kLockRounds && fd < 0; ++round)
    {
        // O_NOFOLLOW refuses a symbolic link at the name, and O_CLOEXEC keeps a started program
        // from inheriting the descriptor and holding the lock on.
        fd = openRetrying (path, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd >= 0)
            break;
        if (errno != ENOENT)
            return LockState::folderUnwritable;

        // O_EXCL fails with EEXIST when another process made the file since the open above; the
        // next round then opens that one.
        fd = openRetrying (path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return LockState::folderUnwritable;
    }
    if (fd < 0)
        return LockState::folderUnwritable;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        lock.fd = fd;
        return LockState::taken;
    }

    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close (fd);
    // EWOULDBLOCK means another open descriptor has the lock, even one in this process, as flock
    // belongs to the open file and not to the process.
    return error == EWOULDBLOCK ? LockState::heldElsewhere : LockState::cannotLock;
}

int lockLibraryFile (const FileId& id, const std::string& libraryPath, LockState& state)
{
    // Non-blocking, so a FIFO put in the file's place cannot hold the opening up.
    const int fd = openRetrying (libraryPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
    {
        state = LockState::cannotLock;
        return -1;
    }

    // Asked of the descriptor and not the path, so a file swapped in after the identity was taken
    // is refused, and what was compared is exactly what gets locked.
    const auto held = descriptorIdentity (fd);
    if (! held || held->device != id.device || held->inode != id.inode)
    {
        ::close (fd);
        state = LockState::cannotLock;
        return -1;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        state = LockState::taken;
        return fd;
    }
    const int error = errno;
    ::close (fd);
    state = error == EWOULDBLOCK ? LockState::heldElsewhere : LockState::cannotLock;
    return -1;
}

Failure lockFailure (const LockFile& lock, const std::string& libraryPath)
{
    Failure f;
    f.detail = libraryPath;
    switch (lock.state())
    {
        case LockState::taken:
        case LockState::heldElsewhere:
            f.kind = FailureKind::locked;
            f.message = "it is open in another window of the app";
            break;
        case LockState::folderUnwritable:
            f.kind = FailureKind::io;
            f.message = "the lock folder cannot be written";
            // Replaces the library's path, as the folder is what is at fault here; it is empty
            // when no lock folder could be determined.
            f.detail = lock.folder().string();
            f.placeCode = PlaceProblem::lockFolderUnwritable;
            break;
        case LockState::cannotLock:
            f.kind = FailureKind::io;
            f.message = "the lock cannot be taken there";
            f.placeCode = PlaceProblem::cannotLock;
            break;
        default:
            f.kind = FailureKind::internal;
            f.message = "an unknown lock state";
            break;
    }
    return f;
}
}
