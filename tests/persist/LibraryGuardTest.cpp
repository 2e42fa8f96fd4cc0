/*
 * Exercises two layers of error handling: how a library turns what an operation throws into a
 * failure value and a log line, and how the value helpers refuse bad input. The guard tests open a
 * real database file, run lambdas through guard and get back either the lambda's value or a
 * Failure with its kind, message, detail and codes. The log callback appends to a vector, so a
 * test can compare what was logged with what was returned. The binder tests need no library: they
 * use an in-memory database and turn the caught exception into a Failure themselves.
 */
#include "TestFolders.h"

#include "kit/sql/MigrationError.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/ProfileMismatch.h"
#include "kit/sql/Statement.h"
#include "persist/ForeignFile.h"
#include "persist/Library.h"
#include "persist/ValueBinders.h"

#include <cmath>
#include <limits>
#include <thread>

namespace vesk::library
{
namespace
{
namespace sqlite = korvell::sql::sqlite;
using korvell::sql::MigrationError;

// A fresh library in the temporary data folder, its failure lines collected.
class LibraryGuard : public testing::TempFolders
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the path below is built from its data folder.
        TempFolders::SetUp();
        // The callback captures the fixture and is kept by the library after opening, so the
        // library must not outlive lines.
        auto opened = Library::open ((data / "library.db").string(), [this] (const std::string& line) { lines.push_back (line); },
                                     false, -1);
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test dereferences
        // an empty optional. TearDown still runs, and resetting an empty optional does nothing.
        ASSERT_TRUE (opened.ok()) << opened.failure().message;
        library.emplace (std::move (opened).value());
    }

    void TearDown() override
    {
        // The library is destroyed before the base tear-down and while lines still exists. Left to
        // the destructor, lines would go first, since members are destroyed in reverse order of
        // declaration.
        library.reset();
        TempFolders::TearDown();
    }

    // Optional because a library comes only from a successful open, and because a test may drop it
    // early to reopen the same file.
    std::optional<Library> library;
    std::vector<std::string> lines;
};

TEST_F (LibraryGuard, AnotherThreadIsRefusedWithoutTouchingTheConnection)
{
    // Without a callback the failure line goes to stderr, which is captured below. It also keeps
    // the worker thread from writing to the fixture's vector.
    library->failureLog = nullptr;
    bool ran = false;
    std::optional<Result<int>> result;

    ::testing::internal::CaptureStderr();
    std::thread worker ([&] { result.emplace (library->guard ("The takes could not be read", [&] { ran = true; return 1; })); });
    // The join orders the worker's writes before the reads below, so ran and result need no lock.
    worker.join();
    const auto logged = ::testing::internal::GetCapturedStderr();

    // The thread check precedes the operation: the lambda was never entered, so it had no chance
    // to use the connection.
    EXPECT_FALSE (ran);
    ASSERT_FALSE (result->ok());
    const auto& f = result->failure();
    EXPECT_EQ (f.kind, FailureKind::wrongThread);
    EXPECT_EQ (f.message, "The takes could not be read: the library is used from the message thread only");
    EXPECT_EQ (f.detail, "a call from a thread that does not own the library");
    // The user's sentence is chosen by kind and stays general here, while the message and the log
    // name the exact rule that was broken.
    EXPECT_EQ (failureSentence ("The takes could not be read", f).toStdString(),
               "The takes could not be read: an error in the program.");
    // The stderr line is "library: ", the message, then the detail in square brackets when there
    // is one.
    EXPECT_EQ (logged, "library: The takes could not be read: the library is used from the message thread only "
                       "[a call from a thread that does not own the library]\n");

    EXPECT_EQ (library->guard ("x", [] { return 7; }).value(), 7) << "the owner thread still runs operations";
}

