/*
 * Reads a database's schema into a list of objects and finds where two such lists first part. The
 * comparison sorts copies of both lists by type and name, then walks them side by side, so it does
 * not depend on the order its callers pass. It stops at the first difference and puts it in words.
 */
#include "kit/sql/Schema.h"

#include "kit/sql/SqliteText.h"
#include "kit/sql/Statement.h"

#include <algorithm>

namespace korvell::sql
{

namespace
{
constexpr std::string_view kSelectSchema =
    R"SQL(SELECT type, name, tbl_name, sql FROM main.sqlite_schema ORDER BY type, name LIMIT :limit)SQL";

std::string named (const SchemaObject& object)
{
    return object.type + " " + sqlite::detail::inQuotes (object.name) + " on " + object.table;
}

// The sort and the walk must share this order, or the walk would report objects as absent that
// merely come later.
bool before (const SchemaObject& a, const SchemaObject& b)
{
    return a.type != b.type ? a.type < b.type : a.name < b.name;
}
} // namespace

std::vector<SchemaObject> readSchema (sqlite::Db& db, std::int64_t limit)
{
    std::vector<SchemaObject> objects;
    sqlite::Statement select (db, kSelectSchema);
    // SQLite takes a negative LIMIT as no limit.
    select.bind (":limit", limit);
    while (select.step())
    {
        SchemaObject object { select.getText ("type"), select.getText ("name"), select.getText ("tbl_name"), std::nullopt };
        if (! select.isNull ("sql"))
            object.sql = select.getText ("sql");
        objects.push_back (std::move (object));
    }
    return objects;
}

std::optional<std::string> firstSchemaDifference (std::span<const SchemaObject> wantedObjects, std::span<const SchemaObject> foundObjects)
{
    std::vector<SchemaObject> wanted (wantedObjects.begin(), wantedObjects.end());
    std::vector<SchemaObject> found (foundObjects.begin(), foundObjects.end());
    std::sort (wanted.begin(), wanted.end(), before);
    std::sort (found.begin(), found.end(), before);

    std::size_t w = 0, f = 0;
    while (w < wanted.size() && f < found.size())
    {
        // Wanted "index a, table t" against found "table t" stops here: index a sorts before table
        // t, so found cannot hold it further on.
        if (before (wanted[w], found[f]))
            return "no " + named (wanted[w]);
        if (before (found[f], wanted[w]))
            return "an extra " + named (found[f]);
        // Type and name match here; the table and the SQL text decide.
        if (wanted[w] != found[f])
            return "other SQL for " + named (found[f]);
        ++w;
        ++f;
    }
    if (w < wanted.size())
        return "no " + named (wanted[w]);
    if (f < found.size())
        return "an extra " + named (found[f]);
    return std::nullopt;
}

} // namespace korvell::sql
