/*
 * Builds the quoted names and SQLite error texts used in messages, as copies that outlive the next
 * SQLite call on the connection.
 */
#include "kit/sql/SqliteText.h"

#include <sqlite3.h>

namespace korvell::sql::sqlite::detail
{

std::string inQuotes (std::string_view text)
{
    std::string out;
    out.reserve (text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

std::string sqliteText (::sqlite3* connection, int code)
{
    if (connection != nullptr)
        return sqlite3_errmsg (connection);
    return sqlite3_errstr (code);
}

} // namespace korvell::sql::sqlite::detail
