#include "persist/RollBackRehearsal.h"

#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"
#include "kit/sql/StoreError.h"
#include "persist/Checked.h"
#include "persist/FileFailures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace sqlite = korvell::sql::sqlite;

constexpr std::string_view kNotRolledBack = "the write cut short could not be rolled back";
// A read of the view past its end (SQLITE_IOERR_SHORT_READ): the file as rolled back is shorter
// than its own header says, not a read that failed.
constexpr int kShortRead = korvell::sql::sqlite::resultcode::ioerr | (2 << 8);

// The content check reads a file's header and size through a descriptor: for the view they are
// put in a file of memory of the view's size (sparse, so nothing but the header takes room).
FileHandle headerAndSize (const sqlite::RolledBack& view, int& error)
{
    FileHandle file (::memfd_create ("rolled-back-header", MFD_CLOEXEC));
    if (! file.isOpen())
    {
        error = errno;
        return file;
    }
    unsigned char header[detail::kHeaderBytes] {};
    const auto got = view.readAt (header, sizeof (header), 0);
    if (::ftruncate (file.descriptor(), static_cast<off_t> (view.size())) != 0
        || ::pwrite (file.descriptor(), header, got, 0) != static_cast<ssize_t> (got))
    {
        error = errno != 0 ? errno : EIO;
        file.close();
    }
    return file;
}

// How often the check on the view looks at its Cancel, in SQLite's steps: its integrity check
// counts one a b-tree page (a MiB of them here), every other statement one an instruction.
constexpr int kProgressSteps = 64;

std::function<void (std::int64_t, std::int64_t)>& duringCheck()
{
    static std::function<void (std::int64_t, std::int64_t)> step;
    return step;
}

// The journal's refusal, in the rollback's words, the journal named.
Failure journalRefused (std::string_view action, const std::string& journalPath, const std::string& why, int sqliteCode)
{
    Failure f = failureOf (FailureKind::io, action, kNotRolledBack, journalPath + ": " + why);
    f.placeCode = PlaceProblem::journalRefused;
    f.sqliteCode = sqliteCode;
    return f;
}

// What the check refused of the file as the journal would leave it is the journal's refusal: the
// file alone is a write cut short. A read that failed, or a file or journal that is busy, gone or
// not a regular file, is said as it is.
Failure asJournalRefusal (std::string_view action, const std::string& journalPath, Failure refused)
{
    using namespace korvell::sql::sqlite::resultcode;
    const auto code = primary (refused.sqliteCode);
    const bool readFailed = refused.kind == FailureKind::io
                            && ((code == ioerr && refused.sqliteCode != kShortRead) || code == full || code == nomem || code == cantopen);
    const bool aboutTheFile = refused.kind == FailureKind::damaged || refused.kind == FailureKind::mismatch || refused.kind == FailureKind::io;
    if (refused.placeCode != PlaceProblem::none || readFailed || ! aboutTheFile)
        return refused;
    const auto reason = refused.message.substr (std::min (refused.message.size(), action.size() + 2));
    return journalRefused (action, journalPath, "once rolled back, " + reason + (refused.detail.empty() ? "" : " (" + refused.detail + ")"),
                           refused.sqliteCode);
}

// A new library's first write, cut short once its first page reached the file: one page of the
// library's page size under the header that write gives it (its settings, one page, no free
// page, the library's application id), whose schema holds nothing.
bool newLibraryFirstPage (int descriptor, const struct ::stat& status)
{
    const auto pageBytes = static_cast<std::size_t> (sqlite::kLibraryProfile.pageSize);
    if (status.st_size != static_cast<off_t> (pageBytes))
        return false;
    std::vector<unsigned char> page (pageBytes);
    if (::pread (descriptor, page.data(), page.size(), 0) != static_cast<ssize_t> (page.size()))
        return false;
    const auto at32 = [&page] (std::size_t i) {
        return (std::uint32_t { page[i] } << 24) | (std::uint32_t { page[i + 1] } << 16) | (std::uint32_t { page[i + 2] } << 8) | page[i + 3];
    };
    constexpr unsigned char kMagic[] = "SQLite format 3";
    const auto applicationId = static_cast<std::uint32_t> (sqlite::kLibraryProfile.applicationId);
    const bool header = std::memcmp (page.data(), kMagic, sizeof (kMagic)) == 0 && ((std::size_t { page[16] } << 8) | page[17]) == pageBytes
                        && page[18] == 1 && page[19] == 1 && page[20] == 0 && page[21] == 64 && page[22] == 32 && page[23] == 32
                        && at32 (28) == 1 && at32 (32) == 0 && at32 (36) == 0 && at32 (40) == 0 && at32 (60) == 0 && at32 (64) == 1
                        && at32 (68) == applicationId;
    // The schema's page: a table leaf (13) of no cell.
    constexpr std::size_t kTree = detail::kHeaderBytes;
    return header && page[kTree] == 13 && page[kTree + 3] == 0 && page[kTree + 4] == 0;
}

int stopWhenCancelled (void* argument)
{
    return static_cast<const RollBackRehearsal::Progress*> (argument)->cancel.load() ? 1 : 0;
}

// The check's work is every page of the file once, but for the free pages its list names and the
// page SQLite locks on, which it never reads: its share is the pages it has read of the pages it
// reads, however often SQLite reads a page again. It is done only when it has answered.
void notePages (RollBackRehearsal::Progress& progress, std::int64_t checked, std::int64_t pages, std::int64_t unread)
{
    const auto toCheck = std::max<std::int64_t> (pages - unread, 1);
    progress.done.store (std::min (0.99, static_cast<double> (checked) / static_cast<double> (toCheck)));
    if (const auto& step = duringCheck())
        step (checked, toCheck);
}

