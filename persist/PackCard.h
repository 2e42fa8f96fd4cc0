#pragma once

#include "persist/Id.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <string_view>

// The author's side of a pack kept with its session: the card that makes later builds re-issues
// of one pack, and the author's name. Message thread.
namespace korvell::sql::sqlite
{
class Db;
}

namespace vesk::library
{
class Library;

inline constexpr std::string_view kKeepCardAction = "The pack's card was not kept";
inline constexpr std::string_view kSaveAuthorAction = "The author was not saved";

// The card as given, with the uid it is stored under (made once, from the system's random device)
// and this build's revision (1 the first time, then one more per save). The uid and revision of
// the given card are ignored. A session opened from a pack is refused (rule).
Result<AuthorCard> savePackCard (Library& library, Id<SessionTag> session, const AuthorCard& card);
}
