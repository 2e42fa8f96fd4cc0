#pragma once

namespace korvell::sql::sqlite
{

// Called after each write SQLite's "unix" file layer makes into any file (write, pwrite,
// pwrite64), on the writing thread, with the descriptor and what the call returned.
using WriteHook = void (*) (int descriptor, long written);

// Puts the hook after every write of SQLite's "unix" file layer in this process, for a child a
// test stops at a write it must be sure of; false when that layer lets none of its writes be
// replaced. Once a process; the hook stays.
bool hookWrites (WriteHook hook);

} // namespace korvell::sql::sqlite
