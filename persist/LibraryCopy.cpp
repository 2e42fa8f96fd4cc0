#include "persist/LibraryCopy.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/ExclusiveRename.h"
#include "persist/HeldHere.h"
#include "persist/Leftovers.h"
#include "persist/ForeignFile.h"
#include "persist/Library.h"
#include "persist/LockFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace fs = std::filesystem;

constexpr std::string_view kAction = "The library was not exported";
constexpr std::string_view kVacuumInto = "VACUUM INTO :file";
constexpr std::string_view kPurgeDeleted = "DELETE FROM session WHERE deleted_at IS NOT NULL";
constexpr std::string_view kCameMeanwhile = "a file with that name came while the copy was written";
constexpr std::string_view kJournalBeside = "a journal lies beside it: a write there is under way, or was cut short";
constexpr std::string_view kCannotTellApart = "the volume cannot tell its files apart";
constexpr std::string_view kLibraryMoved = "the library file was moved while it was copied";
constexpr std::string_view kCancelled = "the export was cancelled";

// The byte range where the SQLite file format keeps its lock bytes.
constexpr off_t kLockBytesStart = 1073741824;
constexpr off_t kLockBytesLength = 512;

constexpr int kCreateFlags = O_RDWR | O_NOFOLLOW | O_CREAT | O_EXCL | O_CLOEXEC;

[[noreturn]] void refuseAt (FailureKind kind, std::string_view reason, PlaceProblem place = PlaceProblem::none)
{
    library::detail::Refusal r;
    r.kind = kind;
    r.message = std::string (reason);
    r.placeCode = place;
    throw r;
}

[[noreturn]] void refuseWith (const Failure& f)
{
    library::detail::Refusal r;
    r.kind = f.kind;
    r.message = f.message;
    r.detail = f.detail;
    r.placeCode = f.placeCode;
    throw r;
}

std::atomic<detail::ExportPause> exportPause { nullptr }, readingPause { nullptr };

// A name's type read without following links; ENOENT counts as nothing there.
fs::file_status typeAt (const std::string& path, std::error_code& error)
{
    auto status = fs::symlink_status (path, error);
    if (error == std::errc::no_such_file_or_directory)
        error.clear();
    return status;
}

std::string folderOf (const std::string& path)
{
    const auto parent = fs::path (path).parent_path();
    return parent.empty() ? std::string (".") : parent.string();
}

// A new partial file beside the target, held open and marked as this process's work.
std::string claimPartial (const std::string& target, FileHandle& handle)
{
    int error = 0;
    auto work = makeWork (WorkKind::copy, target, error);
    if (! work)
        refuseAt (FailureKind::io, "the copy could not be made there");
    handle = std::move (work->handle);
    return work->path;
}

// Closes the descriptors that keep the target locked, whatever ends the export.
struct TargetLocks
{
    FileHandle recordLock;
    LockFile lockFile;
};

// How many of SQLite's steps go between two looks at the cancel and the copy's size: a row of a
// recording is a few steps that copy megabytes, so the look comes often enough to stop at once.
constexpr int kStepsBetweenLooks = 16;
constexpr auto kSizeLookEvery = std::chrono::milliseconds (20);
// The share of the whole export that VACUUM INTO stands for; the purge and the sync take the rest.
constexpr double kCopyShare = 0.9, kPurgedShare = 0.95;

// SQLite's progress handler of the copy: stops a cancelled copy, tells the share written and
// hands what is written on to the drive as the copy goes, so that the sync at the end does not
// wait for the whole file's writing after the copy.
struct CopyMeter
{
    ExportProgress* progress = nullptr;
    int descriptor = -1;
    double expectedBytes = 1.0;
    off_t handedOn = 0;
    const std::string* partialPath = nullptr;
    bool paused = false;
    std::chrono::steady_clock::time_point nextLook {};

