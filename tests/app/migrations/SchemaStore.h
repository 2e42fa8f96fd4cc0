#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Migration.h"
#include "kit/sql/StoreProfile.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::schematest
{

// What one run of SQL came to: SQLite's extended result code (0 when it passed) and its message.
struct Outcome
{
    int code = 0;
    std::string message;
};

// What a case expects. A trigger's refusal is checked by its exact sentence; SQLite's own
// constraint failures carry no sentence of the schema and are checked by their extended code.
struct Expect
{
    int code = 0;
    std::string_view sentence;
};

Expect passes();
Expect refused (std::string_view sentence);
Expect checkFails();
Expect notNullFails();
Expect uniqueFails();
Expect foreignKeyFails();
// A delete that an ON DELETE RESTRICT reference refuses: SQLite runs RESTRICT as a trigger of its
// own, so it reports the trigger code with its fixed text.
Expect restrictFails();

// One statement run on top of a few setup statements that must all pass.
struct Case
{
    std::string_view name;
    std::vector<std::string_view> setup;
    std::string_view statement;
    Expect expect;
};

// A store file created and migrated through the store kit under its profile, in a private folder
// that goes with the object.
class MigratedStore
{
public:
    MigratedStore (const korvell::sql::sqlite::StoreProfile& profile, std::span<const korvell::sql::Migration> chain);
    ~MigratedStore();
    MigratedStore (const MigratedStore&) = delete;
    MigratedStore& operator= (const MigratedStore&) = delete;

    korvell::sql::sqlite::Db& db() { return db_; }
    const std::filesystem::path& path() const { return path_; }
    // Closes the connection (the file stays until the object goes).
    void close();

    // Runs rows that must all be written, in one transaction.
    void load (std::string_view rows);
    // "tables indexes triggers" of the schema's own: without sqlite_sequence, the automatic
    // indexes of UNIQUE and PRIMARY KEY, and the migration runner's record table.
    std::string objectCounts();

    Outcome run (std::string_view sql);
    // Runs SQL that must pass; a failure fails the current test with the message.
    void mustRun (std::string_view sql);
    // The first column of the first row as text, "NULL" for NULL; an error fails the current test.
    std::string scalar (std::string_view sql);
    std::int64_t number (std::string_view sql);

    // Each case in a savepoint that is rolled back afterwards, so the cases do not meet.
    void expectCases (std::span<const Case> cases);

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    korvell::sql::sqlite::Db db_;
};

// Runs a program with arguments (no shell) and returns its exit status and standard output.
struct ProgramResult
{
    int status = -1;
    std::string output;
};
ProgramResult runProgram (const std::vector<std::string>& argv);

} // namespace vesk::schematest
