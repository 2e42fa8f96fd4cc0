/*
 * Opens a library's SQLite file and keeps the state its operations share: prepared statements,
 * lookup tables held in memory, the owner thread and the reason writes are held. A connection
 * comes from openExisting or from a newly made store, and open hands the Library out only once it
 * is migrated and its lookups are loaded. What an operation throws inside guard goes through
 * blame, where a bad journal, a damaged index or a hold on writes can replace the first failure.
 * holdWrites and releaseWrites change the connection before the stored reason, and heldBack relies
 * on the two agreeing.
 */
#include "persist/Library.h"

#include "app/migrations/Migrations.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/MigrationError.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/Statement.h"
#include "persist/Checked.h"
#include "persist/FileFailures.h"
#include "persist/ForeignFile.h"

#include <cstdio>
#include <filesystem>

namespace vesk::library
{
namespace
{
namespace sqlite = korvell::sql::sqlite;


// A table name cannot be a bound parameter in SQL, so loadLookups appends it to this text; the
// trailing space is needed.
constexpr std::string_view kSelectLookupRows = "SELECT id, code FROM ";
constexpr std::string_view kSelectSampleBytes = "SELECT bytes_per_sample FROM sample_format WHERE code = :code";
constexpr std::string_view kReadUserVersion = "PRAGMA user_version";
constexpr std::string_view kWriteUserVersion = "PRAGMA user_version = ";
constexpr std::string_view kQueryOnly = "PRAGMA query_only = ON";
constexpr std::string_view kWritable = "PRAGMA query_only = OFF";

// SQLITE_READONLY: what SQLite answers a write on a query-only connection.
constexpr int kReadOnlyPrimary = 8;
// SQLITE_CANTOPEN and SQLITE_READONLY_ROLLBACK.
constexpr int kCantOpenPrimary = 14;
constexpr int kReadOnlyRollback = 776;

// Every sample the library stores is a 32-bit float.
constexpr std::string_view kFloat32Code = "f32le";
constexpr std::int64_t kFloat32Bytes = 4;

// The library's configured connection; a file of another program is told as such.
sqlite::Db openConfiguredLibrary (const std::string& path)
{
    try
    {
        return sqlite::openConfigured (path, sqlite::kLibraryProfile, sqlite::ForeignKeys::on, sqlite::OpenMode::readWrite);
    }
    catch (const sqlite::ProfileMismatch& e)
    {
        // Only a differing application id means another program's file; a mismatch in any other
        // setting goes on unchanged.
        if (e.setting() != sqlite::ProfileMismatch::applicationId)
            throw;
        throw korvell::sql::MigrationError (korvell::sql::MigrationError::Kind::notOurStore, 0,
                                            std::string (e.what()) + ": the file belongs to another program");
    }
}

// Turns the state openExisting left behind into a failure: cannotTell blames the volume, and any
// other state is told as a file that moved during the opening.
Failure notReached (transfer::ConnectionState state, const std::string& path)
{
    if (state == transfer::ConnectionState::cannotTell)
    {
        Failure f = failureOf (FailureKind::io, transfer::kOpenAction, "the volume cannot tell its files apart", path);
        f.placeCode = PlaceProblem::cannotTellFilesApart;
        return f;
    }
    return failureOf (FailureKind::gone, transfer::kOpenAction, transfer::kMovedWhileOpening, path);
}
}

// The constructing thread becomes the owner. Moving a Library copies that id, so a move on another
// thread does not change the owner.
Library::Library (korvell::sql::sqlite::Db connection, std::string filePath, FailureLog log)
    : db (std::move (connection)), path (std::move (filePath)), failureLog (std::move (log)), owner (::pthread_self())
{
}

Library::~Library() = default;

ReusedStatement::ReusedStatement (Kept& k) noexcept : kept (&k)
{
    kept->inUse = true;
}

// kept stays null here, which tells the destructor there is nothing to give back; the statement is
// finalized with this handle.
ReusedStatement::ReusedStatement (korvell::sql::sqlite::Statement statement) noexcept : own (std::move (statement))
{
}

ReusedStatement::~ReusedStatement()
{
    if (kept == nullptr)
        return;
    // Reset comes before the mark is cleared, so a statement that reads as free is also ready to
    // run again.
    kept->statement.reset();
    kept->inUse = false;
}

// Map nodes stay where they are when others are added, so the pointer a handle holds survives
// later calls. With a nested use of the same text, the inner handle gets a statement of its own,
// since sharing one would disturb the outer use's rows and bindings.
ReusedStatement Library::reuse (std::string_view sql)
{
    auto found = keptStatements.find (sql);
    if (found == keptStatements.end())
        found = keptStatements.emplace (std::string (sql), ReusedStatement::Kept { korvell::sql::sqlite::Statement (db, sql) }).first;
    else if (found->second.inUse)
        return ReusedStatement (korvell::sql::sqlite::Statement (db, sql));
    return ReusedStatement (found->second);
}

bool Library::onOwnerThread() const noexcept
{
    return ::pthread_equal (owner, ::pthread_self()) != 0;
}

Failure Library::wrongThread (std::string_view what) const
{
    return failureOf (FailureKind::wrongThread, what, "the library is used from the message thread only",
                      "a call from a thread that does not own the library");
}

Result<void> Library::holdWrites (Failure why)
{
    auto held = guard ("The library's writes were not held back", [this] { db.exec (kQueryOnly); });
    if (held)
        heldWrites = std::move (why);
    return held;
}

Result<void> Library::releaseWrites()
{
    auto released = guard ("The library's writes were not let through", [this] { db.exec (kWritable); });
    if (released)
        heldWrites.reset();
    return released;
}

bool Library::metHold (const Failure& failure) const noexcept
{
    // The low byte of an extended SQLite code is its primary code: 776 is 3 * 256 + 8, so it
    // counts as 8 here. Without a stored reason a read-only failure is never put down to a hold.
    return heldWrites && (failure.sqliteCode & 0xff) == kReadOnlyPrimary;
}

Failure Library::heldBack (std::string_view what, Failure failure) const
{
    if (! metHold (failure))
        return failure;
    // The kind and reason come from the hold, but the code stays the one SQLite gave for this
    // write.
    Failure held = withAction (what, *heldWrites);
    held.sqliteCode = failure.sqliteCode;
    return held;
}

namespace
{
// SQLite's safe file layer refuses a journal that is not a regular file with SQLITE_CANTOPEN; a
// read-only connection calls it a hot journal. The journal's refusal then, none otherwise.
std::optional<Failure> journalToBlame (std::string_view what, const Failure& failure, const std::string& path)
{
    // Code 14 is matched by its primary part, so its extended forms count too. 776 must match
    // whole: its primary part, 8, is also what a held write gets, and that says nothing about a
    // journal.
    const auto primary = failure.sqliteCode & 0xff;
    if (primary == kCantOpenPrimary || failure.sqliteCode == kReadOnlyRollback)
        return transfer::detail::journalFailure (what, path);
    return std::nullopt;
}
}

// The first cause found wins: the journal, then a damaged index, then the hold. The index is
// examined only for rule and invalid failures, the kinds it can falsely produce.
Failure Library::blame (std::string_view what, Failure failure)
{
    if (auto journal = journalToBlame (what, failure, path))
        return std::move (*journal);

    // A damaged index makes a sound value look unknown or a unique one taken: the file is to blame.
    if (failure.kind == FailureKind::rule || failure.kind == FailureKind::invalid)
        if (auto damaged = transfer::detail::indexFailure (what, db, path))
        {
            // Keeps the first message in the detail, so the log still shows what the operation ran
            // into.
            damaged->detail += " (met as: " + failure.message + ")";
            return std::move (*damaged);
        }
    return heldBack (what, std::move (failure));
}

void Library::logFailure (const Failure& failure) const
{
    logFailure (failureLog, failure);
}

// Static because open must also log failures met before any Library exists. A failure with a
// detail is written as "message [detail]".
void Library::logFailure (const FailureLog& log, const Failure& failure)
{
    std::string line = failure.message;
    if (! failure.detail.empty())
        line.append (" [").append (failure.detail).append ("]");

    if (log)
        log (line);
    else
        std::fprintf (stderr, "library: %s\n", line.c_str());
}

Result<Library> Library::open (const std::string& path, FailureLog log, bool existing, int descriptor)
{
    // Declared outside the try so that the handler can close a half-opened library.
    std::optional<Library> library;
    try
    {
        std::optional<sqlite::Db> connection;
        if (existing)
        {
            auto state = transfer::ConnectionState::same;
            connection = openExisting (path, descriptor, state);
            if (! connection)
            {
                auto failure = notReached (state, path);
                logFailure (log, failure);
                return failure;
            }
        }
        else
        {
            std::error_code ignored; // a folder that cannot be made shows when the file is opened
            if (const auto folder = std::filesystem::path (path).parent_path(); ! folder.empty())
                std::filesystem::create_directories (folder, ignored);

            connection = sqlite::openStore (path, sqlite::kLibraryProfile, sqlite::OpenMode::create);
            korvell::sql::migrate (*connection, sqlite::kLibraryProfile, vesk::migrations::migrations());
        }

        // log is copied, not moved, because the handler below still needs it if loadLookups
        // throws.
        library.emplace (std::move (*connection), path, log);
        library->loadLookups();
        return std::move (*library);
    }
    catch (...)
    {
        auto failure = detail::failureFromException (transfer::kOpenAction);
        // The connection is closed before the journal is looked at; the failure is already built
        // and does not need it.
        library.reset();
        if (auto journal = journalToBlame (transfer::kOpenAction, failure, path))
            failure = std::move (*journal);
        logFailure (log, failure);
        return failure;
    }
}

// Opens the file twice: a first connection checks it and gives an empty file its header, then the
// configured one is opened for use. Each is compared with the descriptor, when there is one,
// before anything here writes through it.
std::optional<korvell::sql::sqlite::Db> Library::openExisting (const std::string& path, int descriptor,
                                                                transfer::ConnectionState& state)
{
    state = transfer::ConnectionState::same;
    {
        auto first = transfer::openForeignFile (path, sqlite::OpenMode::readWrite);
        if (descriptor >= 0)
        {
            state = transfer::connectionState (first, descriptor);
            if (state != transfer::ConnectionState::same)
                return std::nullopt;
        }
        // An empty file has no header yet, so it gets the library's own before the configured
        // opening checks the profile.
        if (sqlite::fileSize (first, path) == 0)
        {
            first.setBusyTimeout (sqlite::kLibraryProfile.busyTimeoutMs);
            sqlite::writeNewHeader (first, sqlite::kLibraryProfile);
        }
    }

    auto store = openConfiguredLibrary (path);
    if (descriptor >= 0)
    {
        // The path is resolved anew for this connection and may lead to another file by now, so
        // the check is repeated before migrate changes anything.
        state = transfer::connectionState (store, descriptor);
        if (state != transfer::ConnectionState::same)
            return std::nullopt;
    }

    korvell::sql::migrate (store, sqlite::kLibraryProfile, vesk::migrations::migrations());
    return store;
}

// Slot i is filled from kLookupTables[i], while lookupCode and lookupId index by the enumerator's
// value, so both orders must agree.
void Library::loadLookups()
{
    lookups.resize (kLookupCount);
    for (std::size_t i = 0; i < kLookupCount; ++i)
    {
        // The table names are the program's own fixed list, never outside text.
        sqlite::Statement rows (db, std::string (kSelectLookupRows).append (kLookupTables[i]));
        auto& cache = lookups[i];
        while (rows.step())
        {
            auto code = rows.getText ("code");
            const auto id = rows.getInt64 ("id");
            // The code is copied into ids first, because the next line moves it away.
            cache.ids.emplace (code, id);
            cache.codes.emplace (id, std::move (code));
        }
    }

    sqlite::Statement format (db, kSelectSampleBytes);
    format.bind (":code", kFloat32Code);
    // A missing f32le row is refused just like a wrong size; the size is read only when a row was
    // found.
    if (! format.step() || format.getInt64 ("bytes_per_sample") != kFloat32Bytes)
        detail::refuse (FailureKind::mismatch, "the library's sample format is not float32");
}

// The reference points into the cache and holds only while lookups is left unchanged. Before
// loadLookups has run, lookups is empty and every id is refused.
const std::string& Library::lookupCode (Lookup lookup, std::int64_t id) const
{
    const auto index = static_cast<std::size_t> (lookup);
    if (index < lookups.size())
        if (const auto found = lookups[index].codes.find (id); found != lookups[index].codes.end())
            return found->second;
    detail::refuse (FailureKind::damaged, "a row names an unknown " + std::string (lookupTable (lookup)));
}

// The code comes from the caller, not from a stored row, hence invalid here where lookupCode
// reports damaged.
std::int64_t Library::lookupId (Lookup lookup, std::string_view code) const
{
    const auto index = static_cast<std::size_t> (lookup);
    if (index < lookups.size())
        if (const auto found = lookups[index].ids.find (std::string (code)); found != lookups[index].ids.end())
            return found->second;
    detail::refuse (FailureKind::invalid, "unknown " + std::string (lookupTable (lookup)) + " '" + std::string (code) + "'");
}

Result<void> probeWritable (Library& library)
{
    return library.guard (transfer::kOpenAction, [&library] {
        auto& db = library.db;
        // Stands outside the inner try: if the lock is not granted, no transaction was begun and
        // there is nothing to roll back.
        db.exec ("BEGIN EXCLUSIVE");
        try
        {
            std::int64_t version = 0;
            {
                // The inner scope finalizes this statement before the header is written and the
                // transaction rolled back.
                sqlite::Statement read (db, kReadUserVersion);
                if (read.step())
                    version = read.getInt64 ("user_version");
            }
            // Writes back the number just read, so a version of 5 is written as 5; the attempt is
            // what counts, and the rollback undoes it.
            db.exec (std::string (kWriteUserVersion) + std::to_string (version));
        }
        catch (...)
        {
            try
            {
                // A failing rollback is swallowed so that the first exception is the one guard
                // reports.
                db.exec ("ROLLBACK");
            }
            catch (...)
            {
            }
            throw;
        }
        db.exec ("ROLLBACK");
    });
}
}
