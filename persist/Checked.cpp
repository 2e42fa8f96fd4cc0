#include "persist/Checked.h"

#include "app/migrations/Migrations.h"
#include "kit/sql/Db.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/PageRead.h"
#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "persist/CheckedPages.h"
#include "persist/ConnectionState.h"
#include "persist/FileFailures.h"
#include "persist/ForeignFile.h"
#include "persist/HeldHere.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
constexpr std::string_view kAction = "The library was not opened";
constexpr std::string_view kNotALibrary = "the file is not a Halcyra library";
constexpr std::string_view kOtherSettings = "the file was made with other storage settings";
constexpr std::string_view kDamaged = "the library file is damaged";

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
// The first problem is enough to refuse the file; the rest would only cost time. On a library of
// takes the two cost the same (the samples' tables have no index), so the start-up and every
// opening run the integrity check, which also finds an index that no longer matches its table.
constexpr const char* kQuickCheck = "PRAGMA main.quick_check(1)";
constexpr const char* kIntegrityCheck = "PRAGMA main.integrity_check(1)";
// The tables SQLite's check of single tables reads whole: all but the two that hold samples, with
// the schema (and through it the free-page list) and the AUTOINCREMENT counters every insert of a
// take, channel, audio row or session writes.
constexpr const char* kSmallTables = "SELECT name FROM main.sqlite_schema WHERE type = 'table' "
                                     "AND name NOT IN ('audio_data', 'di_sample_data') ORDER BY name";
constexpr const char* kSchemaTable = "sqlite_schema";
// Every b-tree of the file, and its root.
constexpr const char* kTrees = "SELECT name, rootpage FROM main.sqlite_schema WHERE rootpage > 0 ORDER BY rootpage";
// A row whose foreign key names nothing.
constexpr const char* kForeignKeyCheck = "PRAGMA main.foreign_key_check";
// The two tables that hold samples, as far as the file has them (a file still being made may not).
constexpr const char* kSampleTables = "SELECT name FROM main.sqlite_schema WHERE type = 'table' "
                                      "AND name IN ('audio_data', 'di_sample_data') ORDER BY name";
struct SampleTable
{
    const char* name;
    // The next row's id after the last one read; its bytes are read page by page (rowFault).
    const char* next;
};
constexpr std::array<SampleTable, 2> kSampleTableReads { {
    { "audio_data", "SELECT audio_id AS id FROM main.audio_data WHERE audio_id > :after ORDER BY audio_id LIMIT 1" },
    { "di_sample_data", "SELECT di_sample_id AS id FROM main.di_sample_data WHERE di_sample_id > :after ORDER BY di_sample_id LIMIT 1" },
} };
// A table's root page as the row's own read transaction sees it: a write may move it in between.
constexpr const char* kRootOf = "SELECT rootpage FROM main.sqlite_schema WHERE type = 'table' AND name = :name";
// How long a read of the samples waits before it asks again while a write holds the file.
constexpr auto kSampleReadRetry = std::chrono::milliseconds (20);
// What either check answers for a sound file.
constexpr std::string_view kSound = "ok";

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

