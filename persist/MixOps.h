#pragma once

#include "persist/Id.h"
#include "persist/Result.h"
#include "persist/TakeReads.h"

#include <string_view>

// Giving an own mix another name and deleting it. Each runs through the guard with its action
// text, on the library's owner thread; the schema refuses both for the author's locked mix.
namespace vesk::library
{
class Library;

inline constexpr std::string_view kRenameMixAction = "The mix was not renamed";
inline constexpr std::string_view kDeleteMixAction = "The mix was not deleted";

// The name trimmed of blanks and tabs; a blank name is refused (invalid), a name another mix of
// the same take holds (nameTaken), a mix that is not there (gone).
Result<void> renameMix (Library& library, Id<MixTag> mix, std::string_view name);

// The mix with its strips and master; a mix that is not there is refused (gone).
Result<void> deleteMix (Library& library, Id<MixTag> mix);
}
