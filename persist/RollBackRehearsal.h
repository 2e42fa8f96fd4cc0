#pragma once

#include "kit/sql/RolledBack.h"
#include "kit/sql/SafeVfs.h"
#include "persist/FileHandle.h"
#include "persist/Result.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vesk::library::transfer
{
// The rollback of a cut-short write, rehearsed before SQLite does it. A journal proves only that
// it is whole, not that it belongs to this file: one left by an older copy, or put beside another
// library, rolls its pages onto pages that have moved on. So the file is first checked as the
// rollback would leave it, on a read-only view of the file's own pages overlaid by the journal's
// (kit/sql RolledBack): the same header, migrations, schema and size an opening checks, then
// SQLite's whole integrity check and its foreign-key check, since pages the journal puts back
// can break any tree, the free pages or the pointer map, and rows can be left pointing at
// nothing. A journal that empties the file is refused too, unless the file is only the first
// page of a new library holding no table: no library is ever put back as an empty one. What the
// check refuses is said as the journal's refusal, since the file alone is a write cut short.
// Nothing is written or copied.
class RollBackRehearsal
{
public:
    // What a window shows of a rehearsal, and its Cancel. Any thread.
    struct Progress
    {
        std::atomic<double> done { 0.0 }; // 0 to 1
        std::atomic<bool> cancel { false };
    };

    // Rehearses the rollback of the journal beside the library at the canonical path, held by the
    // handle. The refusal in the action's words. Progress, when given, follows the check's pages
    // and stops it when cancelled.
    static Result<RollBackRehearsal> rehearse (std::string_view action, const std::string& canonicalPath, const FileHandle& handle,
                                               Progress* progress = nullptr);

    // Whether the file behind the descriptor and the journal at its name are still, unchanged,
    // the ones rehearsed (the journal's bytes too): the rollback SQLite is about to do is the one
    // rehearsed.
    bool stillRehearsed (int descriptor) const;

    // While it lives, SQLite on this thread opens the journal only if it is still the one rehearsed,
    // its bytes read again through the descriptor SQLite plays it from, and the file behind the
    // descriptor is still, unchanged, the one rehearsed.
    korvell::sql::sqlite::PinnedFile pinJournal (int descriptor) const;

    // After SQLite's rollback: whether the file behind the descriptor holds what was rehearsed
    // (its size and every page the journal gave back). Reads only those pages.
    bool heldBy (int descriptor) const;

    // Whether SQLite's whole check of the file as the rollback leaves it ran and passed: every
    // page was read then, the recordings' overflow chains walked among them.
    bool checkedWhole() const noexcept { return wholeChecked; }

private:
    RollBackRehearsal (std::string journalPath, FileHandle journal, korvell::sql::sqlite::RolledBack view);

    std::string journalPath;
    // Kept open so the journal's pages can still be read once SQLite has removed it.
    FileHandle journal;
    // Both files as they were when the rehearsal began to read them.
    struct ::stat journalStatus {};
    struct ::stat fileStatus {};
    // The journal's bytes as the rehearsal read them.
    korvell::sql::Digest journalContent {};
    std::optional<korvell::sql::sqlite::RolledBack> view;
    bool wholeChecked = false;
};
}

namespace vesk::library::transfer::detail
{
// Lets a test act on the check's thread each time a watched rehearsal's check has read one more
// page and noted its progress (the pages checked and the pages to check, handed to the step); an
// empty step takes it away.
void replaceDuringRehearsalCheck (std::function<void (std::int64_t, std::int64_t)> step);
}
