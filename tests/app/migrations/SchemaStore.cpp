/*
 * Gives schema tests a real store file to run SQL against, and a way to run a program and collect
 * its output. The constructor makes a folder, opens the store there and applies the migration
 * chain; the other methods share that one connection until close() or the destructor drops it. SQL
 * passes through run(), which turns a store error into an Outcome; mustRun() adds a test
 * expectation, and load() and expectCases() build on both. scalar() takes a path of its own
 * because it needs a result row, and number() and objectCounts() read through it.
 */
#include "tests/app/migrations/SchemaStore.h"

#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below, so the child gets this process's environment.
extern char** environ;

namespace vesk::schematest
{

using namespace korvell::sql::sqlite::resultcode;

// An empty sentence means that expectCases compares the code alone.
Expect passes() { return { 0, {} }; }
// Expect keeps a view of the sentence, so the text must outlive the case; a string literal does.
Expect refused (std::string_view sentence) { return { constraintTrigger, sentence }; }
Expect checkFails() { return { constraintCheck, {} }; }
Expect notNullFails() { return { constraintNotNull, {} }; }
Expect uniqueFails() { return { constraintUnique, {} }; }
Expect foreignKeyFails() { return { constraintForeignKey, {} }; }
Expect restrictFails() { return { constraintTrigger, "FOREIGN KEY constraint failed" }; }

MigratedStore::MigratedStore (const korvell::sql::sqlite::StoreProfile& profile, std::span<const korvell::sql::Migration> chain)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-schema-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, which is why the pattern is a mutable
    // string and is copied to folder_ after the call.
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a temporary folder");
    folder_ = pattern;
    path_ = folder_ / "store.db";
    db_ = korvell::sql::sqlite::openStore (path_, profile, korvell::sql::sqlite::OpenMode::create);
    korvell::sql::migrate (db_, profile, chain);
}

MigratedStore::~MigratedStore()
{
    // The connection goes before its file does. The error_code overload below keeps a failed
    // removal from throwing out of a destructor.
    close();
    std::error_code ignored;
    std::filesystem::remove_all (folder_, ignored);
}

void MigratedStore::close()
{
    db_ = korvell::sql::sqlite::Db();
}

void MigratedStore::load (std::string_view rows)
{
    // A failing row is reported and not thrown, so the COMMIT is still tried and the transaction
    // does not stay open for the next call.
    mustRun ("BEGIN");
    mustRun (rows);
    mustRun ("COMMIT");
}

std::string MigratedStore::objectCounts()
{
    // Gives three numbers with spaces between, such as "12 5 3" for 12 tables, 5 indexes and 3
    // triggers.
    return scalar ("SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name <> 'schema_migrations')"
                   " || ' ' || (SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%')"
                   " || ' ' || (SELECT count(*) FROM sqlite_schema WHERE type = 'trigger')");
}

Outcome MigratedStore::run (std::string_view sql)
{
    Outcome outcome;
    try
    {
        db_.exec (sql);
    }
    catch (const korvell::sql::sqlite::StoreError& error)
    {
        // The kit quotes the statement before SQLite's own message; the cases compare the latter.
        const std::string prefix = "SQL failed (" + std::string (sql) + "): ";
        const std::string message = error.what();
        outcome.code = error.code();
        // rfind from position 0 asks whether the message starts with the prefix; a message in
        // another form is kept whole.
        outcome.message = message.rfind (prefix, 0) == 0 ? message.substr (prefix.size()) : message;
    }
    return outcome;
}

void MigratedStore::mustRun (std::string_view sql)
{
    const auto outcome = run (sql);
    EXPECT_EQ (outcome.code, 0) << outcome.message << "\n  in: " << sql;
}

std::string MigratedStore::scalar (std::string_view sql)
{
    try
    {
        // The kit reads columns by name, so the query becomes one named column of its first row.
        const std::string query (sql);
        // The query is pasted in twice as a subquery, so it must be one SELECT of one column with
        // no semicolon. A subquery without rows also yields NULL; EXISTS tells that apart from a
        // row that holds NULL.
        korvell::sql::sqlite::Statement statement (db_, "SELECT CAST ((" + query + ") AS TEXT) AS value, EXISTS (" + query + ") AS found");
        statement.step();
        if (statement.getInt64 ("found") == 0)
        {
            ADD_FAILURE() << "no row\n  in: " << sql;
            return {};
        }
        return statement.isNull ("value") ? "NULL" : statement.getText ("value");
    }
    catch (const std::exception& error)
    {
        ADD_FAILURE() << error.what() << "\n  in: " << sql;
        return {};
    }
}

std::int64_t MigratedStore::number (std::string_view sql)
{
    // Text that does not start with a number, "NULL" included, comes out as 0.
    return std::strtoll (scalar (sql).c_str(), nullptr, 10);
}

void MigratedStore::expectCases (std::span<const Case> cases)
{
    // One outer transaction, rolled back at the end, so no case waits for the disk.
    mustRun ("BEGIN");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mustRun ("SAVEPOINT schema_case");
        for (const auto setup : c.setup)
            mustRun (setup);
        // run() and not mustRun(), since a refusal may be the very result the case expects.
        const auto outcome = run (c.statement);
        EXPECT_EQ (outcome.code, c.expect.code) << outcome.message;
        if (! c.expect.sentence.empty())
        {
            EXPECT_EQ (outcome.message, c.expect.sentence);
        }
        // ROLLBACK TO undoes the work but leaves the savepoint standing; RELEASE removes it, so
        // the next case does not nest inside it.
        mustRun ("ROLLBACK TO schema_case; RELEASE schema_case");
    }
    mustRun ("ROLLBACK");
}

// argv[0] must be the path of the program, as posix_spawn does not search PATH. The status stays
// -1 when the pipe or the spawn fails, or when a signal ends the child.
ProgramResult runProgram (const std::vector<std::string>& argv)
{
    ProgramResult result;
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    // The pointers lead into argv's own strings, which outlive the spawn; the list must end in a
    // null.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);

    pid_t child = 0;
    const int spawned = ::posix_spawn (&child, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    if (spawned == 0)
    {
        char buffer[4096];
        // Reading ends when no write end is left open, hence the close of the parent's copy above.
        // The output is drained before waitpid, so a child that fills the pipe is not left blocked
        // while the parent waits for it.
        for (ssize_t n; (n = ::read (pipeEnds[0], buffer, sizeof buffer)) > 0;)
            result.output.append (buffer, std::size_t (n));
        int status = 0;
        if (::waitpid (child, &status, 0) == child && WIFEXITED (status))
            result.status = WEXITSTATUS (status);
    }
    ::close (pipeEnds[0]);
    return result;
}

} // namespace vesk::schematest
