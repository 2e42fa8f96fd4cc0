/*
 * Opens SQLite files as stores and holds each connection to a StoreProfile. openStore calls
 * openConfigured, which opens the file through openFile, compares or writes the header, applies
 * the connection settings and ends with checkProfile reading them back. The order matters: page
 * size and auto-vacuum must be set before a new file gets its first page. A difference throws
 * ProfileMismatch, which openStore turns into MigrationError only for the application id.
 */
#include "kit/sql/OpenStore.h"

#include "kit/sql/MigrationError.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/SafeVfs.h"
#include "kit/sql/SqliteText.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "kit/sql/Transaction.h"

#include <sqlite3.h>

#include <system_error>

namespace korvell::sql::sqlite
{

using detail::inQuotes;
using detail::sqliteText;

namespace
{
int openFlags (OpenMode mode) noexcept
{
    // Serialized connections with extended result codes, so every code the callers see is extended.
    constexpr int always = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    switch (mode)
    {
        case OpenMode::create: return always | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        case OpenMode::readWrite: return always | SQLITE_OPEN_READWRITE;
        case OpenMode::readOnly: return always | SQLITE_OPEN_READONLY;
    }
    // Reached only by a value outside the enum, which gets the least access.
    return always | SQLITE_OPEN_READONLY;
}

// Does not follow links, so a dangling symbolic link counts as something there. A failed lookup,
// such as one denied by permissions, gives another type and returns false.
bool nothingAt (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status (path, error).type() == std::filesystem::file_type::not_found;
}

std::string emptyStoreMessage (std::string_view pathText)
{
    return std::string (pathText) + " is empty: there is no store in it";
}

// Values are compared as text, so both sides must be formatted alike; onOff gives the 1 and 0 that
// SQLite returns for switches.
void expect (std::string_view pathText, std::int32_t setting, const std::string& wanted, const std::string& found)
{
    if (wanted != found)
        throw ProfileMismatch (pathText, setting, wanted, found);
}

std::string onOff (bool on) { return on ? "1" : "0"; }

template <typename Read>
auto pragmaRead (Db& db, std::string_view pragma, std::string_view column, Read read)
{
    Statement statement (db, "PRAGMA " + std::string (pragma));
    if (! statement.step())
        throw StoreError (StoreError::Kind::step, 0, "PRAGMA " + std::string (pragma) + " returned no row");
    return read (statement, column);
}

// The SQLite error code for a read-only connection whose file has a hot journal to roll back.
constexpr int kReadOnlyRollback = SQLITE_READONLY_ROLLBACK;
// An extended code keeps the primary code in its low byte: SQLITE_READONLY is 8, and 8 + 3 * 256 =
// 776.
static_assert (kReadOnlyRollback == 776);

// The settings a file's header holds, in the order they are checked.
void checkHeader (Db& db, const StoreProfile& profile, std::string_view pathText)
{
    // The id goes first, so a foreign file is reported as foreign even when its page size differs
    // too.
    expect (pathText, ProfileMismatch::applicationId, std::to_string (profile.applicationId),
            std::to_string (std::uint32_t (pragmaInt (db, "application_id", "application_id"))));
    expect (pathText, ProfileMismatch::pageSize, std::to_string (profile.pageSize),
            std::to_string (pragmaInt (db, "page_size", "page_size")));
    expect (pathText, ProfileMismatch::autoVacuum, std::to_string (profile.autoVacuum),
            std::to_string (pragmaInt (db, "auto_vacuum", "auto_vacuum")));
}
} // namespace

std::int64_t pragmaInt (Db& db, std::string_view pragma, std::string_view column)
{
    return pragmaRead (db, pragma, column, [] (Statement& s, std::string_view c) { return s.getInt64 (c); });
}

std::string pragmaText (Db& db, std::string_view pragma, std::string_view column)
{
    return pragmaRead (db, pragma, column, [] (Statement& s, std::string_view c) { return s.getText (c); });
}

// Gives an empty string when there is no handle or the database has no file, as in memory.
std::string mainFileName (Db& db)
{
    const char* name = db.handle() != nullptr ? sqlite3_db_filename (db.handle(), "main") : nullptr;
    return name != nullptr ? std::string (name) : std::string();
}

// Asks through the file SQLite already has open. -1 means there is no file behind the connection,
// which callers must keep apart from a size of 0.
std::int64_t fileSize (Db& db, std::string_view pathText)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control (db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || file == nullptr || file->pMethods == nullptr)
        return -1;
    sqlite3_int64 size = 0;
    const int rc = file->pMethods->xFileSize (file, &size);
    if (rc != SQLITE_OK)
        throw StoreError (StoreError::Kind::open, rc, "cannot read the size of " + std::string (pathText) + ": " + sqlite3_errstr (rc));
    return size;
}