    static int look (void* argument)
    {
        auto& meter = *static_cast<CopyMeter*> (argument);
        if (meter.progress->cancel.load (std::memory_order_relaxed))
            return 1;
        // A test's pause waits for the first pages written, looked for at every step.
        const auto pause = meter.paused ? nullptr : readingPause.load();
        const auto now = std::chrono::steady_clock::now();
        if ((now < meter.nextLook && pause == nullptr) || meter.descriptor < 0)
            return 0;
        meter.nextLook = now + kSizeLookEvery;
        struct stat info {};
        if (::fstat (meter.descriptor, &info) != 0)
            return 0;
        meter.progress->fraction.store (kCopyShare * std::min (0.99, static_cast<double> (info.st_size) / meter.expectedBytes),
                                        std::memory_order_relaxed);
        if (pause != nullptr && info.st_size > 0)
        {
            meter.paused = true;
            pause (*meter.partialPath);
        }
#ifdef __linux__
        // Starts the writing only; the sync at the end confirms it.
        if (info.st_size > meter.handedOn
            && ::sync_file_range (meter.descriptor, meter.handedOn, info.st_size - meter.handedOn, SYNC_FILE_RANGE_WRITE) == 0)
            meter.handedOn = info.st_size;
#endif
        return 0;
    }
};

int stopWhenCancelled (void* argument)
{
    return static_cast<ExportProgress*> (argument)->cancel.load (std::memory_order_relaxed) ? 1 : 0;
}

void refuseWhenCancelled (const ExportProgress& progress, ExportReport& report)
{
    if (! progress.cancel.load())
        return;
    report.cancelled = true;
    refuseAt (FailureKind::internal, kCancelled);
}
}

// What one export carries from its start to its finish.
struct LibraryExport::State
{
    std::string target;
    bool replaceAllowed = false;
    std::optional<FileId> first;     // the file at the target when the export began
    std::string libraryPath;         // the library's own path, never a target
    std::string sourcePath;          // the library's file as its connection has it open
    std::optional<FileId> sourceId;
    FileHandle partial;
    std::string partialPath;         // empty once no partial of this export stands
    ExportReport report;
    std::optional<Failure> copyFailed;
    bool copied = false;             // the copy stands at the target's name
    bool holdingWrites = false;
};

