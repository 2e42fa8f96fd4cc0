#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// Message pieces shared by the kit's sources.
namespace korvell::sql::sqlite::detail
{

// x between two double-quote characters.
std::string inQuotes (std::string_view text);

// The connection's current error message, or the standard text of code when there is no connection.
std::string sqliteText (::sqlite3* connection, int code);

} // namespace korvell::sql::sqlite::detail