Db openFile (const std::filesystem::path& path, OpenMode mode)
{
    const std::string pathText = path.string();
    // Both names make SQLite create a fresh database, which only create may do.
    if (mode != OpenMode::create && (pathText.empty() || pathText == ":memory:"))
        throw StoreError (StoreError::Kind::noStore, 0,
                          "no database at " + inQuotes (pathText) + ": SQLite makes a new one for this name, it never opens one");

    ::sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2 (pathText.c_str(), &connection, openFlags (mode), safeVfsName());
    // sqlite3_open_v2 usually hands back a connection even when it fails, so it goes to Db before
    // rc is tested. The error text is then read from that connection.
    Db db (connection);
    if (rc != SQLITE_OK)
    {
        const auto why = sqliteText (connection, rc);
        // Codes are extended, so the mask recovers the primary one: 526 & 0xff is 14,
        // SQLITE_CANTOPEN. Only when nothing is at the path does the failure count as a missing
        // store.
        if (mode != OpenMode::create && (rc & 0xff) == SQLITE_CANTOPEN && nothingAt (path))
            throw StoreError (StoreError::Kind::noStore, rc, "no database at " + pathText + ": " + why);
        throw StoreError (StoreError::Kind::open, rc, "cannot open " + pathText + ": " + why);
    }
    return db;
}

