#pragma once

#include "persist/Records.h"

// Writing and comparing rig rows. Both run inside a library operation on the owner thread.
namespace korvell::sql::sqlite
{
class Statement;
}

namespace vesk::library
{
class Library;

// Binds the eleven rig parameters (":instrument_id" ... ":has_tweeter") of a statement. An unknown
// code, a speaker size that is not finite or not one of the library's sizes is refused (invalid).
void bindRig (Library& library, korvell::sql::sqlite::Statement& statement, const Rig& rig);

// A new rig row of the session, bound by bindRig. Opens no transaction of its own.
Id<RigTag> insertRig (Library& library, Id<SessionTag> session, const Rig& rig);

// Field by field: codes and ids exactly, the speaker size exactly as a double (a NaN never agrees),
// an unstated field agreeing only with an unstated one.
bool sameRig (const Rig& a, const Rig& b);
}