namespace
{
// Removes this export's partial, when one stands, and forgets it. A journal SQLite left beside it
// (a copy cut short by a full disk) goes with the partial it belongs to, once that was provably
// the export's own and is gone.
void dropPartial (LibraryExport::State& s)
{
    if (s.partialPath.empty())
        return;
    const auto left = s.report.partialsLeft.size() + s.report.otherFiles.size();
    cleanupPartial (s.partial, s.partialPath, s.report);
    std::error_code error;
    const bool removed = ! fs::exists (fs::symlink_status (s.partialPath, error))
                         && s.report.partialsLeft.size() + s.report.otherFiles.size() == left;
    if (const auto journal = s.partialPath + "-journal"; removed && fs::is_regular_file (fs::symlink_status (journal, error)))
        if (::unlink (journal.c_str()) != 0)
            s.report.partialsLeft.push_back (journal);
    s.partialPath.clear();
    s.partial.close();
}

// Owner thread, inside the guard: what is refused at once, and the hold on writes.
void beginCopy (Library& library, LibraryExport::State& s)
{
    if (const auto& held = library.writesHeld())
        refuseWith (*held);

    s.libraryPath = library.path;
    s.first = checkTarget (s.target, s.libraryPath, s.replaceAllowed);
    if (journalBeside (s.target))
        refuseAt (FailureKind::busy, kJournalBeside, PlaceProblem::journalBeside);

    s.sourcePath = korvell::sql::sqlite::mainFileName (library.db);
    s.sourceId = fileIdentity (s.sourcePath);
    if (s.sourcePath.empty() || ! s.sourceId || library.db.mainFileMoved())
        refuseAt (FailureKind::gone, kLibraryMoved);

    // The copy holds a read lock on the file for its length: a commit of the library's own
    // connection would wait for it, so writes are refused at once in their own words instead.
    Failure why;
    why.kind = FailureKind::exporting;
    why.message = std::string (kExportHoldsWrites);
    if (const auto held = library.holdWrites (std::move (why)); ! held)
        refuseWith (held.failure());
    s.holdingWrites = true;
}

// Any thread: the long part, through connections of its own.
void copyOut (LibraryExport::State& s, ExportProgress& progress)
{
    namespace sqlite = korvell::sql::sqlite;
    // What a killed copy left here goes first; the next start looks here too.
    sweepLeftovers (WorkKind::copy, folderOf (s.target), {});
    rememberWorkPlace (folderOf (s.target));
    s.partialPath = claimPartial (s.target, s.partial);
    {
        auto db = openForeignFile (s.sourcePath, sqlite::OpenMode::readOnly);
        const auto reached = fileIdentity (sqlite::mainFileName (db));
        if (db.mainFileMoved() || ! reached || ! sameIdentity (*reached, *s.sourceId))
            refuseAt (FailureKind::gone, kLibraryMoved);
        db.setBusyTimeout (sqlite::kLibraryProfile.busyTimeoutMs);
        // VACUUM INTO syncs its file as this connection is set to; the export syncs it once, after the purge.
        db.exec ("PRAGMA synchronous = OFF");

        const auto pages = sqlite::pragmaInt (db, "page_count", "page_count") - sqlite::pragmaInt (db, "freelist_count", "freelist_count");
        CopyMeter meter;
        meter.progress = &progress;
        meter.descriptor = s.partial.descriptor();
        meter.partialPath = &s.partialPath;
        meter.expectedBytes = std::max (1.0, static_cast<double> (pages) * static_cast<double> (sqlite::pragmaInt (db, "page_size", "page_size")));
        db.setProgressHandler (kStepsBetweenLooks, &CopyMeter::look, &meter);

        sqlite::Statement copy (db, kVacuumInto);
        copy.bind (":file", s.partialPath);
        while (copy.step()) {}
    }
    // The read lock went with the connection.
    progress.sourceRead = true;
    progress.fraction = kCopyShare;
    refuseWhenCancelled (progress, s.report);

    purgeDeleted (s.partialPath, &progress);
    progress.fraction = kPurgedShare;
    if (const auto pause = exportPause.load())
        pause (s.partialPath);
    refuseWhenCancelled (progress, s.report);

    if (! s.partial.isOpen() || syncToDrive (s.partial.descriptor()) != 0)
        refuseAt (FailureKind::io, "the copy could not be written to the drive");
    syncFolder (folderOf (s.partialPath));
    refuseWhenCancelled (progress, s.report);
    progress.fraction = 1.0;
}

// Any thread, after copyOut: the copy is checked and put at the target's name.
void placeCopy (LibraryExport::State& s, const ExportProgress& progress)
{
    refuseWhenCancelled (progress, s.report);
    auto& partial = s.partial;
    const auto& target = s.target;

    if (const auto id = partial.identity(); id && ! id->trusted)
        refuseAt (FailureKind::io, kCannotTellApart, PlaceProblem::cannotTellFilesApart);
    if (! sameFile (partial, s.partialPath))
        refuseAt (FailureKind::io, "the partial copy was replaced while it was written");

    const auto now = checkTarget (target, s.libraryPath, s.replaceAllowed);
    TargetLocks locks;
    if (now)
    {
        if (! sameIdentity (s.first, now))
            refuseAt (FailureKind::nameTaken, kCameMeanwhile);
        locks.lockFile = LockFile (*now, target);
        if (locks.lockFile.state() != LockState::taken)
            refuseWith (lockFailure (locks.lockFile, target));
        switch (lockTarget (locks.recordLock, target, *now))
        {
            case 0: break;
            case 1: refuseAt (FailureKind::locked, "another program has it open");
            case 2: refuseAt (FailureKind::nameTaken, kCameMeanwhile);
            default: refuseAt (FailureKind::io, "this volume cannot lock files", PlaceProblem::cannotLock);
        }
    }
    if (journalBeside (target))
        refuseAt (FailureKind::busy, kJournalBeside, PlaceProblem::journalBeside);

    if (now)
    {
        if (::rename (s.partialPath.c_str(), target.c_str()) != 0)
            refuseAt (FailureKind::io, "the copy could not be put in place");
    }
    else if (const int placed = putInPlace (s.partialPath, target, s.report); placed == EEXIST)
        refuseAt (FailureKind::nameTaken, kCameMeanwhile);
    else if (placed != 0)
        refuseAt (FailureKind::io, "the copy could not be put in place");
    // Marked until it stands at the target's name, which no sweep looks at: a kill before leaves
    // a marked partial for the next start to sweep.
    endWork (WorkKind::copy, partial, target);

    s.report.confirmed = syncFolder (folderOf (target)) == 0;
    s.partialPath.clear();
    if (! sameFile (partial, target))
        refuseAt (FailureKind::io, "another file took the copy's place as it was put there");
}
}

