#include "persist/RollBackRehearsal.h"

#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"
#include "kit/sql/StoreError.h"
#include "persist/Checked.h"
#include "persist/FileFailures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
namespace sqlite = korvell::sql::sqlite;

constexpr std::string_view kNotRolledBack = "the write cut short could not be rolled back";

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

// How often the check on the view looks at its progress and its Cancel, in SQLite's steps: its
// integrity check counts one a page (a MiB of them here), every other statement one an instruction.
constexpr int kProgressSteps = 64;

struct Watched
{
    RollBackRehearsal::Progress* progress;
    const sqlite::RolledBack* view;
};

std::function<void (double)>& duringCheck()
{
    static std::function<void (double)> step;
    return step;
}

int followCheck (void* argument)
{
    const auto& watched = *static_cast<const Watched*> (argument);
    // The check reads about every page once; it is done only when it has answered.
    const auto size = static_cast<double> (std::max<std::int64_t> (watched.view->size(), 1));
    const auto done = std::min (0.99, static_cast<double> (watched.view->bytesServed()) / size);
    watched.progress->done.store (done);
    if (const auto& step = duringCheck())
        step (done);
    return watched.progress->cancel.load() ? 1 : 0;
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

    auto rolledBack = sqlite::RolledBack::read (handle.descriptor(), journal.descriptor());
    RollBackRehearsal rehearsal (journalPath, std::move (journal), std::move (rolledBack));
    rehearsal.journalStatus = journalStatus;
    rehearsal.fileStatus = fileStatus;
    const auto& view = *rehearsal.view;
    // A journal that empties the file is the first write of a new library cut short, or belongs to
    // another file: it may take away at most a new library's first page, which holds no table;
    // beside anything more the file and the journal stay for the user, whichever library it is.
    if (view.size() == 0 && fileStatus.st_size <= static_cast<off_t> (sqlite::kLibraryProfile.pageSize))
        return rehearsal;
    if (view.size() == 0)
        return mismatchFailure (action, "the file is not a Halcyra library", "no pages once rolled back", Mismatch::notALibrary);

    unsigned char header[detail::kHeaderBytes] {};
    if (auto refused = detail::headerFailure (action, header, view.readAt (header, sizeof (header), 0)))
        return std::move (*refused);

    int error = 0;
    const auto sized = headerAndSize (view, error);
    if (! sized.isOpen())
        return notRehearsed ("the rehearsal could not be set up", error);

    auto db = view.open (canonicalPath);
    db.setDefensive (true, canonicalPath);
    db.setTrustedSchema (false, canonicalPath);
    Watched watched { progress, &view };
    if (progress != nullptr)
        db.setProgressHandler (kProgressSteps, &followCheck, &watched);
    bool hotJournal = false;
    if (auto refused = detail::contentFailure (action, db, sized.descriptor(), canonicalPath, detail::Scan::integrity, hotJournal))
    {
        // Cancel stops SQLite's check; the journal then stays, and so does the file.
        if (progress != nullptr && progress->cancel.load())
            return failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath + ": its check was cancelled");
        return std::move (*refused);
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
    return ::fstat (descriptor, &file) == 0 && sqlite::sameUnchanged (file, fileStatus) && ::stat (journalPath.c_str(), &named) == 0
           && sqlite::sameUnchanged (named, journalStatus);
}

sqlite::PinnedFile RollBackRehearsal::pinJournal() const
{
    return sqlite::PinnedFile (journalPath, journalStatus);
}

bool RollBackRehearsal::heldBy (int descriptor) const
{
    return view->heldBy (descriptor);
}
}

namespace vesk::library::transfer::detail
{
void replaceDuringRehearsalCheck (std::function<void (double)> step)
{
    duringCheck() = std::move (step);
}
}
