#pragma once

#include "kit/sql/Migration.h"

#include <span>

namespace vesk::migrations
{

// The library's schema chain, from "0001_library.sql" on. Built on the first call and kept until
// the program exits; any thread may read it. A failed build throws and the next call tries again.
std::span<const korvell::sql::Migration> migrations();

} // namespace vesk::migrations