// The pages of the file as its header tells them that the check does not read.
std::int64_t unreadPages (const unsigned char* header, std::int64_t fileBytes)
{
    const auto freePages = (std::int64_t { header[36] } << 24) | (std::int64_t { header[37] } << 16) | (std::int64_t { header[38] } << 8) | header[39];
    constexpr std::int64_t kPendingByte = 0x40000000;
    return freePages + (fileBytes > kPendingByte ? 1 : 0);
}
}

RollBackRehearsal::RollBackRehearsal (std::string path, FileHandle journalHandle, sqlite::RolledBack rolledBack)
    : journalPath (std::move (path)), journal (std::move (journalHandle)), view (std::move (rolledBack))
{
}

Result<RollBackRehearsal> RollBackRehearsal::rehearse (std::string_view action, const std::string& canonicalPath, const FileHandle& handle,
                                                       Progress* progress)
{
    const auto notRehearsed = [&] (const char* what, int error) {
        return failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath + ": " + what + ": " + std::strerror (error));
    };

    int openError = 0;
    const auto journalPath = canonicalPath + "-journal";
    auto journal = openFileHandle (journalPath, openError, readOnlyFlags(), 0);
    if (! journal.isOpen())
    {
        if (auto refused = detail::journalFailure (action, canonicalPath))
            return std::move (*refused);
        return notRehearsed ("the journal could not be read", openError != 0 ? openError : EINVAL);
    }
    struct ::stat journalStatus {}, fileStatus {};
    if (::fstat (journal.descriptor(), &journalStatus) != 0 || ::fstat (handle.descriptor(), &fileStatus) != 0)
        return notRehearsed ("the journal could not be read", errno);
    const auto journalContent = sqlite::contentDigest (journal.descriptor());
    if (! journalContent)
        return notRehearsed ("the journal could not be read", errno != 0 ? errno : EIO);

    auto rolledBack = sqlite::RolledBack::read (handle.descriptor(), journal.descriptor());
    RollBackRehearsal rehearsal (journalPath, std::move (journal), std::move (rolledBack));
    rehearsal.journalStatus = journalStatus;
    rehearsal.fileStatus = fileStatus;
    rehearsal.journalContent = *journalContent;
    const auto& view = *rehearsal.view;
    // A journal that empties the file is the first write of a new library cut short, or belongs to
    // another file: it may take away nothing, or only a new library's first page, which holds no
    // table; beside anything more the file and the journal stay for the user, whichever library
    // it is.
    if (view.size() == 0)
    {
        if (fileStatus.st_size == 0 || newLibraryFirstPage (handle.descriptor(), fileStatus))
            return rehearsal;
        return journalRefused (action, journalPath, "it would empty a file that holds more than a new library's first page", 0);
    }

    unsigned char header[detail::kHeaderBytes] {};
    if (auto refused = detail::headerFailure (action, header, view.readAt (header, sizeof (header), 0)))
        return asJournalRefusal (action, journalPath, std::move (*refused));

    int error = 0;
    const auto sized = headerAndSize (view, error);
    if (! sized.isOpen())
        return notRehearsed ("the rehearsal could not be set up", error);

    auto db = view.open (canonicalPath);
    db.setDefensive (true, canonicalPath);
    db.setTrustedSchema (false, canonicalPath);
    if (progress != nullptr)
    {
        db.setProgressHandler (kProgressSteps, &stopWhenCancelled, progress);
        view.watchPages ([progress, unread = unreadPages (header, view.size())] (std::int64_t checked, std::int64_t pages) {
            notePages (*progress, checked, pages, unread);
        });
    }
    bool hotJournal = false;
    auto refused = detail::contentFailure (action, db, sized.descriptor(), canonicalPath, detail::Scan::integrity, hotJournal);
    view.watchPages ({});
    if (refused)
    {
        // Cancel stops SQLite's check; the journal then stays, and so does the file.
        if (progress != nullptr && progress->cancel.load())
        {
            Failure f = failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath + ": its check was cancelled");
            f.placeCode = PlaceProblem::journalUnchecked;
            return f;
        }
        return asJournalRefusal (action, journalPath, std::move (*refused));
    }
    if (hotJournal)
        return failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath);
    if (progress != nullptr)
        progress->done.store (1.0);
    rehearsal.wholeChecked = true;
    return rehearsal;
}

bool RollBackRehearsal::stillRehearsed (int descriptor) const
{
    struct ::stat file {}, named {};
    if (::fstat (descriptor, &file) != 0 || ! sqlite::sameUnchanged (file, fileStatus) || ::stat (journalPath.c_str(), &named) != 0
        || ! sqlite::sameWritten (named, journalStatus))
        return false;
    // The very journal, unchanged by its times; its bytes may still have been written over in place.
    int error = 0;
    const auto journalNow = openFileHandle (journalPath, error, readOnlyFlags(), 0);
    struct ::stat opened {};
    if (! journalNow.isOpen() || ::fstat (journalNow.descriptor(), &opened) != 0 || ! sqlite::sameWritten (opened, journalStatus))
        return false;
    const auto content = sqlite::contentDigest (journalNow.descriptor());
    return content && *content == journalContent;
}

sqlite::PinnedFile RollBackRehearsal::pinJournal (int descriptor) const
{
    return sqlite::PinnedFile (journalPath, journalStatus, journalContent, descriptor, fileStatus);
}

bool RollBackRehearsal::heldBy (int descriptor) const
{
    return view->heldBy (descriptor);
}
}

namespace vesk::library::transfer::detail
{
void replaceDuringRehearsalCheck (std::function<void (std::int64_t, std::int64_t)> step)
{
    duringCheck() = std::move (step);
}
}