TEST_F (LibraryGuard, ARefusalReachesTheCallerAndTheLogOnce)
{
    // refuse leaves the lambda by throwing. The caller's text and the refusal's reason are then
    // joined with a colon to form the message.
    const auto result = library->guard ("The mix was not saved", [] { detail::refuse (FailureKind::gone, "the take is not in the library"); });
    ASSERT_FALSE (result.ok());
    EXPECT_EQ (result.failure().message, "The mix was not saved: the take is not in the library");
    // A deliberate refusal carries no detail, which is why the logged line below equals the
    // message with no bracketed part.
    EXPECT_TRUE (result.failure().detail.empty());
    EXPECT_EQ (failureSentence ("The mix was not saved", result.failure()).toStdString(),
               "The mix was not saved: it is no longer in the library.");
    EXPECT_EQ (lines, std::vector<std::string> { "The mix was not saved: the take is not in the library" });

    EXPECT_TRUE (library->guard ("x", [] {}).ok());
    EXPECT_EQ (lines.size(), 1u) << "a success logs nothing";
}

// Every kind of exception an operation may throw, and the failure it becomes.
TEST_F (LibraryGuard, EveryExceptionBecomesAFailureOfItsKind)
{
    using Kind = sqlite::StoreError::Kind;
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        FailureKind kind;
        std::string reason;
        // The full extended SQLite code must survive, although the kind follows from its low byte:
        // 522 is 2 * 256 + 10, an I/O error, and 267 is 256 + 11, a corrupt database.
        std::int32_t sqliteCode;
        Mismatch sub;
        // The migration concerned, or 0 when the exception names none.
        std::int32_t step;
    };
    // The inner lambda copies its captures because it runs later, from the table, when these
    // parameters no longer exist.
    const auto store = [] (Kind kind, int code, std::string text) {
        return [=] { throw sqlite::StoreError (kind, code, text); };
    };
    const auto migration = [] (MigrationError::Kind kind, int step) {
        return [=] { throw MigrationError (kind, step, "migration text"); };
    };
    // The error's own kind can outweigh the code: noStore with 14 is gone, and open with 1 gets a
    // reason about opening. One kind may also have several reasons, as io does for a full disk and
    // for a failed read. For the trigger, 1811 is 7 * 256 + 19, a constraint raised by a trigger,
    // and the text loses both the statement and the "take_channel: " prefix, leaving the rule
    // itself as the reason. The last row throws an int, which a handler for std::exception would
    // not catch.
    const Case cases[] = {
        { "newer", migration (MigrationError::Kind::newerStore, 2), FailureKind::mismatch, "it was made by a newer version of the app", 0, Mismatch::newerApp, 2 },
        { "edited", migration (MigrationError::Kind::edited, 1), FailureKind::mismatch, "it was made with an earlier draft of the app's database layout (migration 1 changed)", 0, Mismatch::changedMigration, 1 },
        { "renamed", migration (MigrationError::Kind::nameChanged, 1), FailureKind::mismatch, "it was made with an earlier draft of the app's database layout (migration 1 changed)", 0, Mismatch::changedMigration, 1 },
        { "not ours", migration (MigrationError::Kind::notOurStore, 0), FailureKind::mismatch, "the file is not a Halcyra library", 0, Mismatch::notALibrary, 0 },
        { "read-only behind", migration (MigrationError::Kind::readOnlyBehind, 1), FailureKind::mismatch, "it was made by an older version of the app, and a read-only open cannot bring it up to date", 0, Mismatch::schema, 1 },
        { "foreign keys", migration (MigrationError::Kind::foreignKeys, 1), FailureKind::mismatch, "its schema does not match this version of the app", 0, Mismatch::schema, 1 },
        { "no store", store (Kind::noStore, 14, "no database at x"), FailureKind::gone, "the file is not there", 14, Mismatch::none, 0 },
        { "short read", store (Kind::step, 522, "statement failed (SELECT 1): disk I/O error"), FailureKind::io, "the library file could not be read or written", 522, Mismatch::none, 0 },
        { "busy", store (Kind::exec, 5, "SQL failed (BEGIN IMMEDIATE): database is locked"), FailureKind::busy, "the library is busy in another window or program; try again", 5, Mismatch::none, 0 },
        { "locked", store (Kind::step, 6, "t"), FailureKind::busy, "the library is busy in another window or program; try again", 6, Mismatch::none, 0 },
        { "corrupt", store (Kind::step, 267, "t"), FailureKind::damaged, "the library file is damaged", 267, Mismatch::none, 0 },
        { "not a db", store (Kind::open, 26, "t"), FailureKind::damaged, "the library file is damaged", 26, Mismatch::none, 0 },
        { "full", store (Kind::step, 13, "t"), FailureKind::io, "the disk is full", 13, Mismatch::none, 0 },
        { "too big", store (Kind::bind, 18, "t"), FailureKind::rule, "it is larger than the library can hold in one piece", 18, Mismatch::none, 0 },
        { "trigger", store (Kind::step, 1811, "statement failed (INSERT ...): take_channel: a take holds eight channels at most"), FailureKind::rule, "a take holds eight channels at most", 1811, Mismatch::none, 0 },
        { "open failed", store (Kind::open, 1, "cannot open x: error"), FailureKind::io, "the library file could not be opened", 1, Mismatch::none, 0 },
        { "profile", [] { throw sqlite::ProfileMismatch ("/x.db", sqlite::ProfileMismatch::pageSize, "16384", "4096"); }, FailureKind::mismatch, "the file was made with other storage settings", 0, Mismatch::storageSettings, 0 },
        { "column type", store (Kind::columnType, 0, "column \"x\" is NULL"), FailureKind::internal, "an internal error", 0, Mismatch::none, 0 },
        { "no memory", [] { throw std::bad_alloc(); }, FailureKind::io, "not enough memory", 0, Mismatch::none, 0 },
        { "standard", [] { throw std::runtime_error ("boom"); }, FailureKind::internal, "an internal error", 0, Mismatch::none, 0 },
        { "anything", [] { throw 42; }, FailureKind::internal, "an internal error", 0, Mismatch::none, 0 },
    };
    for (const auto& c : cases)
    {
        const auto result = library->guard ("A", c.thrower);
        ASSERT_FALSE (result.ok()) << c.name;
        const auto& f = result.failure();
        EXPECT_EQ (f.kind, c.kind) << c.name;
        EXPECT_EQ (f.message, "A: " + c.reason) << c.name;
        EXPECT_EQ (f.sqliteCode, c.sqliteCode) << c.name;
        EXPECT_EQ (f.subCode, c.sub) << c.name;
        EXPECT_EQ (f.migrationStep, c.step) << c.name;
        // Even a thrown int, which has no text of its own, must leave something for the log to
        // explain it.
        EXPECT_FALSE (f.detail.empty()) << c.name;
    }
    // One line for each of the 21 cases, which also shows that opening the library in SetUp logged
    // nothing.
    EXPECT_EQ (lines.size(), std::size (cases));
}

