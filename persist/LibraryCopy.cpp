#include "persist/LibraryCopy.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/ExclusiveRename.h"
#include "persist/HeldHere.h"
#include "persist/Leftovers.h"
#include "persist/Library.h"
#include "persist/LockFile.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>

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

std::atomic<detail::ExportPause> exportPause { nullptr };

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

void exportCopy (Library& library, const std::string& target, bool replaceAllowed, FileHandle& partial,
                 std::string& partialPath, ExportReport& report)
{
    const auto first = checkTarget (target, library, replaceAllowed);
    if (journalBeside (target))
        refuseAt (FailureKind::busy, kJournalBeside, PlaceProblem::journalBeside);

    // What a killed copy left here goes first; the next start looks here too.
    sweepLeftovers (WorkKind::copy, folderOf (target), {});
    rememberWorkPlace (folderOf (target));
    partialPath = claimPartial (target, partial);
    {
        korvell::sql::sqlite::Statement copy (library.db, kVacuumInto);
        copy.bind (":file", partialPath);
        while (copy.step()) {}
    }
    purgeDeleted (partialPath);
    if (const auto pause = exportPause.load())
        pause (partialPath);

    if (! partial.isOpen() || syncToDrive (partial.descriptor()) != 0)
        refuseAt (FailureKind::io, "the copy could not be written to the drive");
    syncFolder (folderOf (partialPath));

    if (const auto id = partial.identity(); id && ! id->trusted)
        refuseAt (FailureKind::io, kCannotTellApart, PlaceProblem::cannotTellFilesApart);
    if (! sameFile (partial, partialPath))
        refuseAt (FailureKind::io, "the partial copy was replaced while it was written");

    const auto now = checkTarget (target, library, replaceAllowed);
    TargetLocks locks;
    if (now)
    {
        if (! sameIdentity (first, now))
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

    // The finished copy never carries the work's mark, even for a moment at the target's name.
    endWork (partial);
    if (now)
    {
        if (::rename (partialPath.c_str(), target.c_str()) != 0)
            refuseAt (FailureKind::io, "the copy could not be put in place");
    }
    else if (const int placed = putInPlace (partialPath, target, report); placed == EEXIST)
        refuseAt (FailureKind::nameTaken, kCameMeanwhile);
    else if (placed != 0)
        refuseAt (FailureKind::io, "the copy could not be put in place");

    report.confirmed = syncFolder (folderOf (target)) == 0;
    partialPath.clear();
    if (! sameFile (partial, target))
        refuseAt (FailureKind::io, "another file took the copy's place as it was put there");
}
}

std::optional<FileId> checkTarget (const std::string& target, const Library& library, bool replaceAllowed)
{
    std::error_code error;
    const auto status = typeAt (target, error);
    if (error)
        refuseAt (FailureKind::io, "the place could not be read");
    if (! fs::exists (status))
        return std::nullopt;

    std::error_code ignored;
    if (fs::equivalent (target, library.path, ignored) || isHeldHere (target))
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

void purgeDeleted (const std::string& copyPath)
{
    auto db = korvell::sql::sqlite::openFile (copyPath, korvell::sql::sqlite::OpenMode::readWrite);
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
    ExportReport made;
    std::string partialPath;
    FileHandle partial;
    auto result = library.guard (kAction, [&]
    {
        exportCopy (library, target, replaceAllowed, partial, partialPath, made);
    });
    if (! result)
    {
        made.confirmed = false;
        if (! partialPath.empty())
            cleanupPartial (partial, partialPath, made);
    }
    if (report != nullptr)
        *report = made;
    partial.close();
    return result;
}
}

namespace vesk::library::transfer::detail
{
ExportPause replaceExportPause (ExportPause pause)
{
    return exportPause.exchange (pause);
}
}
