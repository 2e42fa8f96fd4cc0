#pragma once

#include "persist/NewTake.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <optional>
#include <string>
#include <string_view>

// Operations on a whole take of the Mix page: delete, rename, clone. Each runs through the guard
// with its action text.
namespace vesk::library
{
class Library;

inline constexpr std::string_view kDeleteTakeAction = "The take was not deleted";
inline constexpr std::string_view kRenameTakeAction = "The take was not renamed";
inline constexpr std::string_view kCloneTakeAction = "The take was not cloned";

// Deletes the take with its sweep, channels, audio and mixes (the author's locked mixes too), and
// its rig when nothing else uses it. Its number stays used. One transaction.
Result<void> deleteTake (Library& library, Id<TakeTag> take);

// Names the take; a blank text leaves it unnamed. One statement.
Result<void> renameTake (Library& library, Id<TakeTag> take, std::string_view name);

// Copies the take as a new take of its session with the next number: its sweep, channels,
// measurements, audio and every mix with its strips and master. The copies of the author's
// locked mixes are the user's own and editable. One transaction.
Result<NewTake> cloneTake (Library& library, Id<TakeTag> source, std::string_view name);
}

namespace vesk::library::detail
{
// A typed take name as stored: none for an empty text or blanks and tabs only, else the text
// trimmed of blanks and tabs at both ends.
std::optional<std::string> takeNameOrNull (std::string_view typed);
}