TEST_F (LibraryGuard, RealSqliteFailuresAreToldByTheirCodes)
{
    // A temporary table belongs to this connection, so the library file's own schema stays as it
    // is.
    library->db.exec ("CREATE TEMP TABLE positive (x INTEGER CHECK (x > 0))");
    const auto check = library->guard ("The value was not kept", [&] { library->db.exec ("INSERT INTO positive (x) VALUES (0)"); });
    ASSERT_FALSE (check.ok());
    EXPECT_EQ (check.failure().kind, FailureKind::rule);
    // 275 is 256 + 19, the extended code for a failed CHECK. Unlike a trigger's refusal, it yields
    // a general reason.
    EXPECT_EQ (check.failure().sqliteCode, 275);
    EXPECT_EQ (check.failure().message, "The value was not kept: a value is outside what the library accepts");

    // Another connection holds the write lock: BEGIN IMMEDIATE fails before anything is read.
    auto other = sqlite::openFile (data / "library.db", sqlite::OpenMode::readWrite);
    other.exec ("BEGIN IMMEDIATE");
    // With no waiting time, the attempt below fails at once instead of retrying while the other
    // connection keeps its lock.
    library->db.setBusyTimeout (0);
    const auto busy = library->guard ("The mix was not saved", [&] { library->db.exec ("BEGIN IMMEDIATE"); });
    ASSERT_FALSE (busy.ok());
    EXPECT_EQ (busy.failure().kind, FailureKind::busy);
    EXPECT_EQ (busy.failure().message, "The mix was not saved: the library is busy in another window or program; try again");
    EXPECT_EQ (failureSentence ("The mix was not saved", busy.failure()).toStdString(),
               "The mix was not saved: another window or program is writing the library - try again.");

    // The other connection still holds its transaction, so the probe meets the same lock. Its
    // failure must be told as one of opening the library.
    const auto probe = probeWritable (*library);
    ASSERT_FALSE (probe.ok());
    EXPECT_EQ (probe.failure().kind, FailureKind::busy);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ (probe.failure().message.rfind ("The library could not be opened: ", 0), 0u);
}

