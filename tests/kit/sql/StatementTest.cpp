/*
 * Checks Statement and Transaction against a real database file that the fixture creates anew for
 * each test. Most tests follow a statement through its cycle of prepare, bind, step, read and
 * reset, and check that misuse at each stage throws a StoreError with the right kind and text. An
 * error code of 0 marks a refusal made by the wrapper itself, while failures reported by SQLite
 * carry its extended code. The last tests let Transaction guards go out of scope and count the
 * rows left behind.
 */
#include "kit/sql/Statement.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/StoreError.h"
#include "kit/sql/Transaction.h"
#include "TempDir.h"
#include "Thrown.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvell::sql::sqlite;
using Kind = StoreError::Kind;

namespace
{
// One misuse and the error it must cause. The label in what only names the case in a failure
// report; message is compared whole, so a change of wording in the wrapper has to be made here
// too.
struct Refusal
{
    const char* what;
    std::function<void (Db&)> action;
    Kind kind;
    std::string message;
};

class StatementFixture : public ::testing::Test
{
protected:
    // Row 1 holds one value of each storage type and row 2 is NULL in every column but its id.
    // Tests that count rows start from these two.
    void SetUp() override
    {
        db = openFile (dir.file ("t.db"), OpenMode::create);
        db.exec ("CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB);"
                 "INSERT INTO t (id, i, r, s, b) VALUES (1, 7, 2.5, 'seven', x'0102'), (2, NULL, NULL, NULL, NULL)");
    }

    // The cases share one database and run in order, so an action should leave table t as it found
    // it.
    void expectRefusals (const std::vector<Refusal>& cases)
    {
        for (const auto& c : cases)
        {
            const auto error = thrownBy<StoreError> ([&] { c.action (db); });
            EXPECT_EQ (error.kind(), c.kind) << c.what;
            // 0 tells the wrapper's own refusals from errors that SQLite reported.
            EXPECT_EQ (error.code(), 0) << c.what;
            EXPECT_EQ (std::string (error.what()), c.message) << c.what;
        }
    }

    // Members are destroyed in reverse order, so db goes first, while its directory still exists.
    // Keep dir declared above it.
    TempDir dir;
    Db db;
};

// Gives an action that only prepares the text and drops the statement. The text is captured by
// value because the action runs after this function has returned.
std::function<void (Db&)> prepare (std::string sql)
{
    return [sql] (Db& db) { Statement s (db, sql); };
}
} // namespace

TEST_F (StatementFixture, PreparesOneStatementFollowedOnlyByBlanksAndSemicolons)
{
    // After the first semicolon only blanks and further semicolons may follow. The closing comment
    // passes because no semicolon stands before it, so it still belongs to the statement.
    for (const char* sql : { "SELECT 1 AS x", "SELECT 1 AS x;", "SELECT 1 AS x ;\n\t\r;; ", "SELECT 1 AS x -- a closing comment" })
    {
        Statement s (db, sql);
        ASSERT_TRUE (s.step()) << sql;
        EXPECT_EQ (s.getInt64 ("x"), 1) << sql;
    }
}

