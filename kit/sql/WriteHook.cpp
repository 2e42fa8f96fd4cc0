/*
 * Swaps the write calls of SQLite's "unix" VFS for wrappers that make the real call and then
 * report to one process-wide hook. hookWrites() stores the hook before it installs a wrapper,
 * since the wrappers call it without a null test.
 */
#include "kit/sql/WriteHook.h"

#include <sqlite3.h>

#include <sys/types.h>
#include <unistd.h>

namespace korvell::sql::sqlite
{
namespace
{
WriteHook hooked = nullptr;
sqlite3_syscall_ptr plainWrite = nullptr, plainPwrite = nullptr, plainPwrite64 = nullptr;

ssize_t writeThenHook (int fd, const void* bytes, size_t n)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t)> (plainWrite) (fd, bytes, n);
    // A failed write is reported too, as -1. SQLite still has to read errno after this returns, so
    // the hook must leave it unchanged.
    hooked (fd, static_cast<long> (done));
    return done;
}

ssize_t pwriteThenHook (int fd, const void* bytes, size_t n, off_t at)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t, off_t)> (plainPwrite) (fd, bytes, n, at);
    hooked (fd, static_cast<long> (done));
    return done;
}

ssize_t pwrite64ThenHook (int fd, const void* bytes, size_t n, off64_t at)
{
    const auto done = reinterpret_cast<ssize_t (*) (int, const void*, size_t, off64_t)> (plainPwrite64) (fd, bytes, n, at);
    hooked (fd, static_cast<long> (done));
    return done;
}

// Saves the current call before replacing it, as the wrapper needs it; a name the VFS has no call
// for gives null and is left alone.
bool replace (sqlite3_vfs* unix, const char* name, sqlite3_syscall_ptr& plain, sqlite3_syscall_ptr instead)
{
    plain = unix->xGetSystemCall (unix, name);
    return plain != nullptr && unix->xSetSystemCall (unix, name, instead) == SQLITE_OK;
}
}

bool hookWrites (WriteHook hook)
{
    if (hook == nullptr || hooked != nullptr || sqlite3_initialize() != SQLITE_OK)
        return false;
    auto* unix = sqlite3_vfs_find ("unix");
    // The system-call methods exist only from VFS version 3.
    if (unix == nullptr || unix->iVersion < 3)
        return false;
    hooked = hook;
    bool replaced = false;
    // |= does not short-circuit, so a call that cannot be replaced does not stop the next from
    // being tried.
    replaced |= replace (unix, "write", plainWrite, reinterpret_cast<sqlite3_syscall_ptr> (&writeThenHook));
    replaced |= replace (unix, "pwrite", plainPwrite, reinterpret_cast<sqlite3_syscall_ptr> (&pwriteThenHook));
    replaced |= replace (unix, "pwrite64", plainPwrite64, reinterpret_cast<sqlite3_syscall_ptr> (&pwrite64ThenHook));
    return replaced;
}

} // namespace korvell::sql::sqlite