TEST_F (LibraryGuard, AKeptStatementComesResetToEveryUse)
{
    library->db.exec ("CREATE TEMP TABLE positive (x INTEGER CHECK (x > 0))");
    constexpr std::string_view kInsert = "INSERT INTO positive (x) VALUES (:x)";
    constexpr std::string_view kCount = "SELECT count(*) AS n FROM positive";
    // The handle lives until the lambda returns, so the value is read while the row is current and
    // the statement is released afterwards.
    const auto count = [&]
    {
        auto reused = library->reuse (kCount);
        EXPECT_TRUE (reused->step());
        return reused->getInt64 ("n");
    };

    // The address is kept as an integer because it is compared after the first handle has ended.
    std::uintptr_t first = 0;
    {
        auto reused = library->reuse (kInsert);
        first = reinterpret_cast<std::uintptr_t> (&*reused);
        reused->bind (":x", 1).stepDone();
    }
    {
        // The same statement again, its binding gone: a step without one is refused.
        auto reused = library->reuse (kInsert);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (&*reused), first);
        // SQLite treats an unbound parameter as NULL, and a CHECK that evaluates to NULL passes.
        // The throw must therefore come from the statement wrapper, and without it a NULL row
        // would be inserted and the count below would be 4.
        EXPECT_THROW (reused->stepDone(), sqlite::StoreError);
    }
    {
        // A failed step leaves nothing behind for the next use.
        auto reused = library->reuse (kInsert);
        // 0 breaks the CHECK while the statement is running. The uses that follow succeed only if
        // that failure was cleared away.
        EXPECT_THROW (reused->bind (":x", 0).stepDone(), sqlite::StoreError);
    }
    {
        auto outer = library->reuse (kInsert);
        outer->bind (":x", 2);
        // The text already in use: this use gets a statement of its own, and the outer one keeps its binding.
        auto inner = library->reuse (kInsert);
        EXPECT_NE (reinterpret_cast<std::uintptr_t> (&*inner), reinterpret_cast<std::uintptr_t> (&*outer));
        inner->bind (":x", 3).stepDone();
        outer->stepDone();
    }
    // The rows are 1, 2 and 3; the unbound step and the 0 added nothing.
    EXPECT_EQ (count(), 3);
    // A read statement lets go of its row at the end of its use: the next use reads afresh.
    EXPECT_EQ (count(), 3);
}

TEST_F (LibraryGuard, TheProbeLeavesTheFileAsItWas)
{
    // user_version lives in the file itself, so a probe that wrote there and kept its change would
    // be noticed.
    library->db.exec ("PRAGMA user_version = 41");
    // The second round shows that the first left nothing open that would stop another probe.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE (probeWritable (*library).ok());
    EXPECT_EQ (sqlite::pragmaInt (library->db, "user_version", "user_version"), 41);
}