Failure unreadable (std::string_view action, const std::string& path, int code, const std::string& message)
{
    // The safe file layer refuses a journal that turned into something else since it was looked at.
    if (auto journal = detail::journalFailure (action, path))
        return std::move (*journal);

    FailureKind kind = FailureKind::io;
    using namespace korvell::sql::sqlite::resultcode;
    switch (primary (code))
    {
        case busy: case locked:     kind = FailureKind::busy; break;
        case corrupt: case notadb:  kind = FailureKind::damaged; break;
        default: break;
    }
    Failure f = failureOf (kind, action, "the file could not be read as a library", path + ": " + message);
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

// Reads from the start of the file whatever the descriptor's position.
std::size_t readHeader (int descriptor, unsigned char* into)
{
    std::size_t got = 0;
    while (got < detail::kHeaderBytes)
    {
        const auto n = ::pread (descriptor, into + got, detail::kHeaderBytes - got, static_cast<off_t> (got));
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

// The first answer of SQLite's quick or integrity check ("ok" for a sound file).
std::string scanAnswer (korvell::sql::sqlite::Db& db, const char* pragma, std::string_view column)
{
    std::string answer = "no answer";
    bool first = true;
    eachRow (db, pragma, [&] (korvell::sql::sqlite::Statement& s) {
        if (std::exchange (first, false))
            answer = s.getText (column);
    });
    return answer;
}

std::optional<Failure> smallTablesDamaged (std::string_view action, korvell::sql::sqlite::Db& db, const std::string& path);
std::optional<std::string> danglingRow (korvell::sql::sqlite::Db& db);

std::optional<Failure> scanFailure (std::string_view action, korvell::sql::sqlite::Db& db, detail::Scan scan, const std::string& path)
{
    if (scan == detail::Scan::none)
        return std::nullopt;
    if (scan == detail::Scan::smallTables)
        return smallTablesDamaged (action, db, path);
    const bool quick = scan == detail::Scan::quick;
    const auto answer = scanAnswer (db, quick ? kQuickCheck : kIntegrityCheck, quick ? "quick_check" : "integrity_check");
    if (answer != kSound)
        return failureOf (FailureKind::damaged, action, kDamaged, path + ": " + (quick ? "quick_check: " : "integrity_check: ") + answer);
    // SQLite's check passes a file whose rows point at rows gone, as a journal from elsewhere leaves it.
    if (auto dangling = danglingRow (db))
        return failureOf (FailureKind::damaged, action, kDamaged, path + ": foreign_key_check: " + *dangling);
    return std::nullopt;
}

// Throws Failed when SQLite cannot read the tables.
// The sample tables the file holds, in the order of kSampleTableReads.
std::vector<const SampleTable*> sampleTables (korvell::sql::sqlite::Db& db)
{
    std::vector<const SampleTable*> found;
    eachRow (db, kSampleTables, [&] (korvell::sql::sqlite::Statement& s) {
        const auto name = s.getText ("name");
        for (const auto& table : kSampleTableReads)
            if (name == table.name)
                found.push_back (&table);
    });
    return found;
}

std::optional<Failure> damagedOrThrow (std::string_view action, const Failed& failed, const std::string& path)
{
    if (korvell::sql::sqlite::resultcode::primary (failed.code) == korvell::sql::sqlite::resultcode::corrupt)
        return failureOf (FailureKind::damaged, action, kDamaged, path + ": " + failed.message);
    throw failed;
}

std::vector<detail::Tree> trees (korvell::sql::sqlite::Db& db)
{
    std::vector<detail::Tree> found;
    eachRow (db, kTrees, [&] (korvell::sql::sqlite::Statement& s) {
        found.push_back ({ s.getText ("name"), static_cast<std::uint32_t> (s.getInt64 ("rootpage")) });
    });
    return found;
}

// The first row whose foreign key names nothing, as what points where.
std::optional<std::string> danglingRow (korvell::sql::sqlite::Db& db)
{
    std::optional<std::string> first;
    std::int64_t rows = 0;
    eachRow (db, kForeignKeyCheck, [&] (korvell::sql::sqlite::Statement& s) {
        if (rows++ == 0)
            first = s.getText ("table") + (s.isNull ("rowid") ? std::string() : " row " + std::to_string (s.getInt64 ("rowid")))
                  + " points at a " + s.getText ("parent") + " row that is not there";
    });
    if (first && rows > 1)
        *first += " (" + std::to_string (rows) + " such rows)";
    return first;
}

std::optional<Failure> smallTablesDamaged (std::string_view action, korvell::sql::sqlite::Db& db, const std::string& path)
{
    try
    {
        std::vector<std::string> tables { kSchemaTable };
        eachRow (db, kSmallTables, [&] (korvell::sql::sqlite::Statement& s) { tables.push_back (s.getText ("name")); });
        for (const auto& table : tables)
        {
            // The names come from a schema already compared with a new library's.
            const auto pragma = "PRAGMA main.integrity_check(\"" + table + "\")";
            const auto tableAnswer = scanAnswer (db, pragma.c_str(), "integrity_check");
            if (tableAnswer != kSound)
                return failureOf (FailureKind::damaged, action, kDamaged, path + ": integrity_check(" + table + "): " + tableAnswer);
        }

        // The samples' own b-tree pages, the pointer map, the free pages and the header, as the
        // check of the whole file checks them; the recordings' overflow pages are read afterwards.
        std::vector<detail::Tree> walked;
        const auto all = trees (db);
        for (const auto* table : sampleTables (db))
            for (const auto& tree : all)
                if (tree.name == table->name)
                    walked.push_back (tree);
        std::optional<std::string> fault;
        try
        {
            fault = detail::pageFault (db, walked, all);
        }
        catch (const korvell::sql::sqlite::StoreError& e)
        {
            throw Failed { static_cast<int> (e.code()), e.what() };
        }
        if (fault)
            return failureOf (FailureKind::damaged, action, kDamaged, path + ": page check: " + *fault);

        if (auto dangling = danglingRow (db))
            return failureOf (FailureKind::damaged, action, kDamaged, path + ": foreign_key_check: " + *dangling);
        return std::nullopt;
    }
    catch (const Failed& failed)
    {
        // A page SQLite cannot read is as damaged as one its check finds wrong.
        return damagedOrThrow (action, failed, path);
    }
}

std::vector<korvell::sql::SchemaObject> readSchemaRows (korvell::sql::sqlite::Db& db, std::int64_t limit)
{
    try
    {
        return korvell::sql::readSchema (db, limit);
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        throw Failed { static_cast<int> (e.code()), e.what() };
    }
}

Result<Checked> checkOpen (const std::string& path, ReadPages pages)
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

    if (auto journal = detail::journalFailure (kAction, canonical))
        return std::move (*journal);

    std::optional<korvell::sql::sqlite::Db> db;
    try
    {
        db.emplace (openForeignFile (canonical, korvell::sql::sqlite::OpenMode::readOnly));
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        if (e.kind() == korvell::sql::sqlite::StoreError::Kind::noStore)
            return movedWhileChecked (canonical);
        return unreadable (kAction, canonical, static_cast<int> (e.code()), e.what());
    }

    switch (connectionState (*db, checked.handle.descriptor()))
    {
        case ConnectionState::cannotTell: return cannotTellApart (canonical);
        case ConnectionState::moved:      return movedWhileChecked (canonical);
        case ConnectionState::same:       break;
    }

    db->setBusyTimeout (kCheckBusyTimeoutMs);

    const auto scan = pages == ReadPages::yes ? detail::Scan::smallTables : detail::Scan::none;
    if (auto refused = detail::contentFailure (kAction, *db, checked.handle.descriptor(), canonical, scan, checked.hotJournal))
        return std::move (*refused);
    return checked;
}
}

Result<Checked> check (const std::string& path, ReadPages pages)
{
    try
    {
        return checkOpen (path, pages);
    }
    catch (...)
    {
        return library::detail::failureFromException (kAction);
    }
}

Result<void> readSamples (const std::string& canonicalPath, const FileId& id, const std::atomic<bool>& stop)
{
    return detail::onOwnConnection (canonicalPath, id, [&] (korvell::sql::sqlite::Db& db) -> std::optional<Failure>
    {
        korvell::sql::sqlite::Statement root (db, kRootOf);
        for (const auto* table : sampleTables (db))
        {
            korvell::sql::sqlite::Statement row (db, table->next);
            for (std::int64_t after = 0; ! stop.load();)
            {
                std::optional<std::string> fault;
                try
                {
                    const korvell::sql::sqlite::ReadTransaction held (db);
                    row.bind (":after", after);
                    const bool more = row.step();
                    const auto rowid = more ? row.getInt64 ("id") : 0;
                    row.reset();
                    if (! more)
                        break;
                    std::int64_t rootPage = 0;
                    root.bind (":name", table->name);
                    if (root.step())
                        rootPage = root.getInt64 ("rootpage");
                    root.reset();
                    if (rootPage < 1 || rootPage > std::int64_t { UINT32_MAX })
                        fault = std::string (table->name) + " has no tree of its own";
                    else
                        fault = detail::rowFault (db, static_cast<std::uint32_t> (rootPage), rowid);
                    after = rowid;
                }
                catch (const korvell::sql::sqlite::StoreError& e)
                {
                    row.reset();
                    root.reset();
                    // A write of the library's own holds the file: the row is read again after it.
                    if (korvell::sql::sqlite::resultcode::primary (static_cast<int> (e.code())) != korvell::sql::sqlite::resultcode::busy)
                        return damagedOrThrow (kAction, Failed { static_cast<int> (e.code()), e.what() }, canonicalPath);
                    std::this_thread::sleep_for (kSampleReadRetry);
                    continue;
                }
                if (fault)
                    return failureOf (FailureKind::damaged, kAction, kDamaged, canonicalPath + ": page check: " + *fault);
            }
        }
        return std::nullopt;
    });
}
}

