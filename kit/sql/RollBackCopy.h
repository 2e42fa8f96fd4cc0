#pragma once

#include <string>

namespace korvell::sql::sqlite
{

// SQLite's own rollback of a hot journal beside the file at the path, as the first read of a
// read-write connection does it ("PRAGMA page_count"), through a file layer that deletes nothing
// but that file's own journal: a super-journal the journal names stays. For a copy a test or a
// fuzz target compares a rolled-back view with. SQLite's result code; any thread, one at a time.
int rollBackCopy (const std::string& path);

} // namespace korvell::sql::sqlite
