#pragma once

#include <string_view>

namespace vesk::fuzzing
{
// Between a library file's bytes and its journal's in one input of the library target.
inline constexpr std::string_view kJournalSeparator = "\n--halcyra-fuzz-journal--\n";
}