LibraryExport::LibraryExport (std::unique_ptr<State> s) : state (std::move (s))
{
}

LibraryExport::~LibraryExport()
{
    // An export dropped before its finish leaves no partial either.
    dropPartial (*state);
}

Result<std::unique_ptr<LibraryExport>> LibraryExport::start (Library& library, const std::string& target, bool replaceAllowed,
                                                             std::shared_ptr<ExportProgress> progress, ExportReport* report)
{
    auto s = std::make_unique<State>();
    s->target = target;
    s->replaceAllowed = replaceAllowed;
    auto begun = library.guard (kAction, [&] { beginCopy (library, *s); });
    if (! begun)
    {
        if (s->holdingWrites)
            library.releaseWrites();
        dropPartial (*s);
        s->report.confirmed = false;
        if (report != nullptr)
            *report = s->report;
        return begun.failure();
    }
    std::unique_ptr<LibraryExport> made (new LibraryExport (std::move (s)));
    made->shared = progress != nullptr ? std::move (progress) : std::make_shared<ExportProgress>();
    return made;
}

void LibraryExport::copy()
{
    try
    {
        copyOut (*state, *shared);
        placeCopy (*state, *shared);
        state->copied = true;
    }
    catch (...)
    {
        state->copyFailed = library::detail::failureFromException (kAction);
        if (shared->cancel.load())
            state->report.cancelled = true;
        shared->sourceRead = true;
        dropPartial (*state);
    }
}

void LibraryExport::letWritesIn (Library& library)
{
    if (! state->holdingWrites || ! shared->sourceRead.load())
        return;
    state->holdingWrites = false;
    // Only the export's own hold is lifted: another one taken meanwhile stays.
    if (const auto& held = library.writesHeld(); held && held->kind == FailureKind::exporting)
        library.releaseWrites();
}

Result<void> LibraryExport::finish (Library& library, ExportReport* report)
{
    auto& s = *state;
    shared->sourceRead = true; // a copy that never ran reads nothing either
    letWritesIn (library);
    Result<void> result;
    if (! s.copied && ! s.copyFailed)
        s.copyFailed = failureOf (FailureKind::internal, kAction, kCancelled);
    if (s.copyFailed)
    {
        result = *s.copyFailed;
        library.logFailure (*s.copyFailed);
        s.report.confirmed = false;
        dropPartial (s);
    }
    if (report != nullptr)
        *report = s.report;
    s.partial.close();
    return result;
}

std::optional<FileId> checkTarget (const std::string& target, const std::string& libraryPath, bool replaceAllowed)
{
    std::error_code error;
    const auto status = typeAt (target, error);
    if (error)
        refuseAt (FailureKind::io, "the place could not be read");
    if (! fs::exists (status))
        return std::nullopt;

    std::error_code ignored;
    if (fs::equivalent (target, libraryPath, ignored) || isHeldHere (target))
        refuseAt (FailureKind::inUse, "it is the library in use");
    if (! replaceAllowed || ! fs::is_regular_file (status))
        refuseAt (FailureKind::nameTaken, "a file with that name is already there");

    const auto id = fileIdentity (target);
    if (! id)
        refuseAt (FailureKind::nameTaken, "a file with that name is already there");
    if (! id->trusted)
        refuseAt (FailureKind::io, kCannotTellApart, PlaceProblem::cannotTellFilesApart);
    return id;
}

bool journalBeside (const std::string& path)
{
    for (const char* suffix : { "-journal", "-wal", "-shm" })
    {
        std::error_code error;
        if (fs::exists (fs::symlink_status (path + suffix, error)))
            return true;
    }
    return false;
}

