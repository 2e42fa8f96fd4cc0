#include "kit/sql/SafeVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvell::sql::sqlite
{
namespace
{
constexpr const char* kName = "korvell-unix-safe";

// The shape SQLite's unix layer calls its "open" through (its own posixOpen).
using OpenCall = int (*) (const char*, int, int);

sqlite3_vfs* unixVfs = nullptr;
OpenCall unixOpenCall = nullptr;
sqlite3_vfs safe {};

// The name the current thread's xOpen is opening; every other open() goes through untouched
// (SQLite also opens "/dev/null", "/dev/urandom" and folders through the same call).
thread_local const char* guardedName = nullptr;
// The file this thread's openings must find unchanged, if any.
thread_local const PinnedFile* pin = nullptr;

int guardedOpen (const char* path, int flags, int mode)
{
    if (guardedName == nullptr || std::strcmp (path, guardedName) != 0)
        return unixOpenCall (path, flags, mode);

    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    const int fd = unixOpenCall (path, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0)
        return fd;
    // A pinned file that is not the one pinned, or changed since, is refused the same way.
    struct stat status {};
    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode) || (pin != nullptr && pin->path() == path && ! pin->admits (fd)))
    {
        ::close (fd);
        // Not EISDIR: SQLite then tries read-only, which is refused the same way.
        errno = ENXIO;
        return -1;
    }
    // Regular files ignore the flag; it is taken off so the descriptor is what SQLite asked for.
    const int current = ::fcntl (fd, F_GETFL);
    if (current != -1)
        (void) ::fcntl (fd, F_SETFL, current & ~O_NONBLOCK);
    return fd;
}

int safeOpen (sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    constexpr int kNamedFiles = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
    const char* const previous = guardedName;
    guardedName = name != nullptr && (flags & kNamedFiles) != 0 ? name : nullptr;
    const int rc = unixVfs->xOpen (unixVfs, name, file, flags, outFlags);
    guardedName = previous;
    return rc;
}

void registerSafeVfs()
{
    if (sqlite3_initialize() != SQLITE_OK)
        throw std::runtime_error ("SQLite could not be initialised");
    unixVfs = sqlite3_vfs_find ("unix");
    if (unixVfs == nullptr || unixVfs->iVersion < 3 || unixVfs->xSetSystemCall == nullptr)
        throw std::runtime_error ("SQLite has no unix file layer to build on");
    unixOpenCall = reinterpret_cast<OpenCall> (unixVfs->xGetSystemCall (unixVfs, "open"));
    if (unixOpenCall == nullptr
        || unixVfs->xSetSystemCall (unixVfs, "open", reinterpret_cast<sqlite3_syscall_ptr> (&guardedOpen)) != SQLITE_OK)
        throw std::runtime_error ("SQLite's unix file layer does not let its open() be replaced");

    safe = *unixVfs;
    safe.pNext = nullptr;
    safe.zName = kName;
    safe.xOpen = &safeOpen;
    if (sqlite3_vfs_register (&safe, 0) != SQLITE_OK)
        throw std::runtime_error ("SQLite refused the safe file layer");
}
} // namespace

PinnedFile::PinnedFile (std::string path, const struct ::stat& status, const Digest& digest, int target, const struct ::stat& targetStatus)
    : pinned (std::move (path)), expected (status), content (digest), onto (target), ontoExpected (targetStatus)
{
    pin = this;
}

PinnedFile::~PinnedFile()
{
    pin = nullptr;
}

bool sameWritten (const struct ::stat& a, const struct ::stat& b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool sameUnchanged (const struct ::stat& a, const struct ::stat& b) noexcept
{
    return sameWritten (a, b) && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool PinnedFile::admits (int descriptor) const
{
    struct stat now {};
    if (::fstat (descriptor, &now) != 0 || ! sameWritten (now, expected))
        return false;
    // Read through the very descriptor SQLite is handed: what it then plays is what was digested.
    const auto found = contentDigest (descriptor);
    if (! found || *found != content)
        return false;
    struct stat target {};
    return onto < 0 || (::fstat (onto, &target) == 0 && sameUnchanged (target, ontoExpected));
}

std::optional<Digest> contentDigest (int descriptor)
{
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece (kPiece);
    Sha256 hash;
    for (off_t at = 0;;)
    {
        const auto n = ::pread (descriptor, piece.data(), piece.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return hash.finish();
        hash.update (std::span<const std::uint8_t> (piece.data(), static_cast<std::size_t> (n)));
        at += n;
    }
}

const char* safeVfsName()
{
    static std::once_flag once;
    std::call_once (once, registerSafeVfs);
    return kName;
}

} // namespace korvell::sql::sqlite