// Covers each stage in turn: the text and its parameters at prepare, the binding style at bind,
// missing values at step, and the row, name and type at each read.
TEST_F (StatementFixture, RefusesWhatItWouldOtherwiseRunSilently)
{
    using std::string;
    // Some cases pin finer rules. Result names clash without regard to case, as x and X do, yet a
    // read must spell the name exactly. With both :b and :c unbound, the error names the first,
    // :b. A form feed after the semicolon counts as a second statement, unlike a space, tab or
    // line break.
    expectRefusals ({
        { "empty", prepare (""), Kind::prepare, "no statement in \"\"" },
        { "blanks", prepare ("  \n "), Kind::prepare, "no statement in \"  \n \"" },
        { "only a comment", prepare ("-- nothing"), Kind::prepare, "no statement in \"-- nothing\"" },
        { "two statements", prepare ("SELECT 1; SELECT 2"), Kind::prepare,
          "more than one statement in \"SELECT 1; SELECT 2\" (a script goes through Db::exec)" },
        { "comment after the semicolon", prepare ("SELECT 1; -- c"), Kind::prepare,
          "more than one statement in \"SELECT 1; -- c\" (a script goes through Db::exec)" },
        { "form feed", prepare ("SELECT 1;\f"), Kind::prepare,
          "more than one statement in \"SELECT 1;\f\" (a script goes through Db::exec)" },
        { "numbered ?", prepare ("SELECT ?2 AS x"), Kind::parameter,
          "parameter ?2 in SELECT ?2 AS x: a parameter is :name, or a bare ? used once" },
        { "at-sign name", prepare ("SELECT @x AS x"), Kind::parameter,
          "parameter @x in SELECT @x AS x: a parameter is :name, or a bare ? used once" },
        { "both styles", prepare ("SELECT :a AS a, ? AS b"), Kind::parameter,
          "parameters by name and by position in one statement: SELECT :a AS a, ? AS b" },
        { "columns alike", prepare ("SELECT 1 AS x, 2 AS X"), Kind::column,
          "the result names two columns \"x\" (give each its own AS name): SELECT 1 AS x, 2 AS X" },
        { "by position on a named statement", [] (Db& d) { Statement (d, "SELECT :a AS a").bind (1, 5); }, Kind::parameter,
          "parameter ?#1: this statement binds by name (SELECT :a AS a)" },
        { "by name on a positional statement", [] (Db& d) { Statement (d, "SELECT ? AS a").bind (":a", 5); }, Kind::parameter,
          "parameter :a: this statement binds by position (SELECT ? AS a)" },
        { "no such name", [] (Db& d) { Statement (d, "SELECT :a AS a").bind (":b", 5); }, Kind::parameter,
          "no parameter :b in SELECT :a AS a" },
        { "position beyond", [] (Db& d) { Statement (d, "SELECT ? AS a").bind (2, 5); }, Kind::parameter,
          "no parameter ?#2 in SELECT ? AS a" },
        { "no parameters at all", [] (Db& d) { Statement (d, "SELECT 1 AS a").bind (1, 5); }, Kind::parameter,
          "no parameter ?#1 in SELECT 1 AS a" },
        { "unbound", [] (Db& d) { Statement (d, "SELECT :a AS a, :b AS b, :c AS c").bind (":a", 1).step(); }, Kind::parameter,
          "parameter :b is not bound in SELECT :a AS a, :b AS b, :c AS c" },
        { "unbound positional", [] (Db& d) { Statement (d, "SELECT ? AS a, ? AS b").bind (1, 1).step(); }, Kind::parameter,
          "parameter ?#2 is not bound in SELECT ? AS a, ? AS b" },
        { "row from stepDone", [] (Db& d) { Statement (d, "SELECT 1 AS a").stepDone(); }, Kind::unexpectedRow,
          "a row where none was expected (SELECT 1 AS a)" },
        { "read before the step", [] (Db& d) { Statement (d, "SELECT 1 AS a").getInt64 ("a"); }, Kind::noRow,
          "column \"a\" read with no row ready (SELECT 1 AS a)" },
        { "read after done", [] (Db& d) { Statement s (d, "SELECT 1 AS a WHERE 0"); s.step(); s.isNull ("a"); }, Kind::noRow,
          "column \"a\" read with no row ready (SELECT 1 AS a WHERE 0)" },
        { "no such column, case differs", [] (Db& d) { Statement s (d, "SELECT 1 AS x"); s.step(); s.getInt64 ("X"); }, Kind::column,
          "no column \"X\" in the result of SELECT 1 AS x" },
        { "real read as integer", [] (Db& d) { Statement s (d, "SELECT r FROM t WHERE id = 1"); s.step(); s.getInt64 ("r"); }, Kind::columnType,
          "column \"r\" holds a real, read as an integer: SELECT r FROM t WHERE id = 1" },
        { "text read as blob", [] (Db& d) { Statement s (d, "SELECT s FROM t WHERE id = 1"); s.step(); s.getBlob ("s"); }, Kind::columnType,
          "column \"s\" holds text, read as a blob: SELECT s FROM t WHERE id = 1" },
        { "NULL read as text", [] (Db& d) { Statement s (d, "SELECT s FROM t WHERE id = 2"); s.step(); s.getText ("s"); }, Kind::columnType,
          "column \"s\" is NULL, read as text (ask isNull() first): SELECT s FROM t WHERE id = 2" },
    });
}