TEST_F (LibraryGuard, LookupsTravelAsCodesThatMatchExactly)
{
    // Ids are looked up rather than written into the test; the code is what must survive the round
    // trip.
    const auto grilleA = library->lookupId (Lookup::mic_slot, "grille_a");
    EXPECT_EQ (library->lookupCode (Lookup::mic_slot, grilleA), "grille_a");
    // Fatal, because the loop below indexes the lookups up to this count.
    ASSERT_EQ (library->lookups.size(), kLookupCount);
    for (std::size_t i = 0; i < kLookupCount; ++i)
        EXPECT_FALSE (library->lookups[i].ids.empty()) << kLookupTables[i];

    // The capital G alone makes the code unknown. A wrong code comes from the caller and is
    // invalid, whereas a wrong id, below, is taken to come from a stored row and means damage.
    const auto unknownCode = library->guard ("A", [&] { return library->lookupId (Lookup::mic_slot, "Grille_a"); });
    EXPECT_EQ (unknownCode.failure().kind, FailureKind::invalid);
    EXPECT_EQ (unknownCode.failure().message, "A: unknown mic_slot 'Grille_a'");

    const auto unknownId = library->guard ("A", [&] { return library->lookupCode (Lookup::length_unit, 987654); });
    EXPECT_EQ (unknownId.failure().kind, FailureKind::damaged);
    EXPECT_EQ (unknownId.failure().message, "A: a row names an unknown length_unit");
}

TEST_F (LibraryGuard, ALibraryThatDoesNotStoreFloat32IsRefused)
{
    // Another program's hand: the schema itself never lets the format change.
    library->db.exec ("DROP TRIGGER sample_format_fixed");
    // The trigger had to go first, since it would have refused this update.
    library->db.exec ("UPDATE sample_format SET bytes_per_sample = 2 WHERE code = 'f32le'");
    // The first connection is closed before the same file is opened again, so the check at opening
    // meets the changed row.
    library.reset();

    const auto reopened = Library::open ((data / "library.db").string(), [this] (const std::string& line) { lines.push_back (line); },
                                         true, -1);
    ASSERT_FALSE (reopened.ok());
    EXPECT_EQ (reopened.failure().kind, FailureKind::mismatch);
    EXPECT_EQ (reopened.failure().message, "The library could not be opened: the library's sample format is not float32");
    // The comparison is with the whole vector, so a second line for the same failure would show.
    EXPECT_EQ (lines, std::vector<std::string> { reopened.failure().message }) << "the opening logs its own failure once";
}

class ValueBinders : public ::testing::Test
{
protected:
    // An in-memory database is private to its connection, and each test gets a new fixture, so
    // tables made in one test cannot clash with another's.
    sqlite::Db db = sqlite::openFile (":memory:", sqlite::OpenMode::create);

    // Runs op and returns the failure its exception becomes. The conversion receives no exception
    // object, so it must be called inside the handler, where the current exception can still be
    // reached. If op does not throw, a default Failure comes back and the callers' checks of its
    // fields expose the missing refusal.
    template <typename Op>
    static Failure refusalOf (Op op)
    {
        try
        {
            op();
        }
        catch (...)
        {
            return detail::failureFromException ("A");
        }
        return {};
    }
};

TEST_F (ValueBinders, NamesAreTrimmedOfBlanksAndTabsOnly)
{
    EXPECT_EQ (detail::trimmedOrRefuse (" \tMain mix\t ", "the mix name"), "Main mix");
    // A line break is kept, unlike in trimmedMixName, which removes it from a typed name.
    EXPECT_EQ (detail::trimmedOrRefuse ("Main\n", "the mix name"), "Main\n");
    for (const char* blank : { "", " ", "\t \t" })
    {
        const auto f = refusalOf ([&] { detail::trimmedOrRefuse (blank, "the mix name"); });
        EXPECT_EQ (f.kind, FailureKind::invalid);
        EXPECT_EQ (f.message, "A: the mix name is empty");
    }
}

