#pragma once

#include "persist/Failure.h"
#include "persist/FileId.h"

#include <filesystem>
#include <string>

namespace vesk::library::transfer
{
enum class LockState : int
{
    taken = 0,
    heldElsewhere = 1,    // another open descriptor holds it, in this process or another
    folderUnwritable = 2, // the lock folder cannot be written, or the file cannot be made there
    cannotLock = 3,       // flock refused for another reason
};

// The lock of one library file: an exclusive flock on a file named after the library's device
// and inode, held as long as the descriptor stays open. Linux drops flock only when this open
// file description closes, so the descriptor is kept for exactly as long as the lock must hold.
// The lock file itself is never deleted: deleting it would let a second process lock a new file
// of the same name while the first still holds the old one.
// The lock folder follows the path, HALCYRA_DATA_DIR and HOME, so one file reached through a hard
// link, another data folder or another home would name another lock file; an exclusive flock on
// the library file itself is therefore held beside it, which every path to the file meets.
// (SQLite's own locks are fcntl record locks, which flock neither sees nor disturbs.)
class LockFile
{
public:
    LockFile() = default;
    LockFile (const FileId& id, const std::string& libraryPath);
    LockFile (LockFile&& other) noexcept;
    LockFile& operator= (LockFile&& other) noexcept;
    LockFile (const LockFile&) = delete;
    LockFile& operator= (const LockFile&) = delete;
    ~LockFile();

    const std::filesystem::path& folder() const noexcept { return lockFolderPath; }
    int descriptor() const noexcept { return fd; }
    LockState state() const noexcept { return lockState; }

    // Gives the lock up; the file stays.
    void release() noexcept;

private:
    friend LockState takeLock (LockFile& lock, const std::filesystem::path& lockFilePath);

    std::filesystem::path lockFolderPath;
    int fd = -1;
    int libraryFd = -1; // read-only on the library file, flocked while the lock is taken
    LockState lockState = LockState::cannotLock;
};

// "locks" in the data folder for a library inside HALCYRA_DATA_DIR, the default folder for one
// outside it or when the variable is not set, and empty when the variable is refused.
std::filesystem::path lockFolder (const std::string& libraryPath);

// "Halcyra/locks" in the user's application-data folder (~/.config), shared by every instance
// whatever its data folder. Empty when no home folder is known: a shared temporary folder would
// let another user hold or redirect the locks.
std::filesystem::path defaultLockFolder();

// "Halcyra-library-{device}-{inode}" in lower-case hexadecimal: the lock names the file, not a
// path, so two paths to one file meet in one lock.
std::string lockFileName (const FileId& id);

LockState takeLock (LockFile& lock, const std::filesystem::path& lockFilePath);

// The exclusive flock on the library file itself, which must still be the file with the identity;
// the descriptor when it is taken, else -1 with the state that says why.
int lockLibraryFile (const FileId& id, const std::string& libraryPath, LockState& state);

// Why a lock could not be taken (callers put their action text in front).
Failure lockFailure (const LockFile& lock, const std::string& libraryPath);
}
