/*
 * Turns a path into an open library: its identity registered, its lock taken, its connection
 * proved writable. A journal is settled first; then a missing default is made, an empty file
 * filled, or an existing file checked and passed to openChecked. Existing files are pinned by a
 * read-only descriptor, so later steps can notice that the path has come to name another file. A
 * rollback hands on a ReadWhole, the stat of the file it left, which decides whether the samples
 * still owe a read.
 */
#include "persist/Opened.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "persist/ConnectionState.h"
#include "persist/FileFailures.h"
#include "persist/ForeignFile.h"
#include "persist/RollBackRehearsal.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;

// The opening itself and the write probe speak of "could not be opened"; the check, the journal
// recovery and the last steps of a checked file of "was not opened".
constexpr std::string_view kCheckedAction = "The library was not opened";

constexpr std::string_view kInUse = "it is the library in use";
constexpr std::string_view kNotRolledBack = "the write cut short could not be rolled back";
constexpr const char* kPageCount = "PRAGMA page_count";

// The step lives in a function-local static and is handed out by reference, so the setter at the
// end of the file assigns the same object that the rollback tests and calls. Until it is set it is
// empty, and an empty function tests false.
std::function<void()>& afterRehearsal()
{
    static std::function<void()> step;
    return step;
}

std::function<void()>& afterRollBack()
{
    static std::function<void()> step;
    return step;
}

// The kind stays io; the placeCode is what tells this refusal from other io failures without
// reading its text.
Failure volumeCannotTell (std::string_view action, const std::string& path)
{
    Failure f = failureOf (FailureKind::io, action, "the volume cannot tell its files apart", path);
    f.placeCode = PlaceProblem::cannotTellFilesApart;
    return f;
}

// Falls back to the path as given when it cannot be resolved, so a library that is already open
// does not fail for its name alone.
std::string canonicalOrGiven (const std::string& path)
{
    std::error_code error;
    auto canonical = fs::canonical (path, error);
    return error ? path : canonical.string();
}

// A read-only descriptor held on the file, with the identity it names; the failure of the
// file-system call when there is none.
struct Held
{
    FileHandle handle;
    FileId id;
};

Result<Held> holdFile (std::string_view action, const std::string& path)
{
    int error = 0;
    Held held { openFileHandle (path, error, readOnlyFlags(), 0), {} };
    // A failed open and a failed identity leave through the same branch. In the second case error
    // may still be 0, and EIO then stands in for it.
    const auto id = held.handle.isOpen() ? held.handle.identity() : std::nullopt;
    if (! id)
        return errnoFailure (action, error != 0 ? error : EIO, path);
    held.id = *id;
    return held;
}

Opened assemble (const FileId& id, LockFile lock, Library library, std::string path)
{
    Opened opened;
    opened.held = HeldHere (id);
    opened.lock = std::move (lock);
    opened.store = std::make_unique<AppStore> (std::move (library));
    opened.path = std::move (path);
    return opened;
}

// Way A: the default library does not exist yet.
Result<Opened> makeDefault (const std::string& path, FailureLog log)
{
    // No file exists yet, so there is no descriptor to pass: -1, where the other ways pass the one
    // they hold.
    auto library = Library::open (path, std::move (log), false, -1);
    if (! library)
        return library.failure();

    // Both can be asked only now that the call above has made the file: a canonical path and an
    // identity need something on disk.
    const auto canonical = canonicalOrGiven (path);
    const auto id = fileIdentity (canonical);
    if (! id)
        return failureOf (FailureKind::io, kOpenAction, "the library file could not be read", canonical);

    // Here the lock comes after the connection, the reverse of the other ways, because it is keyed
    // to the file's identity.
    LockFile lock;
    if (auto locked = lockLibrary (kOpenAction, path, lock, *id); ! locked)
        return locked.failure();
    if (auto probed = probeWritable (library.value()); ! probed)
        return probed.failure();
    return assemble (*id, std::move (lock), std::move (library).value(), canonical);
}

