#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/StoreProfile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvell::sql::sqlite
{

enum class OpenMode : std::int32_t
{
    create = 0,    // opens or creates; an empty or new file becomes a store
    readWrite = 1, // the store must exist
    readOnly = 2,  // the store must exist; nothing is written
};

enum class ForeignKeys { off, on };
enum class CheckOnly { no, yes };
enum class ReadOnly { no, yes };

// Opens the file only, in serialized mode with extended result codes. Never lets SQLite invent a
// database outside create: a missing path, an empty path and ":memory:" throw kind noStore.
Db openFile (const std::filesystem::path& path, OpenMode mode);

// Opens the file and makes the connection satisfy the profile: busy timeout, defensive mode,
// trusted_schema off, the header settings of a new store, journal, synchronous, fullfsync and
// foreign keys as asked; then reads every setting back (ProfileMismatch on a difference).
Db openConfigured (const std::filesystem::path& path, const StoreProfile& profile, ForeignKeys foreignKeys, OpenMode mode);

// The entry every caller uses: openConfigured with foreign keys on exactly when checking only, and
// an application id that differs reported as MigrationError notOurStore. The caller then runs
// checkCurrent (checking only) or migrate with its chain.
Db openStore (const std::filesystem::path& path, const StoreProfile& profile, OpenMode mode, CheckOnly checkOnly = CheckOnly::no);

// Gives a store without pages its header settings in one transaction: page size, auto-vacuum, then
// the application id. Setting auto-vacuum alone would already write the first page, and a write
// cut short there would leave a page without the application id, which no later open accepts.
void writeNewHeader (Db& db, const StoreProfile& profile);

// Reads every setting back and throws ProfileMismatch at the first that differs.
void checkProfile (Db& db, const StoreProfile& profile, ForeignKeys foreignKeys, ReadOnly readOnly, std::string_view pathText);
// Reads foreign_keys back.
void checkForeignKeys (Db& db, ForeignKeys foreignKeys, std::string_view pathText);

// "PRAGMA " + pragma, stepped once; the column is named like the pragma, except busy_timeout's
// "timeout". A pragma that returns no row throws kind step.
std::int64_t pragmaInt (Db& db, std::string_view pragma, std::string_view column);
std::string pragmaText (Db& db, std::string_view pragma, std::string_view column);

// The main database file's size in bytes, asked of the open file itself; -1 when there is none.
std::int64_t fileSize (Db& db, std::string_view pathText);

// The main database's file name as SQLite reports it; empty when it has none.
std::string mainFileName (Db& db);

} // namespace korvell::sql::sqlite