Db openConfigured (const std::filesystem::path& path, const StoreProfile& profile, ForeignKeys foreignKeys, OpenMode mode)
{
    StoreProfile::validate (profile);
    Db db = openFile (path, mode);
    const std::string pathText = path.string();

    // SQLite may fall back to read-only when the file does not permit writing, and still report
    // success.
    if (mode != OpenMode::readOnly && sqlite3_db_readonly (db.handle(), "main") == 1)
        throw StoreError (StoreError::Kind::open, 0, pathText + " can only be opened read-only: a store must be writable");
    // SQLite opens a zero-byte file as an empty database without complaint, so the size is asked
    // for here.
    if (mode != OpenMode::create && fileSize (db, pathText) == 0)
        throw StoreError (StoreError::Kind::noStore, 0, emptyStoreMessage (pathText));

    // Set ahead of the reads below, so that they wait for another connection's lock instead of
    // failing at once.
    db.setBusyTimeout (profile.busyTimeoutMs);
    db.setDefensive (true, pathText);
    db.exec ("PRAGMA trusted_schema = OFF");

    std::int64_t pages = 0;
    try
    {
        // This needs the file's contents, so a read-only connection meets a hot journal here:
        // rolling it back would take a write.
        pages = pragmaInt (db, "page_count", "page_count");
    }
    catch (const StoreError& error)
    {
        if (error.code() != kReadOnlyRollback)
            throw;
        throw StoreError (StoreError::Kind::open, kReadOnlyRollback,
                          pathText + " was left in the middle of a transaction and needs recovery by a read-write open (" + error.what() + ")");
    }

    if (pages > 0)
    {
        // An existing store's header is compared, never rewritten.
        checkHeader (db, profile, pathText);
    }
    else if (mode != OpenMode::create)
    {
        // Also covers a connection for which fileSize gave -1 and so passed the test above.
        throw StoreError (StoreError::Kind::noStore, 0, emptyStoreMessage (pathText));
    }
    else
    {
        // Comes before journal_mode, since the page size can no longer change once a database is
        // in WAL mode.
        writeNewHeader (db, profile);
    }

    if (mode != OpenMode::readOnly)
        db.exec ("PRAGMA journal_mode = " + std::string (journalModeWord (profile.journalMode)));
    // This setting and the two below belong to the connection, not the file, so every open must
    // apply them again.
    db.exec ("PRAGMA synchronous = " + std::to_string (profile.synchronous));
    db.exec (profile.fullfsync ? "PRAGMA fullfsync = ON" : "PRAGMA fullfsync = OFF");
    db.exec (foreignKeys == ForeignKeys::on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");

    checkProfile (db, profile, foreignKeys, mode == OpenMode::readOnly ? ReadOnly::yes : ReadOnly::no, pathText);
    return db;
}

Db openStore (const std::filesystem::path& path, const StoreProfile& profile, OpenMode mode, CheckOnly checkOnly)
{
    try
    {
        // A connection for checking gets foreign keys at once. Otherwise they start off, and
        // migrate turns them on at its end.
        return openConfigured (path, profile, checkOnly == CheckOnly::yes ? ForeignKeys::on : ForeignKeys::off, mode);
    }
    catch (const ProfileMismatch& mismatch)
    {
        // Other mismatches keep their type, so the caller can still see which setting differs.
        if (mismatch.setting() != ProfileMismatch::applicationId)
            throw;
        throw MigrationError (MigrationError::Kind::notOurStore, 0,
                              std::string (mismatch.what()) + ": the file belongs to another program");
    }
}

void writeNewHeader (Db& db, const StoreProfile& profile)
{
    // A deferred BEGIN: an immediate one would fix the page size before it is set.
    db.exec ("BEGIN");
    Transaction transaction (db, TransactionMode::begun);
    // Page size and auto-vacuum only prepare a database that is still empty. Writing the
    // application id creates its first page, so it comes last.
    db.exec ("PRAGMA page_size = " + std::to_string (profile.pageSize));
    db.exec ("PRAGMA auto_vacuum = " + std::to_string (profile.autoVacuum));
    // The header field is signed, so an id of 0x80000000 is written as -2147483648; checkHeader
    // casts it back.
    db.exec ("PRAGMA application_id = " + std::to_string (std::int32_t (profile.applicationId)));
    transaction.commit();
}

void checkForeignKeys (Db& db, ForeignKeys foreignKeys, std::string_view pathText)
{
    expect (pathText, ProfileMismatch::foreignKeys, onOff (foreignKeys == ForeignKeys::on),
            std::to_string (pragmaInt (db, "foreign_keys", "foreign_keys")));
}

// Throws at the first difference and changes nothing. migrate calls it before, during and after
// its batch, each time with the foreign key state expected at that point.
void checkProfile (Db& db, const StoreProfile& profile, ForeignKeys foreignKeys, ReadOnly readOnly, std::string_view pathText)
{
    checkHeader (db, profile, pathText);

    const std::string wantedJournal (journalModeWord (profile.journalMode));
    const std::string foundJournal = pragmaText (db, "journal_mode", "journal_mode");
    // A read-only connection cannot set its journal mode; only WAL against rollback must agree.
    const bool journalAgrees = readOnly == ReadOnly::yes
                                 ? (foundJournal == "wal") == (profile.journalMode == JournalMode::walJournal)
                                 : foundJournal == wantedJournal;
    // On a read-only connection "delete" passes for every profile that is not WAL and fails for
    // one that is. On a writable one the words must match exactly.
    if (! journalAgrees)
        throw ProfileMismatch (pathText, ProfileMismatch::journalMode, wantedJournal, foundJournal);

    expect (pathText, ProfileMismatch::synchronous, std::to_string (profile.synchronous),
            std::to_string (pragmaInt (db, "synchronous", "synchronous")));
    expect (pathText, ProfileMismatch::fullfsync, onOff (profile.fullfsync),
            std::to_string (pragmaInt (db, "fullfsync", "fullfsync")));
    checkForeignKeys (db, foreignKeys, pathText);
    expect (pathText, ProfileMismatch::busyTimeout, std::to_string (profile.busyTimeoutMs),
            std::to_string (pragmaInt (db, "busy_timeout", "timeout")));
    expect (pathText, ProfileMismatch::trustedSchema, "0", std::to_string (pragmaInt (db, "trusted_schema", "trusted_schema")));

    expect (pathText, ProfileMismatch::defensive, "1", onOff (db.defensive()));
}

} // namespace korvell::sql::sqlite
