#pragma once

#include "persist/AppStore.h"
#include "persist/Checked.h"
#include "persist/HeldHere.h"
#include "persist/LockFile.h"
#include "persist/RollBackRehearsal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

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
    // Every page of the file was read by the check of the rollback it opened after (ReadWhole),
    // so it owes no read of its samples.
    bool samplesRead = false;
};

// A file as a rollback left it, taken the moment SQLite's rollback returned, once the rehearsal's
// whole check had passed (SQLite's integrity check of every page, the recordings' overflow chains
// among them), or once the rollback emptied it; empty when the rollback was not checked whole, or
// nothing was rolled back.
struct ReadWhole
{
    std::optional<struct ::stat> file;
    // The rollback emptied the file: it was a new library's first write cut short, holding no
    // table (the rehearsal saw to it), and is filled in again wherever it is.
    bool emptied = false;

    // Whether the file at the path is still that file, unchanged since (device, inode, size, the
    // time it was last written and its status-change time).
    bool holds (const std::string& path) const;
};

// Message thread, which becomes the Library's owner. Settles a journal left beside the file,
// makes or fills the default library, checks an existing file, locks it, opens the connection,
// proves it can be written and registers it. Nothing stays open or locked when it fails.
// Before an existing file is used, the pages a write may change are checked (pages no leaves
// that out, only the header, schema and size are looked at); the samples' own bytes are read
// afterwards on a thread of their own, while the library is in use (LibraryInUse).
// A journal beside the file is rolled back first (settle), unless the caller has just done so
// (settled, with what that rollback left): what SQLite then left beside it is no hot journal and
// is not rehearsed again, and one that has become hot since is still rolled back before the file
// is used.
enum class JournalBeside
{
    settle,
    settled,
};
Result<Opened> open (const std::string& path, OpenMode mode, FailureLog log, ReadPages pages = ReadPages::yes,
                     JournalBeside journal = JournalBeside::settle, const ReadWhole& settled = {});

// Rolls back a cut-short write beside a library that is not in use here, under its own lock:
// rehearsed first on a view of the file as the journal would leave it, with SQLite's whole check
// (RollBackRehearsal), then done by SQLite on the same file and journal, unchanged since, then
// the file must hold what was rehearsed and pass the check of its small tables. Nothing is
// copied; a refused journal leaves the file and the journal as they were. The progress, when
// given, follows the rehearsal's check and its Cancel stops it.
// The file as rolled back, when its rehearsal's check was whole.
Result<ReadWhole> recoverJournal (const std::string& path, RollBackRehearsal::Progress* progress = nullptr);
Result<ReadWhole> rollBackJournal (const std::string& canonicalPath, FileHandle& handle, RollBackRehearsal::Progress* progress = nullptr);

// The last steps of opening a file that passed the check.
Result<Opened> openChecked (Checked checked, OpenMode mode, FailureLog log);

// Takes the lock of a file with a trusted identity that this process does not hold yet; the lock
// goes into the holder (a lock already there is given up).
Result<void> lockLibrary (std::string_view action, const std::string& path, LockFile& holder, const FileId& id);
}

namespace vesk::library::transfer::detail
{
// Lets a test act between a journal's rehearsal and its rollback; an empty step takes it away.
void replaceAfterRehearsal (std::function<void()> step);
// Lets a test act once SQLite has rolled the journal back, before the file is compared with what
// was rehearsed; an empty step takes it away.
void replaceAfterRollBack (std::function<void()> step);
}