// The length 22 is needed: 8 characters of SELECT 1, the NUL and 13 more. Built from the literal
// alone, the string would end at the NUL and be a valid statement.
TEST_F (StatementFixture, ANulByteEndsTheStatementAndIsRefused)
{
    // SQLite stops reading at the NUL; what follows would silently never run.
    const auto error = thrownBy<StoreError> ([&] { prepare (std::string ("SELECT 1\0 DROP TABLE t", 22)) (db); });
    EXPECT_EQ (error.kind(), Kind::prepare);
    EXPECT_EQ (error.code(), 0);
}

// Each of the three ways to fail has its own kind and its own opening words, followed by the SQL
// and SQLite's message.
TEST_F (StatementFixture, PreparingAndSteppingFailuresCarrySqliteText)
{
    const auto bad = thrownBy<StoreError> ([&] { Statement s (db, "SELEC 1"); });
    EXPECT_EQ (bad.kind(), Kind::prepare);
    EXPECT_EQ (bad.code(), 1); // SQLITE_ERROR
    EXPECT_EQ (std::string (bad.what()), "cannot prepare \"SELEC 1\": near \"SELEC\": syntax error");

    // Id 1 is already taken by the row from SetUp.
    const auto duplicate = thrownBy<StoreError> ([&] { Statement (db, "INSERT INTO t (id) VALUES (1)").stepDone(); });
    EXPECT_EQ (duplicate.kind(), Kind::step);
    // 1555 is 6 * 256 + 19: the low byte 19 is the plain SQLITE_CONSTRAINT, so code that wants the
    // general class has to mask with 0xff.
    EXPECT_EQ (duplicate.code(), 1555); // SQLITE_CONSTRAINT_PRIMARYKEY: codes are extended
    EXPECT_EQ (std::string (duplicate.what()), "statement failed (INSERT INTO t (id) VALUES (1)): UNIQUE constraint failed: t.id");

    const auto exec = thrownBy<StoreError> ([&] { db.exec ("CREATE TABLE t (x)"); });
    EXPECT_EQ (exec.kind(), Kind::exec);
    EXPECT_EQ (std::string (exec.what()), "SQL failed (CREATE TABLE t (x)): table t already exists");
}

TEST_F (StatementFixture, ReadsEachTypeAsItIsHeld)
{
    Statement s (db, "SELECT i, r, s, b, 3 AS three, x'' AS empty, '' AS blank FROM t WHERE id = :id");
    s.bind (":id", 1);
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getInt64 ("i"), 7);
    EXPECT_EQ (s.getDouble ("r"), 2.5);
    // An integer may be read as a double, while the reverse is refused, as the "real read as
    // integer" case shows.
    EXPECT_EQ (s.getDouble ("three"), 3.0);
    EXPECT_EQ (s.getText ("s"), "seven");
    EXPECT_EQ (s.getText ("blank"), "");
    const auto blob = s.getBlob ("b");
    EXPECT_EQ (std::vector<std::uint8_t> (blob.begin(), blob.end()), (std::vector<std::uint8_t> { 1, 2 }));
    // An empty blob comes back with a null data pointer although the column is not NULL, so only
    // isNull() can tell the two apart.
    EXPECT_EQ (s.getBlob ("empty").data(), nullptr);
    EXPECT_FALSE (s.isNull ("i"));
    // The id matches a single row, so the second step reports the end by returning false instead
    // of throwing.
    EXPECT_FALSE (s.step());
}

