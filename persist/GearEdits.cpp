/*
 * Adds, renames and removes catalogue rows with one SQL statement each and turns the outcome into
 * a refusal where needed. Nothing is looked up beforehand: a taken name or a row in use shows as a
 * constraint error, and a missing row as zero changed rows. Both are read from the connection
 * right after the statement, before another one can replace them.
 */
#include "persist/GearEdits.h"

#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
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

// The table names come from the closed list of catalogues, never from text.
std::string insertSql (Catalog catalog)
{
    // A table name cannot be bound as a parameter, so it is joined into the text; the name the
    // user typed is bound.
    return "INSERT INTO " + std::string (catalogTable (catalog)) + " (name, factory) VALUES (:name, 0)";
}

std::string renameSql (Catalog catalog)
{
    return "UPDATE " + std::string (catalogTable (catalog)) + " SET name = :name WHERE id = :id";
}

std::string removeSql (Catalog catalog)
{
    return "DELETE FROM " + std::string (catalogTable (catalog)) + " WHERE id = :id";
}

[[noreturn]] void refuseGone (Catalog catalog)
{
    detail::refuse (FailureKind::gone, std::string (gearSubject (catalog)) + " is not in the list");
}
}

std::string_view gearSubject (Catalog catalog) noexcept
{
    switch (catalog)
    {
        case Catalog::micModel: return "the microphone";
        case Catalog::speakerModel: return "the speaker";
        case Catalog::cabModel: return "the cabinet";
        case Catalog::ampModel: return "the amp";
    }
    // Reached only by a value outside the enumerators above.
    return "the entry";
}

std::int64_t addGear (Library& library, Catalog catalog, std::string_view name)
{
    // Declared before the statement, so the text bound as a view outlives it.
    const auto trimmed = detail::trimmedOrRefuse (name, "the name");
    Statement insert (library.db, insertSql (catalog));
    insert.bind (":name", std::string_view (trimmed));
    detail::stepUnique (FailureKind::nameTaken, "the name is taken", insert);
    return detail::lastInsertedId (library);
}

void renameGear (Library& library, Catalog catalog, std::int64_t id, std::string_view name)
{
    const auto trimmed = detail::trimmedOrRefuse (name, "the name");
    Statement update (library.db, renameSql (catalog));
    update.bind (":name", std::string_view (trimmed));
    update.bind (":id", id);
    detail::stepUnique (FailureKind::nameTaken, "the name is taken", update);
    // SQLite counts a matched row as changed even when the new name equals the old one, so zero
    // means that no row has this id.
    if (detail::changedRows (library) == 0)
        refuseGone (catalog);
}

void removeGear (Library& library, Catalog catalog, std::int64_t id)
{
    Statement remove (library.db, removeSql (catalog));
    remove.bind (":id", id);
    try
    {
        remove.stepDone();
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        // Any constraint: a rig still names the row, or another rule of the schema keeps it.
        if (korvell::sql::sqlite::resultcode::primary (e.code()) != korvell::sql::sqlite::resultcode::constraint)
            throw;
        // The refusal keeps the full code. SQLite's extended codes, such as 787 for a foreign key,
        // share the primary code 19 that was tested above.
        detail::Refusal r;
        r.kind = FailureKind::inUse;
        r.message = std::string (gearSubject (catalog)) + " is used by a take or a rig";
        r.detail = e.what();
        r.sqliteCode = e.code();
        throw r;
    }
    // Deleting an id that does not exist is no error to SQLite; only the count shows it.
    if (detail::changedRows (library) == 0)
        refuseGone (catalog);
}
}
