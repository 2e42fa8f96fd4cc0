#include "persist/RollBackRehearsal.h"

#include "kit/sql/StoreError.h"
#include "persist/Checked.h"
#include "persist/FileFailures.h"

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
}

RollBackRehearsal::RollBackRehearsal (FileHandle journalHandle, sqlite::RolledBack rolledBack)
    : journal (std::move (journalHandle)), view (std::move (rolledBack))
{
}

Result<RollBackRehearsal> RollBackRehearsal::rehearse (std::string_view action, const std::string& canonicalPath, const FileHandle& handle,
                                                       bool isDefault)
{
    const auto notRehearsed = [&] (const char* what, int error) {
        return failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath + ": " + what + ": " + std::strerror (error));
    };

    int openError = 0;
    auto journal = openFileHandle (canonicalPath + "-journal", openError, readOnlyFlags(), 0);
    if (! journal.isOpen())
    {
        if (auto refused = detail::journalFailure (action, canonicalPath))
            return std::move (*refused);
        return notRehearsed ("the journal could not be read", openError != 0 ? openError : EINVAL);
    }

    auto rolledBack = sqlite::RolledBack::read (handle.descriptor(), journal.descriptor());
    RollBackRehearsal rehearsal (std::move (journal), std::move (rolledBack));
    const auto& view = *rehearsal.view;
    if (view.size() == 0)
    {
        // The default library is filled again once its journal has emptied it.
        if (isDefault)
            return rehearsal;
        return mismatchFailure (action, "the file is not a Halcyra library", "no pages once rolled back", Mismatch::notALibrary);
    }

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
    bool hotJournal = false;
    if (auto refused = detail::contentFailure (action, db, sized.descriptor(), canonicalPath, detail::Scan::smallTables, hotJournal))
        return std::move (*refused);
    if (hotJournal)
        return failureOf (FailureKind::io, action, kNotRolledBack, canonicalPath);
    return rehearsal;
}

bool RollBackRehearsal::heldBy (int descriptor) const
{
    return view->heldBy (descriptor);
}
}