namespace vesk::library::transfer::detail
{
Result<void> onOwnConnection (const std::string& canonicalPath, const FileId& id,
                              const std::function<std::optional<Failure> (korvell::sql::sqlite::Db&)>& read)
{
    try
    {
        std::optional<korvell::sql::sqlite::Db> db;
        try
        {
            db.emplace (openForeignFile (canonicalPath, korvell::sql::sqlite::OpenMode::readOnly));
        }
        catch (const korvell::sql::sqlite::StoreError& e)
        {
            if (e.kind() == korvell::sql::sqlite::StoreError::Kind::noStore)
                return movedWhileChecked (canonicalPath);
            return unreadable (kAction, canonicalPath, static_cast<int> (e.code()), e.what());
        }

        // No descriptor of its own: closing one would drop the locks SQLite holds on the same
        // file for the library's own connection. The name and SQLite's moved-file test suffice.
        const auto named = fileIdentity (korvell::sql::sqlite::mainFileName (*db));
        if (db->mainFileMoved() || ! named || ! sameIdentity (*named, id))
            return movedWhileChecked (canonicalPath);

        db->setBusyTimeout (korvell::sql::sqlite::kLibraryProfile.busyTimeoutMs);
        try
        {
            if (auto refused = read (*db))
                return std::move (*refused);
        }
        catch (const Failed& failed)
        {
            return unreadable (kAction, canonicalPath, failed.code, failed.message);
        }
        catch (const korvell::sql::sqlite::StoreError& e)
        {
            return unreadable (kAction, canonicalPath, static_cast<int> (e.code()), e.what());
        }
        return {};
    }
    catch (...)
    {
        return library::detail::failureFromException (kAction);
    }
}

Result<void> scanFile (const std::string& canonicalPath, const FileId& id, Scan scan)
{
    return onOwnConnection (canonicalPath, id, [&] (korvell::sql::sqlite::Db& db) { return scanFailure (kAction, db, scan, canonicalPath); });
}

std::optional<Failure> indexFailure (std::string_view action, korvell::sql::sqlite::Db& db, const std::string& path)
{
    try
    {
        return smallTablesDamaged (action, db, path);
    }
    catch (const Failed& failed)
    {
        if (korvell::sql::sqlite::resultcode::primary (failed.code) == korvell::sql::sqlite::resultcode::corrupt)
            return failureOf (FailureKind::damaged, action, kDamaged, path + ": " + failed.message);
        return std::nullopt;
    }
}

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

std::optional<Failure> journalFailure (std::string_view action, const std::string& libraryPath)
{
    const auto journal = libraryPath + "-journal";
    std::error_code error;
    const auto type = std::filesystem::symlink_status (journal, error).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular)
        return std::nullopt;
    if (error && type == std::filesystem::file_type::none)
        return errnoFailure (action, error, journal);
    Failure f = failureOf (FailureKind::io, action, "the journal beside it is not a regular file", journal);
    f.placeCode = PlaceProblem::journalBeside;
    return f;
}

