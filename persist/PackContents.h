#pragma once

#include "model/PackModel.h"

#include "kit/blend/BlendParams.h"
#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"

#include <cstdint>
#include <string_view>

namespace vesk::pack::detail
{
// The whole verified copy as a model, in one read transaction that never stays open. Codes and
// names are read as text, never as row ids. Throws Refused or the store kit's errors.
PackModel readContents (korvell::sql::sqlite::Db& copy);

// A 64-bit column that must fit 32 bits; outside them refuses naming the column.
std::int32_t readInt32 (const korvell::sql::sqlite::Statement& row, std::string_view column);

// The prefix's "_on", "_hz" and "_slope_db" columns.
korvell::blend::FilterParams readFilter (const korvell::sql::sqlite::Statement& row, std::string_view prefix);
}
