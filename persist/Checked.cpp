#include "persist/Checked.h"

#include "app/migrations/Migrations.h"
#include "kit/sql/Db.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "persist/ConnectionState.h"
#include "persist/FileFailures.h"
#include "persist/ForeignFile.h"
#include "persist/HeldHere.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
constexpr std::string_view kAction = "The library was not opened";
constexpr std::string_view kNotALibrary = "the file is not a Halcyra library";
constexpr std::string_view kOtherSettings = "the file was made with other storage settings";

// SQLITE_READONLY_ROLLBACK: the read-only connection met a hot journal.
constexpr int kReadOnlyRollback = 776;
// SQLITE_CORRUPT, given to a migration record that cannot be a real one.
constexpr int kCorrupt = 11;
// How long the check waits for another connection's lock: short, since it only reads.
constexpr int kCheckBusyTimeoutMs = 1000;
// A SHA-256 digest.
constexpr std::size_t kDigestBytes = 32;

constexpr const char* kCountObjects = "SELECT count(*) AS n FROM main.sqlite_schema";
constexpr const char* kCountMigrationTable =
    "SELECT count(*) AS n FROM main.sqlite_schema WHERE type = 'table' AND name = 'schema_migrations'";
constexpr const char* kReadMigrations = "SELECT version, name, sha256 FROM main.schema_migrations";

// A failed SQLite call inside the check; it never leaves it.
struct Failed
{
    int code = 0;
    std::string message;
};

std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8) | p[3];
}

Failure unreadable (const std::string& path, int code, const std::string& message)
{
    FailureKind kind = FailureKind::io;
    switch (code & 0xff)
    {
        case 5: case 6:   kind = FailureKind::busy; break;    // SQLITE_BUSY, SQLITE_LOCKED
        case 11: case 26: kind = FailureKind::damaged; break; // SQLITE_CORRUPT, SQLITE_NOTADB
        default: break;
    }
    Failure f = failureOf (kind, kAction, "the file could not be read as a library", path + ": " + message);
    f.sqliteCode = code;
    return f;
}

Failure cannotTellApart (const std::string& path)
{
    Failure f = failureOf (FailureKind::io, kAction, "the volume cannot tell its files apart", path);
    f.placeCode = PlaceProblem::cannotTellFilesApart;
    return f;
}

Failure movedWhileChecked (const std::string& path)
{
    return failureOf (FailureKind::gone, kAction, "it was moved or replaced while it was checked", path);
}