// Way B: the default library is an empty file, or a remembered one its rollback emptied (a new
// library's first write cut short); it is filled in place.
Result<Opened> fillEmpty (const std::string& path, FailureLog log)
{
    // Asked by path before a descriptor is opened. Under POSIX, closing any descriptor of a file
    // drops the record locks this process holds on it, which could strip a connection already
    // using that file.
    if (isHeldHere (path))
        return failureOf (FailureKind::inUse, kOpenAction, kInUse, path);

    // The identity is taken once by name and once from the descriptor. If the path was switched in
    // between, say from inode 41 to inode 57, the two differ and the file counts as gone. An
    // untrusted identity proves nothing either way; lockLibrary refuses it when it is the held
    // one.
    const auto named = fileIdentity (path);
    auto opened = holdFile (kOpenAction, path);
    if (! opened)
        return opened.failure();
    auto& [handle, held] = opened.value();

    if (named && named->trusted && held.trusted && (named->device != held.device || named->inode != held.inode))
        return failureOf (FailureKind::gone, kOpenAction, kMovedWhileOpening, path);

    LockFile lock;
    if (auto locked = lockLibrary (kOpenAction, path, lock, held); ! locked)
        return locked.failure();

    auto library = Library::open (path, std::move (log), true, handle.descriptor());
    if (! library)
        return library.failure();

    // The identity needs the descriptor, so it is taken before the close; if that fails, the one
    // from before the filling serves.
    const auto filled = handle.identity();
    // Closed before the probe writes: a later close would drop the POSIX locks that SQLite holds
    // on the same file through its own descriptor.
    handle.close();

    if (auto probed = probeWritable (library.value()); ! probed)
        return probed.failure();
    return assemble (filled ? *filled : held, std::move (lock), std::move (library).value(), canonicalOrGiven (path));
}

// The first read on a read-write connection makes SQLite roll a cut-short write back from its hot
// journal; the page count it then reads, -1 when the read gave none.
std::int64_t rollBackByReading (sqlite::Db& db)
{
    sqlite::Statement count (db, kPageCount);
    // A page count of 0 is a real answer, an emptied file, so a read without a row needs a value
    // of its own.
    return count.step() ? count.getInt64 ("page_count") : -1;
}

bool journalBeside (const std::string& path)
{
    std::error_code error;
    // The link itself is looked at, not its target, so even a dangling link with the journal's
    // name counts as a journal.
    const auto type = fs::symlink_status (path + "-journal", error).type();
    return ! error && type != fs::file_type::not_found && type != fs::file_type::none;
}
}

Result<Opened> open (const std::string& path, OpenMode mode, FailureLog log, ReadPages pages, JournalBeside journal,
                     const ReadWhole& settled)
{
    // A link is not followed, so it is neither regular nor empty here and goes on to check(). A
    // path that cannot be looked at becomes none and counts as missing.
    std::error_code error;
    auto type = fs::symlink_status (path, error).type();
    if (error)
        type = fs::file_type::none;

    // Starts as what the caller's own rollback left and is replaced when a rollback is done here.
    ReadWhole rolledBack = settled;
    // A chosen file is left out: openChecked refuses it when it has a hot journal, instead of
    // rolling it back.
    if (mode != OpenMode::chosen && journal == JournalBeside::settle && type == fs::file_type::regular && journalBeside (path))
    {
        auto recovered = recoverJournal (path);
        if (! recovered)
            return recovered.failure();
        rolledBack = std::move (recovered).value();
    }

    // The size is read after the rollback, which may have emptied the file. A first write cut
    // short can leave many bytes before it and 0 after it, and only the 0 leads to fillEmpty.
    const bool exists = type != fs::file_type::none && type != fs::file_type::not_found;
    error.clear();
    const bool empty = type == fs::file_type::regular && fs::file_size (path, error) == 0 && ! error;

    if (mode == OpenMode::defaultPath && ! exists)
        return makeDefault (path, std::move (log));
    // An empty default is filled whatever emptied it. In the other modes the emptiness must come
    // from the rollback, and the file must be unchanged since; any other empty file goes to
    // check() like a full one.
    if (empty && (mode == OpenMode::defaultPath || (rolledBack.emptied && rolledBack.holds (path))))
        return fillEmpty (path, std::move (log));

    auto checked = check (path, pages);
    if (! checked)
        return checked.failure();
    // openChecked credits only a rollback it did itself. The one done earlier is credited here,
    // and only if the file finally opened still matches its stamp.
    auto opened = openChecked (std::move (checked).value(), mode, std::move (log));
    if (opened && rolledBack.holds (opened.value().path))
        opened.value().samplesRead = true;
    return opened;
}