int lockTarget (FileHandle& holder, const std::string& target, const FileId& expected)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool writable = true;
    int fd = -1;
    do
        fd = ::open (target.c_str(), O_RDWR | kFlags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        writable = false;
        do
            fd = ::open (target.c_str(), O_RDONLY | kFlags);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0)
        return 2;
    holder = FileHandle (fd);

    // The identity already stands for a volume whose empty files cannot be told apart.
    const auto id = descriptorIdentity (fd);
    if (! id || ! sameIdentity (*id, expected))
        return 2;

    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kLockBytesStart;
    range.l_len = kLockBytesLength;
    if (writable)
    {
        if (::fcntl (fd, F_SETLK, &range) == 0)
            return 0;
        return errno == EAGAIN || errno == EACCES ? 1 : 3;
    }
    if (::fcntl (fd, F_GETLK, &range) != 0)
        return 3;
    return range.l_type != F_UNLCK && range.l_pid != ::getpid() ? 1 : 0;
}

int putInPlace (const std::string& partial, const std::string& target, ExportReport& report)
{
    const auto placed = renameExclusive (partial, target);
    if (placed.sourceLeft)
        report.partialsLeft.push_back (partial);
    if (! placed.needsPlaceholder)
        return placed.error;

    // Neither an exclusive rename nor hard links: the name is claimed by a placeholder first, and
    // the copy replaces the placeholder that is provably the export's own.
    int error = 0;
    auto placeholder = openFileHandle (target, error, kCreateFlags, 0666);
    if (! placeholder.isOpen())
        return error != 0 ? error : EEXIST;

    constexpr std::string_view marker = "Halcyra: an export is being put here\n";
    std::size_t written = 0;
    while (written < marker.size())
    {
        const auto n = ::write (placeholder.descriptor(), marker.data() + written, marker.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            cleanupPartial (placeholder, target, report);
            return EIO;
        }
        written += static_cast<std::size_t> (n);
    }
    if (! sameFile (placeholder, target))
        return EEXIST;
    if (::rename (partial.c_str(), target.c_str()) != 0)
    {
        const int renameError = errno;
        cleanupPartial (placeholder, target, report);
        return renameError;
    }
    return 0;
}

void cleanupPartial (FileHandle& handle, const std::string& path, ExportReport& report)
{
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0)
        return;

    const auto own = handle.identity();
    const auto there = fileIdentity (path);
    if (own && own->trusted && there && there->trusted)
    {
        if (! sameIdentity (own, there))
        {
            report.otherFiles.push_back (path);
            return;
        }
        handle.close();
        if (::unlink (path.c_str()) != 0)
            report.partialsLeft.push_back (path);
        return;
    }

    // Identity cannot decide: nothing is removed.
    if (own && own->trusted)
        report.otherFiles.push_back (path);
    else if (S_ISREG (info.st_mode) && info.st_size == 0)
        report.partialsLeft.push_back (path);
    else
        report.otherFiles.push_back (path);
}

void purgeDeleted (const std::string& copyPath, ExportProgress* progress)
{
    auto db = korvell::sql::sqlite::openFile (copyPath, korvell::sql::sqlite::OpenMode::readWrite);
    if (progress != nullptr)
        db.setProgressHandler (kStepsBetweenLooks, &stopWhenCancelled, progress);
    // A partial that fails is removed whole, and the export syncs it itself: a journal and
    // SQLite's own syncs would only write the freed content once more.
    db.exec ("PRAGMA journal_mode = OFF");
    db.exec ("PRAGMA synchronous = OFF");
    db.exec ("PRAGMA foreign_keys = ON");
    db.exec ("PRAGMA secure_delete = ON");
    db.exec ("BEGIN IMMEDIATE");
    try
    {
        korvell::sql::sqlite::Statement purge (db, kPurgeDeleted);
        purge.stepDone();
    }
    catch (...)
    {
        db.exec ("ROLLBACK");
        throw;
    }
    db.exec ("COMMIT");
    db.exec ("PRAGMA incremental_vacuum");
}

Result<void> exportLibrary (Library& library, const std::string& target, bool replaceAllowed, ExportReport* report)
{
    auto started = LibraryExport::start (library, target, replaceAllowed, nullptr, report);
    if (! started)
        return started.failure();
    auto& running = *started.value();
    running.copy();
    return running.finish (library, report);
}
}

namespace vesk::library::transfer::detail
{
ExportPause replaceExportPause (ExportPause pause)
{
    return exportPause.exchange (pause);
}

ExportPause replaceReadingPause (ExportPause pause)
{
    return readingPause.exchange (pause);
}
}
