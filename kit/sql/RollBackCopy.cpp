/*
 * Opens the file through a copy of the unix file layer whose delete is replaced, lets the first
 * read roll the journal back, and closes. The mutex covers the shared guard and ownJournal, which
 * names the one file that may be deleted during a call.
 */
#include "kit/sql/RollBackCopy.h"

#include <sqlite3.h>

#include <mutex>

namespace korvell::sql::sqlite
{
namespace
{
constexpr const char* kGuardName = "korvell-rollback-copy";

std::mutex oneAtATime;
sqlite3_vfs* unixVfs = nullptr;
sqlite3_vfs guard {};
std::string ownJournal;

int guardedDelete (sqlite3_vfs*, const char* name, int syncDir)
{
    if (name == nullptr || ownJournal != name)
        return SQLITE_IOERR_DELETE;
    return unixVfs->xDelete (unixVfs, name, syncDir);
}

bool registerGuard()
{
    if (unixVfs != nullptr)
        return true;
    if (sqlite3_initialize() != SQLITE_OK || (unixVfs = sqlite3_vfs_find ("unix")) == nullptr)
        return false;
    guard = *unixVfs;
    guard.pNext = nullptr;
    guard.zName = kGuardName;
    guard.xDelete = &guardedDelete;
    if (sqlite3_vfs_register (&guard, 0) == SQLITE_OK)
        return true;
    // Null again, so the next call retries instead of taking the guard as registered.
    unixVfs = nullptr;
    return false;
}
}

int rollBackCopy (const std::string& path)
{
    const std::lock_guard<std::mutex> held (oneAtATime);
    if (! registerGuard())
        return SQLITE_ERROR;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE, kGuardName);
    if (rc == SQLITE_OK)
    {
        // The name SQLite itself gives the journal, whatever the spelling of the path.
        ownJournal = sqlite3_filename_journal (sqlite3_db_filename (db, "main"));
        rc = sqlite3_exec (db, "PRAGMA page_count", nullptr, nullptr, nullptr);
    }
    // A failed open can still leave a handle to release; closing a null one does nothing.
    sqlite3_close (db);
    ownJournal.clear();
    return rc;
}

} // namespace korvell::sql::sqlite