Result<Opened> openChecked (Checked checked, OpenMode mode, FailureLog log)
{
    // Stays empty when nothing is rolled back below, and an empty one holds for no path, so
    // samplesRead then ends up false.
    ReadWhole rolledBack;
    if (checked.lock.state() != LockState::taken)
        return failureOf (FailureKind::locked, kCheckedAction, "it is open in another window of the app", checked.path);

    if (checked.hotJournal)
    {
        // The read-only check calls a journal the safe file layer refused a hot one.
        if (auto journal = detail::journalFailure (kCheckedAction, checked.path))
            return std::move (*journal);
        if (mode == OpenMode::chosen)
        {
            // The journal may belong to a write another program is still making, so a file the
            // user picked is left untouched.
            Failure f = failureOf (FailureKind::busy, kCheckedAction,
                                   "a journal lies beside it: a write there is under way, or was cut short", checked.path);
            f.placeCode = PlaceProblem::journalBeside;
            return f;
        }
        // Works under the lock and descriptor the check handed over, so the file is not let go
        // between check and rollback.
        auto rolled = rollBackJournal (checked.path, checked.handle);
        if (! rolled)
            return rolled.failure();
        rolledBack = std::move (rolled).value();
    }

    auto library = Library::open (checked.path, std::move (log), true, checked.handle.descriptor());
    if (! library)
    {
        // A failed open is looked at once more: if the path no longer names the held file, that is
        // the reason reported, not the error the open gave.
        if (! sameFile (checked.handle, checked.path))
            return failureOf (FailureKind::gone, kCheckedAction, kMovedWhileOpening, checked.path);
        return library.failure();
    }

    // Same order as in fillEmpty: identity while the descriptor is open, close, and only then the
    // probe through SQLite's own descriptor.
    const auto held = checked.handle.identity();
    checked.handle.close();

    if (auto probed = probeWritable (library.value()); ! probed)
        return probed.failure();
    auto opened = assemble (held ? *held : checked.id, std::move (checked.lock), std::move (library).value(), checked.path);
    opened.samplesRead = rolledBack.holds (opened.path);
    return opened;
}

bool ReadWhole::holds (const std::string& path) const
{
    struct ::stat now {};
    // Without a stamp the answer is false before the disk is asked, as it is when stat fails:
    // doubt means the samples are read again.
    return file && ::stat (path.c_str(), &now) == 0 && sqlite::sameUnchanged (now, *file);
}

