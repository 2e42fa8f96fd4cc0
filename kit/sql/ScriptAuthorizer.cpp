#include "kit/sql/ScriptAuthorizer.h"

#include <sqlite3.h>

#include <array>
#include <string_view>

namespace korvell::sql::sqlite::detail
{

namespace
{
bool same (const char* text, const char* word) noexcept
{
    return text != nullptr && sqlite3_stricmp (text, word) == 0;
}

// Read-only pragmas a schema script may use to look at what it builds.
constexpr std::array<const char*, 10> kAllowedPragmas {
    "quick_check", "integrity_check", "foreign_key_check", "foreign_key_list", "table_info",
    "table_xinfo", "table_list", "index_list", "index_info", "index_xinfo",
};

constexpr const char* kRecords = "schema_migrations";
} // namespace

int ScriptAuthorizer::decide (void*, int action, const char* text1, const char* text2, const char*, const char*)
{
    static_assert (allow == SQLITE_OK && deny == SQLITE_DENY);
    switch (action)
    {
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_ALTER_TABLE:
            // For these actions SQLite passes the table in the second text; the first holds the
            // trigger or database name.
            return same (text2, kRecords) ? deny : allow;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
            return same (text1, kRecords) ? deny : allow;
        case SQLITE_PRAGMA:
            for (const char* pragma : kAllowedPragmas)
                if (same (text1, pragma))
                    return allow;
            return deny;
        case SQLITE_TRANSACTION:
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return deny;
        default:
            return allow;
    }
}

} // namespace korvell::sql::sqlite::detail
