/*
 * Copies the linked SQLite library's version text into a std::string.
 */
#include "kit/sql/SqliteVersion.h"

#include <sqlite3.h>

namespace korvell::sql
{
std::string sqliteVersion()
{
    return ::sqlite3_libversion();
}
}