Result<ReadWhole> recoverJournal (const std::string& path, RollBackRehearsal::Progress* progress)
{
    std::error_code error;
    // Resolving needs an existing file, so a missing one fails here; the lock, the rollback and
    // the messages below use the resolved path.
    const auto canonicalPath = fs::canonical (path, error);
    if (error)
        return errnoFailure (kCheckedAction, error, path);
    const std::string canonical = canonicalPath.string();

    // Before the descriptor is opened, for the same reason as in fillEmpty: closing it could drop
    // the locks of a connection in use.
    if (isHeldHere (canonical))
        return failureOf (FailureKind::inUse, kCheckedAction, kInUse, canonical);

    const auto named = fileIdentity (canonical);
    auto opened = holdFile (kCheckedAction, canonical);
    if (! opened)
        return opened.failure();
    auto& [handle, held] = opened.value();

    // Stricter than fillEmpty: a missing or untrusted identity on either side is refused, because
    // the rollback writes to existing data and must be sure of its file.
    if (! named || ! named->trusted || ! held.trusted)
        return volumeCannotTell (kCheckedAction, canonical);
    if (! sameIdentity (*named, held))
        return failureOf (FailureKind::gone, kCheckedAction, kMovedWhileOpening, canonical);
    // The same question again, now about the file really held and not about what the path named a
    // moment ago.
    if (HeldHere::contains (held))
        return failureOf (FailureKind::inUse, kCheckedAction, kInUse, canonical);

    LockFile lock (held, canonical);
    if (lock.state() != LockState::taken)
        return withAction (kCheckedAction, lockFailure (lock, canonical));

    // The rollback closes its own connection before it returns, so the lock is given up only when
    // nothing here still writes. It covers the rollback alone; opening the file takes a lock anew.
    auto rolled = rollBackJournal (canonical, handle, progress);
    lock.release();
    handle.close();
    return rolled;
}