std::optional<Failure> sizeFailure (std::string_view action, const unsigned char* header, std::size_t length,
                                    std::int64_t fileBytes, const std::string& path)
{
    if (length < kHeaderBytes)
        return failureOf (FailureKind::damaged, action, kDamaged, path + ": the header is cut short");

    // The header's page count is valid only while the change counter (bytes 24-27) equals the
    // "version valid for" number (bytes 92-95); an older SQLite may leave it stale.
    const auto pages = bigEndian32 (header + 28);
    if (pages == 0 || bigEndian32 (header + 24) != bigEndian32 (header + 92))
        return std::nullopt;

    // A page size of 1 stands for 65536.
    const auto sizeField = (std::uint32_t { header[16] } << 8) | header[17];
    const std::int64_t pageBytes = sizeField == 1 ? 65536 : sizeField;
    const auto expected = static_cast<std::int64_t> (pages) * pageBytes;
    if (fileBytes == expected)
        return std::nullopt;
    return failureOf (FailureKind::damaged, action, kDamaged,
                      path + ": the file holds " + std::to_string (fileBytes) + " bytes, its header counts "
                          + std::to_string (pages) + " pages of " + std::to_string (pageBytes));
}

std::optional<Failure> contentFailure (std::string_view action, korvell::sql::sqlite::Db& db, int descriptor,
                                       const std::string& path, Scan scan, bool& hotJournal)
{
    hotJournal = false;
    try
    {
        const auto objects = count (db, kCountObjects);
        const bool hasRecords = count (db, kCountMigrationTable) > 0;
        if (objects > 0 && ! hasRecords)
            return mismatchFailure (action, kNotALibrary, "tables but no schema_migrations", Mismatch::notALibrary);

        const auto records = hasRecords ? readRecords (db) : std::vector<korvell::sql::MigrationRecord> {};
        const auto chain = vesk::migrations::migrations();
        const auto plan = korvell::sql::compareMigrations (chain, records);

        // The schema the recorded migrations make, object by object: a trigger, view or index
        // added or changed by hand would run inside the program's own statements.
        const auto wanted = korvell::sql::pristineSchema (std::span (chain).first (static_cast<std::size_t> (plan.current)));
        const auto found = readSchemaRows (db, static_cast<std::int64_t> (wanted.size()) + 1);
        if (const auto difference = korvell::sql::firstSchemaDifference (wanted, found))
            return mismatchFailure (action, kNotALibrary, "the schema differs from a new library's: " + *difference,
                                    Mismatch::notALibrary);

        unsigned char header[kHeaderBytes] {};
        const auto got = readHeader (descriptor, header);
        struct stat status {};
        if (::fstat (descriptor, &status) != 0)
            return errnoFailure (action, errno, path);
        if (auto refused = sizeFailure (action, header, got, static_cast<std::int64_t> (status.st_size), path))
            return refused;

        return scanFailure (action, db, scan, path);
    }
    catch (const Failed& failed)
    {
        if (failed.code == kReadOnlyRollback)
        {
            hotJournal = true;
            return std::nullopt;
        }
        return unreadable (action, path, failed.code, failed.message);
    }
}
}
