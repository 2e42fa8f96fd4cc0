#pragma once

#include "persist/AppStore.h"
#include "persist/Checked.h"
#include "persist/HeldHere.h"
#include "persist/LockFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace vesk::library::transfer
{
enum class OpenMode : int
{
    chosen = 0,      // a file the user picked
    remembered = 1,  // the remembered library at start-up
    defaultPath = 2, // the default library file, made when missing or filled when empty
};

// The open library as the main component holds it. The members go in reverse order (path, store,
// lock, registration); assigning a new one over an old one releases the old registration, then the
// old lock, then the old store.
struct Opened
{
    HeldHere held;
    LockFile lock;
    std::unique_ptr<AppStore> store;
    std::string path; // canonical
};

// Message thread, which becomes the Library's owner. Settles a journal left beside the file,
// makes or fills the default library, checks an existing file, locks it, opens the connection,
// proves it can be written and registers it. Nothing stays open or locked when it fails.
// An existing file is read page by page before it is used unless pages is no: only the library
// opened at start-up, whose check runs on a thread of its own, and before which it takes no write.
Result<Opened> open (const std::string& path, OpenMode mode, FailureLog log, ReadPages pages = ReadPages::yes);

// Rolls back a cut-short write beside a library that is not in use here, under its own lock:
// rehearsed first on a view of the file as the journal would leave it (RollBackRehearsal), then
// done by SQLite, then the file must hold what was rehearsed and pass the check of its small
// tables. Nothing is copied; a refused journal leaves the file and the journal as they were.
Result<void> recoverJournal (const std::string& path, bool isDefault);
Result<void> rollBackJournal (const std::string& canonicalPath, FileHandle& handle, bool isDefault);

// The last steps of opening a file that passed the check.
Result<Opened> openChecked (Checked checked, OpenMode mode, FailureLog log);

// Takes the lock of a file with a trusted identity that this process does not hold yet; the lock
// goes into the holder (a lock already there is given up).
Result<void> lockLibrary (std::string_view action, const std::string& path, LockFile& holder, const FileId& id);
}
