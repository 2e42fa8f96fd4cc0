/*
 * Checks that migration names are parsed, ordered and numbered by strict rules, and that a breach
 * is reported with an exact kind, version and message. parseMigrationName turns one file name into
 * a version and a record name, buildChain does so for a set of files and sorts the result, and
 * checkNumbering looks at bare version numbers. The refusal tests walk a table of inputs and
 * compare the thrown MigrationError field by field, so a reworded message breaks them as surely as
 * a changed rule.
 */
#include "kit/sql/Migration.h"

#include "kit/sql/Migrate.h"
#include "kit/sql/MigrationError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvell::sql;
using Kind = MigrationError::Kind;

TEST (MigrationName, ReadsVersionAndRecordName)
{
    struct Case
    {
        const char* file;
        std::int32_t version;
        const char* name;
    };
    // Leading zeros carry no meaning, so 00001 is version 1 just like 0001. Digits after the first
    // '_' belong to the name: add_mix_2 keeps its 2. 2147483647 is the largest version a signed
    // 32-bit number holds.
    for (const auto& c : std::vector<Case> {
             { "0001_library.sql", 1, "library" },
             { "0001_pack.sql", 1, "pack" },
             { "00001_x.sql", 1, "x" },
             { "0042_add_mix_2.sql", 42, "add_mix_2" },
             { "2147483647_a.sql", 2147483647, "a" },
         })
    {
        const auto parsed = parseMigrationName (c.file);
        EXPECT_EQ (parsed.version, c.version) << c.file;
        EXPECT_EQ (parsed.name, c.name) << c.file;
    }
}

TEST (MigrationName, RefusesEveryOtherNameWithTheRule)
{
    // 2147483648 is one past the signed 32-bit range and the twenty nines do not fit 64 bits
    // either, so parsing must refuse and not wrap. 0000 has enough digits but gives version 0, and
    // numbering starts at 1.
    for (const char* file : { "2147483648_a.sql", "99999999999999999999_a.sql", "001_a.sql", "0000_a.sql", "0001_.sql",
                              "0001_A.sql", "0001-a.sql", "0001_a.SQL", ".sql", "0001.sql", "0001_a.sql.txt", "0001_a b.sql",
                              "_0001_a.sql", "" })
    {
        try
        {
            parseMigrationName (file);
            ADD_FAILURE() << file << " accepted";
        }
        catch (const MigrationError& error)
        {
            EXPECT_EQ (error.kind(), Kind::fileName) << file;
            // No version is reported for a bad name, even where its digits are fine: 0001_A.sql
            // gives 0, not 1.
            EXPECT_EQ (error.version(), 0);
            EXPECT_EQ (std::string (error.what()), "migration file \"" + std::string (file)
                                                       + "\" is not named NNNN_name.sql (four or more digits, '_', a name of a-z 0-9 _, .sql)");
        }
    }
}

TEST (MigrationChain, IsSortedByVersionAndNumberedWithoutGaps)
{
    // Given in reverse, so the order of the result cannot come from the order of the input.
    const auto chain = buildChain ({ { "0002_b.sql", "B" }, { "0001_a.sql", "A" } });
    ASSERT_EQ (chain.size(), 2u);
    EXPECT_EQ (chain[0].version, 1);
    EXPECT_EQ (chain[0].name, "a");
    EXPECT_EQ (chain[0].sql, "A");
    EXPECT_EQ (chain[1].name, "b");
    EXPECT_TRUE (buildChain ({}).empty());

    struct Case
    {
        std::vector<MigrationFile> files;
        Kind kind;
        std::int32_t version;
        const char* message;
    };
    const std::vector<Case> refused {
        { { { "0001_a.sql", "A" }, { "0001_b.sql", "B" } }, Kind::versionTwice, 1, "the program's migrations: version 1 appears twice" },
        { { { "0002_a.sql", "A" } }, Kind::versionMissing, 1,
          "the program's migrations: versions must run 1, 2, 3... and version 1 is missing (the next is 2)" },
        { { { "0001_a.sql", "A" }, { "bad.sql", "B" } }, Kind::fileName, 0,
          "migration file \"bad.sql\" is not named NNNN_name.sql (four or more digits, '_', a name of a-z 0-9 _, .sql)" },
    };
    for (const auto& c : refused)
    {
        try
        {
            buildChain (c.files);
            ADD_FAILURE() << c.message;
        }
        catch (const MigrationError& error)
        {
            EXPECT_EQ (error.kind(), c.kind);
            EXPECT_EQ (error.version(), c.version);
            EXPECT_STREQ (error.what(), c.message);
        }
    }
}

TEST (MigrationChain, NumberingNamesTheRepeatedOrMissingVersion)
{
    struct Case
    {
        std::vector<std::int32_t> versions;
        Kind kind;
        std::int32_t version;
        const char* message;
    };
    // The first place where the list departs from 1, 2, 3 decides the error: in { 1, 3 } the
    // second place holds 3, so 2 is missing and 3 is the next. The label "L" opens the message,
    // where buildChain's errors say "the program's migrations".
    const std::vector<Case> cases {
        { { 1, 2, 2 }, Kind::versionTwice, 2, "L: version 2 appears twice" },
        { { 1, 3 }, Kind::versionMissing, 2, "L: versions must run 1, 2, 3... and version 2 is missing (the next is 3)" },
        { { 2 }, Kind::versionMissing, 1, "L: versions must run 1, 2, 3... and version 1 is missing (the next is 2)" },
    };
    for (const auto& c : cases)
    {
        try
        {
            checkNumbering (c.versions, "L");
            ADD_FAILURE() << c.message;
        }
        catch (const MigrationError& error)
        {
            EXPECT_EQ (error.kind(), c.kind);
            EXPECT_EQ (error.version(), c.version);
            EXPECT_STREQ (error.what(), c.message);
        }
    }
    EXPECT_NO_THROW (checkNumbering (std::vector<std::int32_t> {}, "L"));
    EXPECT_NO_THROW (checkNumbering (std::vector<std::int32_t> { 1, 2, 3 }, "L"));
}