TEST_F (ValueBinders, OnlyFiniteRealsAreBound)
{
    sqlite::Statement s (db, "SELECT :v AS v");
    // SQLite turns a bound NaN into NULL, so without the refusal a bad number would silently read
    // as an absent one.
    for (const double bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() })
    {
        const auto f = refusalOf ([&] { detail::bindFinite (s, ":v", bad, "the gain"); });
        EXPECT_EQ (f.message, "A: the gain is not a finite number");
    }

    detail::bindFinite (s, ":v", std::numeric_limits<double>::max(), "the gain");
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getDouble ("v"), std::numeric_limits<double>::max());

    // A stepped statement must be reset before it takes a new binding; SQLite rejects a bind on
    // one that is still running.
    s.reset();
    // An absent value is bound as NULL and is not a refusal.
    detail::bindFinite (s, ":v", std::nullopt, "the gain");
    ASSERT_TRUE (s.step());
    EXPECT_TRUE (s.isNull ("v"));

    struct TakeTag {};
    s.reset();
    detail::bindOptionalId (s, ":v", std::optional<Id<TakeTag>> (Id<TakeTag> { 12 }));
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getInt64 ("v"), 12);
}

TEST_F (ValueBinders, IntegersHeldIn32BitsAreCheckedWhenRead)
{
    // The first value is the 32-bit maximum, and the others lie one above the maximum and one
    // below the minimum of -2147483648. SQLite holds all three as 64-bit integers, so a plain
    // narrowing would change the last two unnoticed.
    sqlite::Statement s (db, "SELECT 2147483647 AS fits, 2147483648 AS over, -2147483649 AS under");
    ASSERT_TRUE (s.step());
    EXPECT_EQ (detail::readInt (s, "fits"), 2147483647);
    for (const char* column : { "over", "under" })
    {
        const auto f = refusalOf ([&] { detail::readInt (s, column); });
        // The value came out of the store, so the fault is reported as damage and not as invalid
        // input.
        EXPECT_EQ (f.kind, FailureKind::damaged);
        EXPECT_EQ (f.message, "A: a stored value is out of range (" + std::string (column) + ")");
    }
}

TEST_F (ValueBinders, OnlyAKeyClashBecomesTheCallersSentence)
{
    db.exec ("CREATE TABLE model (name TEXT NOT NULL UNIQUE)");
    db.exec ("INSERT INTO model (name) VALUES ('SM57')");

    sqlite::Statement again (db, "INSERT INTO model (name) VALUES (:name)");
    again.bind (":name", "SM57");
    const auto clash = refusalOf ([&] { detail::stepUnique (FailureKind::nameTaken, "the name is taken", again); });
    EXPECT_EQ (clash.kind, FailureKind::nameTaken);
    EXPECT_EQ (clash.message, "A: the name is taken");
    // 2067 is 8 * 256 + 19, the extended code for a UNIQUE violation.
    EXPECT_EQ (clash.sqliteCode, 2067);
    EXPECT_FALSE (clash.detail.empty());

    sqlite::Statement missing (db, "INSERT INTO model (name) VALUES (:name)");
    // NULL breaks NOT NULL, which shares the primary code 19 with the clash above. The extended
    // code has to be examined, or a missing name would be reported as a taken one.
    missing.bind (":name", nullptr);
    const auto notNull = refusalOf ([&] { detail::stepUnique (FailureKind::nameTaken, "the name is taken", missing); });
    EXPECT_EQ (notNull.kind, FailureKind::rule);
    EXPECT_EQ (notNull.message, "A: a value the library needs is missing");
}
}
}