std::size_t readHeader (int descriptor, unsigned char* into)
{
    std::size_t got = 0;
    while (got < detail::kHeaderBytes)
    {
        const auto n = ::read (descriptor, into + got, detail::kHeaderBytes - got);
        if (n > 0)
            got += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return got;
}

// Runs one statement to its end, handing every row to the visitor; any failure becomes Failed.
void eachRow (korvell::sql::sqlite::Db& db, const char* sql, const std::function<void (korvell::sql::sqlite::Statement&)>& row)
{
    try
    {
        korvell::sql::sqlite::Statement statement (db, sql);
        while (statement.step())
            row (statement);
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        throw Failed { static_cast<int> (e.code()), e.what() };
    }
}

std::int64_t count (korvell::sql::sqlite::Db& db, const char* sql)
{
    std::int64_t n = 0;
    eachRow (db, sql, [&] (korvell::sql::sqlite::Statement& s) { n = s.getInt64 ("n"); });
    return n;
}

std::vector<korvell::sql::MigrationRecord> readRecords (korvell::sql::sqlite::Db& db)
{
    std::vector<korvell::sql::MigrationRecord> records;
    eachRow (db, kReadMigrations, [&] (korvell::sql::sqlite::Statement& s) {
        if (s.isNull ("version") || s.isNull ("name") || s.isNull ("sha256"))
            throw Failed { kCorrupt, "a damaged migration record" };
        const auto digest = s.getBlob ("sha256");
        if (digest.size() != kDigestBytes)
            throw Failed { kCorrupt, "a damaged migration record" };

        korvell::sql::MigrationRecord record;
        record.version = static_cast<std::int32_t> (s.getInt64 ("version"));
        record.name = s.getText ("name");
        std::memcpy (record.sha256.data(), digest.data(), kDigestBytes);
        records.push_back (std::move (record));
    });
    return records;
}

Result<Checked> checkOpen (const std::string& path)
{
    std::error_code error;
    const auto canonicalPath = std::filesystem::canonical (path, error);
    if (error)
        return errnoFailure (kAction, error, path);
    const std::string canonical = canonicalPath.string();

    const auto status = std::filesystem::status (canonicalPath, error);
    if (error)
        return errnoFailure (kAction, error, canonical);
    if (status.type() != std::filesystem::file_type::regular)
        return mismatchFailure (kAction, kNotALibrary, "not a regular file", Mismatch::notALibrary);

    const auto id = fileIdentity (canonical);
    if (! id)
        return failureOf (FailureKind::io, kAction, "the file could not be read", canonical);
    if (HeldHere::contains (*id))
        return failureOf (FailureKind::inUse, kAction, "it is the library in use", canonical);

    Checked checked;
    checked.path = canonical;
    checked.id = *id;

    int openError = 0;
    checked.handle = openFileHandle (canonical, openError, readOnlyFlags(), 0);
    if (! checked.handle.isOpen())
    {
        if (openError == 0)
            return mismatchFailure (kAction, kNotALibrary, "not a regular file", Mismatch::notALibrary);
        return errnoFailure (kAction, openError, canonical);
    }

    unsigned char header[detail::kHeaderBytes] {};
    const auto got = readHeader (checked.handle.descriptor(), header);
    if (auto refused = detail::headerFailure (kAction, header, got))
        return std::move (*refused);

    const auto held = checked.handle.identity();
    if (! id->trusted || ! held || ! held->trusted)
        return cannotTellApart (canonical);
    if (! sameIdentity (*id, *held) || ! sameFile (checked.handle, canonical))
        return movedWhileChecked (canonical);

    checked.lock = LockFile (*held, canonical);
    if (checked.lock.state() != LockState::taken)
        return withAction (kAction, lockFailure (checked.lock, canonical));

    std::optional<korvell::sql::sqlite::Db> db;
    try
    {
        db.emplace (openForeignFile (canonical, korvell::sql::sqlite::OpenMode::readOnly));
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        if (e.kind() == korvell::sql::sqlite::StoreError::Kind::noStore)
            return movedWhileChecked (canonical);
        return unreadable (canonical, static_cast<int> (e.code()), e.what());
    }

    switch (connectionState (*db, checked.handle.descriptor()))
    {
        case ConnectionState::cannotTell: return cannotTellApart (canonical);
        case ConnectionState::moved:      return movedWhileChecked (canonical);
        case ConnectionState::same:       break;
    }

    db->setBusyTimeout (kCheckBusyTimeoutMs);

    try
    {
        const auto objects = count (*db, kCountObjects);
        const bool hasRecords = count (*db, kCountMigrationTable) > 0;
        if (objects > 0 && ! hasRecords)
            return mismatchFailure (kAction, kNotALibrary, "tables but no schema_migrations", Mismatch::notALibrary);

        const auto records = hasRecords ? readRecords (*db) : std::vector<korvell::sql::MigrationRecord> {};
        korvell::sql::compareMigrations (vesk::migrations::migrations(), records);
    }
    catch (const Failed& failed)
    {
        if (failed.code == kReadOnlyRollback)
        {
            checked.hotJournal = true;
            return checked;
        }
        return unreadable (canonical, failed.code, failed.message);
    }

    return checked;
}
}

Result<Checked> check (const std::string& path)
{
    try
    {
        return checkOpen (path);
    }
    catch (...)
    {
        return library::detail::failureFromException (kAction);
    }
}
}

namespace vesk::library::transfer::detail
{
std::optional<Failure> headerFailure (std::string_view action, const unsigned char* header, std::size_t length)
{
    static constexpr char kMagic[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    if (length < kHeaderBytes || std::memcmp (header, kMagic, sizeof (kMagic)) != 0)
        return mismatchFailure (action, kNotALibrary, "empty, or not an SQLite database", Mismatch::notALibrary);

    if (bigEndian32 (header + 68) != korvell::sql::sqlite::kLibraryProfile.applicationId)
        return mismatchFailure (action, kNotALibrary, "another application_id", Mismatch::notALibrary);

    const auto pageSize = (std::uint32_t { header[16] } << 8) | header[17];
    const auto largestRootPage = bigEndian32 (header + 52); // 0 when auto-vacuum is off
    const auto incremental = bigEndian32 (header + 64);     // 0 for full auto-vacuum
    if (pageSize != static_cast<std::uint32_t> (korvell::sql::sqlite::kLibraryProfile.pageSize) || largestRootPage == 0 || incremental == 0)
        return mismatchFailure (action, kOtherSettings, "page size or auto-vacuum", Mismatch::storageSettings);

    // Write and read format versions: 1 for a rollback journal, 2 for WAL.
    if (header[18] != 1 || header[19] != 1)
        return mismatchFailure (action, kOtherSettings, "a WAL database (header bytes 18-19)", Mismatch::storageSettings);
    return std::nullopt;
}
}
