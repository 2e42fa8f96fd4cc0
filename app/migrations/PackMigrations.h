#pragma once

#include "kit/sql/Migration.h"

#include <span>

namespace vesk::packmigrations
{

// The pack file's schema chain, from "0001_pack.sql" on; it moves apart from the library's.
// Built on the first call and kept until the program exits; any thread may read it. A failed build
// throws and the next call tries again.
std::span<const korvell::sql::Migration> migrations();

} // namespace vesk::packmigrations
