#pragma once

#include "kit/sql/RolledBack.h"
#include "persist/FileHandle.h"
#include "persist/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesk::library::transfer
{
// The rollback of a cut-short write, rehearsed before SQLite does it. A journal proves only that
// it is whole, not that it belongs to this file: one left by an older copy, or put beside another
// library, rolls its pages onto pages that have moved on. So the file is first checked as the
// rollback would leave it, on a read-only view of the file's own pages overlaid by the journal's
// (kit/sql RolledBack): the same header, migrations, schema and size an opening checks, and
// SQLite's check of the small tables with their indexes. Only the journal's pages and the pages
// the check reads are read, and nothing is written or copied.
class RollBackRehearsal
{
public:
    // Rehearses the rollback of the journal beside the library at the canonical path, held by the
    // handle. The refusal in the action's words, also for a journal that leaves no pages beside a
    // library that is not the default one.
    static Result<RollBackRehearsal> rehearse (std::string_view action, const std::string& canonicalPath, const FileHandle& handle, bool isDefault);

    // After SQLite's rollback: whether the file behind the descriptor holds what was rehearsed
    // (its size and every page the journal gave back). Reads only those pages.
    bool heldBy (int descriptor) const;

private:
    RollBackRehearsal (FileHandle journal, korvell::sql::sqlite::RolledBack view);

    // Kept open so the journal's pages can still be read once SQLite has removed it.
    FileHandle journal;
    std::optional<korvell::sql::sqlite::RolledBack> view;
};
}