TEST_F (StatementFixture, BindsEveryValueKindAndKeepsEmptyApartFromNull)
{
    Statement insert (db, "INSERT INTO t (id, i, r, s, b) VALUES (:id, :i, :r, :s, :b)");
    // The integer is -(2^53 + 1), which no double can hold: a detour through floating point would
    // give back -9007199254740992. The empty string and the empty vector must be stored as values,
    // not as NULL.
    insert.bind (":id", 10).bind (":i", std::int64_t { -9007199254740993 }).bind (":r", 0.25).bind (":s", "").bind (":b", std::vector<std::uint8_t> {});
    insert.stepDone();
    insert.reset();
    // The reset dropped the earlier values, so each parameter is bound again, this time to NULL.
    insert.bind (":id", 11).bind (":i", nullptr).bind (":r", nullptr).bind (":s", nullptr).bind (":b", nullptr);
    insert.stepDone();

    // typeof() reports what was really stored: "text" and "blob" for the empty values of row 10,
    // "null" for row 11.
    Statement read (db, "SELECT i, r, typeof(s) AS st, typeof(b) AS bt FROM t WHERE id = ?");
    read.bind (1, 10);
    ASSERT_TRUE (read.step());
    EXPECT_EQ (read.getInt64 ("i"), -9007199254740993);
    EXPECT_EQ (read.getDouble ("r"), 0.25);
    EXPECT_EQ (read.getText ("st"), "text");
    EXPECT_EQ (read.getText ("bt"), "blob");
    read.reset();
    read.bind (1, 11);
    ASSERT_TRUE (read.step());
    EXPECT_TRUE (read.isNull ("i"));
    EXPECT_EQ (read.getText ("st"), "null");
    EXPECT_EQ (read.getText ("bt"), "null");
}

// bind() has to take its own copy of the bytes, since the statement is stepped only after the
// vector is gone.
TEST_F (StatementFixture, ABoundBlobSurvivesItsBufferDyingBeforeTheStep)
{
    Statement insert (db, "INSERT INTO t (id, b) VALUES (:id, :b)");
    {
        auto buffer = std::make_unique<std::vector<std::uint8_t>> (4096, std::uint8_t { 0xab });
        insert.bind (":id", 20).bind (":b", *buffer);
        // Overwriting before the release makes the test firm: freed memory might still hold 0xab
        // by chance, but a kept pointer would now most likely find something else.
        std::fill (buffer->begin(), buffer->end(), std::uint8_t { 0 });
    }
    insert.stepDone();

    Statement read (db, "SELECT b FROM t WHERE id = 20");
    ASSERT_TRUE (read.step());
    const auto blob = read.getBlob ("b");
    ASSERT_EQ (blob.size(), 4096u);
    EXPECT_TRUE (std::all_of (blob.begin(), blob.end(), [] (std::uint8_t v) { return v == 0xab; }));
}

TEST_F (StatementFixture, AnUncopiedBlobIsReadWhereItLiesAndLetGoAtTheReset)
{
    Statement insert (db, "INSERT INTO t (id, b) VALUES (:id, :b)");
    std::vector<std::byte> bytes (4096, std::byte { 0x5c });
    // With bindUncopied() the caller keeps the bytes alive and unchanged from the bind until the
    // reset; here the step falls between the two.
    insert.bind (":id", 21).bindUncopied (":b", bytes).stepDone();
    insert.reset();
    // After the reset the statement holds no pointer to the bytes: they may change or go.
    std::fill (bytes.begin(), bytes.end(), std::byte { 0 });
    // A default span has a null data pointer, which SQLite's plain blob binding would store as
    // NULL, so the wrapper has to treat this case apart.
    insert.bind (":id", 22).bindUncopied (":b", std::span<const std::byte> {}).stepDone();

    Statement read (db, "SELECT b FROM t WHERE id = 21");
    ASSERT_TRUE (read.step());
    const auto blob = read.getBlob ("b");
    ASSERT_EQ (blob.size(), 4096u);
    EXPECT_TRUE (std::all_of (blob.begin(), blob.end(), [] (std::uint8_t v) { return v == 0x5c; }));
    // For a NULL blob, present would be 0 and length (b) would be NULL; the row must give 1 and 0.
    Statement empty (db, "SELECT b IS NOT NULL AS present, length (b) AS n FROM t WHERE id = 22");
    ASSERT_TRUE (empty.step());
    EXPECT_EQ (empty.getInt64 ("present"), 1) << "an empty blob is a value, not NULL";
    EXPECT_EQ (empty.getInt64 ("n"), 0);
}