// The caller holds the lock and keeps the handle open throughout. SQLite first changes the file at
// the page count read; what comes before only rehearses and compares, and what comes after proves
// the result equals the rehearsal.
Result<ReadWhole> rollBackJournal (const std::string& canonicalPath, FileHandle& handle, RollBackRehearsal::Progress* progress)
{
    // The journal is asked first, since a refusal of the journal itself explains the failure
    // better than SQLite's message does.
    const auto notRolledBack = [&] (const sqlite::StoreError& e) {
        if (auto journal = detail::journalFailure (kCheckedAction, canonicalPath))
            return std::move (*journal);
        Failure f = failureOf (FailureKind::io, kCheckedAction, kNotRolledBack,
                               canonicalPath + ": " + library::detail::sqliteMessage (e.what()));
        f.sqliteCode = e.code();
        return f;
    };

    if (auto journal = detail::journalFailure (kCheckedAction, canonicalPath))
        return std::move (*journal);

    try
    {
        // Declared outside the try because the comparisons before and after the real rollback both
        // need it.
        std::optional<RollBackRehearsal> rehearsal;
        try
        {
            auto rehearsed = RollBackRehearsal::rehearse (kCheckedAction, canonicalPath, handle, progress);
            if (! rehearsed)
                return rehearsed.failure();
            rehearsal.emplace (std::move (rehearsed).value());
            if (const auto& step = afterRehearsal())
                step();
        }
        catch (const sqlite::StoreError& e)
        {
            return notRolledBack (e);
        }

        std::optional<sqlite::Db> db;
        try
        {
            db.emplace (openForeignFile (canonicalPath, sqlite::OpenMode::readWrite));
        }
        catch (const sqlite::StoreError& e)
        {
            if (e.kind() == sqlite::StoreError::Kind::noStore)
                return failureOf (FailureKind::gone, kCheckedAction, kMovedWhileOpening, canonicalPath);
            return notRolledBack (e);
        }

        // The connection was opened by name, so it is compared with the held descriptor before it
        // may write. Not being able to tell is refused just like a different file.
        switch (connectionState (*db, handle.descriptor()))
        {
            case ConnectionState::cannotTell: return volumeCannotTell (kCheckedAction, canonicalPath);
            case ConnectionState::moved:      return failureOf (FailureKind::gone, kCheckedAction, kMovedWhileOpening, canonicalPath);
            case ConnectionState::same:       break;
        }

        // Lets the read below wait for another connection's lock instead of failing at once.
        db->setBusyTimeout (sqlite::kLibraryProfile.busyTimeoutMs);

        // SQLite must play back the very journal, onto the very file, that was rehearsed: a
        // journal put there since is refused before SQLite writes anything.
        const auto changed = [&] {
            Failure f = failureOf (FailureKind::io, kCheckedAction, kNotRolledBack,
                                   canonicalPath + ": the file or its journal changed after the rollback was rehearsed");
            f.placeCode = PlaceProblem::journalChanged;
            return f;
        };
        if (! rehearsal->stillRehearsed (handle.descriptor()))
            return changed();
        std::int64_t pages = -1;
        // The file as SQLite's rollback left it, taken the moment it returns: a write after that
        // is outside what the rehearsal's check read.
        struct ::stat rolledBack {};
        // A failed fstat does not fail the rollback; it only leaves the result without a stamp, so
        // that nothing is credited as read.
        bool stamped = false;
        try
        {
            // The pin is named so that it lasts to the end of this block, across the read that
            // plays the journal back and the stamp; an unnamed result would be gone before the
            // read began.
            const auto pinned = rehearsal->pinJournal (handle.descriptor());
            pages = rollBackByReading (*db);
            stamped = ::fstat (handle.descriptor(), &rolledBack) == 0;
        }
        catch (const sqlite::StoreError& e)
        {
            // Files that changed underneath are reported as such, ahead of the SQLite error they
            // may have caused.
            if (! rehearsal->stillRehearsed (handle.descriptor()))
                return changed();
            return notRolledBack (e);
        }
        if (const auto& step = afterRollBack())
            step();
        if (pages < 0)
            return failureOf (FailureKind::io, kCheckedAction, kNotRolledBack, canonicalPath);

        // The rehearsal passed: the file must now be what it read, emptied ones too, and its
        // small tables sound, before anything is written. The recordings' pages are read when
        // they are used.
        if (! rehearsal->heldBy (handle.descriptor()))
        {
            Failure f = failureOf (FailureKind::io, kCheckedAction, kNotRolledBack,
                                   canonicalPath + ": the file once rolled back is not what its rehearsal read");
            f.placeCode = PlaceProblem::changedInRollBack;
            return f;
        }
        // What was emptied held no table (the rehearsal saw to it): the new library it was is
        // filled in again.
        if (pages == 0)
        {
            // Without a stamp holds() is false, and open() then does not fill a remembered library
            // in place although emptied is set.
            ReadWhole emptied;
            emptied.emptied = true;
            if (stamped)
                emptied.file = rolledBack;
            return emptied;
        }
        // Set by the check when it still finds a hot journal. After a rollback that means the
        // journal was not played back, so the file is refused.
        bool hotJournal = false;
        if (auto refused = detail::contentFailure (kCheckedAction, *db, handle.descriptor(), canonicalPath,
                                                   detail::Scan::smallTables, hotJournal))
            return std::move (*refused);
        if (hotJournal)
            return failureOf (FailureKind::io, kCheckedAction, kNotRolledBack, canonicalPath);
        // Every page of the file as SQLite's rollback left it was read by the rehearsal's whole check.
        ReadWhole read;
        if (rehearsal->checkedWhole() && stamped)
            read.file = rolledBack;
        return read;
    }
    catch (...)
    {
        // Takes what the inner handlers do not, including exceptions from the comparisons and the
        // content check, so the caller gets a failure and no exception.
        return library::detail::failureFromException (kCheckedAction);
    }
}

Result<void> lockLibrary (std::string_view action, const std::string& path, LockFile& holder, const FileId& id)
{
    // Trust comes first, because both the register of held files and the lock go by identity, and
    // an untrusted one could match the wrong file.
    if (! id.trusted)
        return volumeCannotTell (action, path);
    if (HeldHere::contains (id))
        return failureOf (FailureKind::inUse, action, kInUse, path);

    // The holder is assigned before its state is known, so after a failure it contains a lock that
    // was not taken; callers must go by the result.
    holder = LockFile (id, path);
    if (holder.state() != LockState::taken)
        return withAction (action, lockFailure (holder, path));
    return {};
}
}

namespace vesk::library::transfer::detail
{
void replaceAfterRehearsal (std::function<void()> step)
{
    afterRehearsal() = std::move (step);
}

void replaceAfterRollBack (std::function<void()> step)
{
    afterRollBack() = std::move (step);
}
}
