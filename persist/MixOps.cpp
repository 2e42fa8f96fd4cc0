/*
 * Renames or deletes one mix by its id, inside the library's guard, which hands the outcome back
 * as a Result. Neither operation looks the mix up first: the number of changed rows shows whether
 * it was there.
 */
#include "persist/MixOps.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/ValueBinders.h"

#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// Reaches the take through the mix itself, and leaves that mix out so that it can be given its own
// name again. An unknown id yields no row here and is caught by the row count after the update.
constexpr std::string_view kOtherMixNamed =
    "SELECT o.id AS id FROM mix m JOIN mix o ON o.take_id = m.take_id AND o.id <> m.id WHERE m.id = :id AND o.name = :name";

constexpr std::string_view kRenameMix = "UPDATE mix SET name = :name WHERE id = :id";

constexpr std::string_view kDeleteMix = "DELETE FROM mix WHERE id = :id";

constexpr std::string_view kMixGone = "the mix is not in the library";
}

Result<void> renameMix (Library& library, Id<MixTag> mix, std::string_view name)
{
    return library.guard (kRenameMixAction, [&]
    {
        const auto trimmed = detail::trimmedOrRefuse (name, "the mix name");
        // The name check and the update share one transaction, so no other writer can take the
        // name between them.
        Transaction transaction (library.db);
        {
            Statement taken (library.db, kOtherMixNamed);
            taken.bind (":id", mix.value).bind (":name", std::string_view (trimmed));
            if (taken.step())
                detail::refuse (FailureKind::nameTaken, "the take already has a mix called '" + trimmed + "'");
        }
        Statement rename (library.db, kRenameMix);
        rename.bind (":name", std::string_view (trimmed)).bind (":id", mix.value);
        rename.stepDone();
        // SQLite counts a matched row even if its name stays the same, so zero means the id
        // matched nothing.
        if (detail::changedRows (library) == 0)
            detail::refuse (FailureKind::gone, std::string (kMixGone));
        transaction.commit();
    });
}

Result<void> deleteMix (Library& library, Id<MixTag> mix)
{
    return library.guard (kDeleteMixAction, [&]
    {
        // A single statement is atomic in SQLite, so no explicit transaction is needed.
        Statement remove (library.db, kDeleteMix);
        remove.bind (":id", mix.value);
        remove.stepDone();
        if (detail::changedRows (library) == 0)
            detail::refuse (FailureKind::gone, std::string (kMixGone));
    });
}
}