TEST_F (StatementFixture, ResetRequiresEveryParameterAgainAndANameUsedTwiceIsOne)
{
    // Both uses of :a are one parameter, so a single bind fills them: 2 + 2 gives 4, and later 5 +
    // 5 gives 10.
    Statement s (db, "SELECT :a + :a AS twice, :b AS b");
    s.bind (":a", 2).bind (":b", 3);
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getInt64 ("twice"), 4);
    // SQLite's own reset keeps the bound values. Here each one must be given again, so a value
    // from the last run cannot slip into the next.
    s.reset();
    s.bind (":a", 5);
    const auto error = thrownBy<StoreError> ([&] { s.step(); });
    EXPECT_EQ (std::string (error.what()), "parameter :b is not bound in SELECT :a + :a AS twice, :b AS b");
    // The refused step lost nothing: :a still holds 5, and binding the missing :b is enough to go
    // on.
    s.bind (":b", 1);
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getInt64 ("twice"), 10);
}

// The unknown name throws before anything is changed, so the same statement can still be bound and
// stepped.
TEST_F (StatementFixture, ARefusedBindLeavesTheStatementUsable)
{
    Statement s (db, "SELECT :a AS a");
    EXPECT_THROW (s.bind (":zz", 1), StoreError);
    s.bind (":a", 8);
    ASSERT_TRUE (s.step());
    EXPECT_EQ (s.getInt64 ("a"), 8);
}

namespace
{
// The result of step() needs no check, because count(*) without GROUP BY gives one row even for an
// empty table. The statement ends on return, so it leaves no read open on the connection.
std::int64_t rows (Db& db)
{
    Statement s (db, "SELECT count(*) AS n FROM t");
    s.step();
    return s.getInt64 ("n");
}
} // namespace

// The row count follows the four guards: 2 after one is simply left, 2 after an exception, 3 after
// the commit, and still 3 after an adopted transaction is left without one.
TEST_F (StatementFixture, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction transaction (db);
        db.exec ("INSERT INTO t (id) VALUES (30)");
    }
    EXPECT_EQ (rows (db), 2);

    try
    {
        // The exception leaves the block before any commit, so the guard's destructor does the
        // rollback while the stack unwinds.
        Transaction transaction (db, TransactionMode::exclusive);
        db.exec ("INSERT INTO t (id) VALUES (31)");
        throw std::runtime_error ("stop");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ (rows (db), 2);

    {
        Transaction transaction (db);
        db.exec ("INSERT INTO t (id) VALUES (32)");
        // After a commit the destructor has nothing left to undo, and row 32 stays.
        transaction.commit();
    }
    EXPECT_EQ (rows (db), 3);

    db.exec ("BEGIN IMMEDIATE");
    {
        // In the begun mode the guard takes over the transaction opened by the exec above instead
        // of starting one; SQLite would refuse a BEGIN inside another.
        Transaction adopted (db, TransactionMode::begun);
        db.exec ("INSERT INTO t (id) VALUES (33)");
    }
    EXPECT_EQ (rows (db), 3);
}

TEST_F (StatementFixture, AFailedCommitRollsBackWhenTheGuardEnds)
{
    // INITIALLY DEFERRED puts the foreign key check off until the commit, so the insert passes and
    // the commit is what fails. This needs foreign key enforcement to be on for the connection.
    db.exec ("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
             "CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    {
        Transaction transaction (db);
        db.exec ("INSERT INTO child (id, p) VALUES (1, 99)");
        // SQLite keeps the transaction open when a deferred key makes COMMIT fail, so the guard
        // must still roll back at the end of the block.
        const auto error = thrownBy<StoreError> ([&] { transaction.commit(); });
        EXPECT_EQ (error.kind(), Kind::exec);
        // 787 is 3 * 256 + 19, another extended form of the plain constraint code 19.
        EXPECT_EQ (error.code(), 787); // SQLITE_CONSTRAINT_FOREIGNKEY
    }
    Statement count (db, "SELECT count(*) AS n FROM child");
    ASSERT_TRUE (count.step());
    EXPECT_EQ (count.getInt64 ("n"), 0);
    // No transaction is left open: a new one begins.
    Transaction next (db);
}
