#pragma once

namespace korvell::sql::sqlite
{

// The name of SQLite's "unix" file layer with one change: the database file, its rollback journal,
// its WAL and a super-journal are opened without blocking, and refused (SQLITE_CANTOPEN) when the
// name holds anything but a regular file (a link there SQLite's own layer already refuses). SQLite opens
// "<file>-journal" again at every read transaction to test it for a hot journal; a FIFO put there
// would block that open for ever. Registered on the first call; any thread.
const char* safeVfsName();

} // namespace korvell::sql::sqlite
