#pragma once

#include <string>

namespace korvell::sql
{
// The version of the SQLite library linked into this program ("3.52.0"), read from the library
// itself so it cannot disagree with what runs. Any thread.
std::string sqliteVersion();
}
