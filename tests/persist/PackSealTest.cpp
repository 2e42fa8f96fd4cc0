/*
 * Pins the byte stream behind the content seal by building the same bytes by hand and comparing
 * SHA-256 digests. The first test covers single values and name quoting; the fixture tests cover a
 * whole database, which SetUp fills and expectedStream spells out. The rows of one table go in out
 * of key order and another table has a quote in its name, so ordering and quoting are tested along
 * with the encoding.
 */
#include "kit/sql/OpenStore.h"
#include "kit/sql/RawStatement.h"
#include "persist/PackSeal.h"

#include "../kit/sql/TempDir.h"

#include <gtest/gtest.h>

#include <bit>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::Sha256;
using korvell::sql::sqlite::Db;

Db openNew (const TempDir& dir)
{
    return korvell::sql::sqlite::openFile (dir.file ("p.cabpack"), korvell::sql::sqlite::OpenMode::create);
}

// Takes ints so that 0xFF can be listed without a narrowing error. Built by push_back, the string
// keeps zero bytes, where a C string would end.
std::string bytes (std::initializer_list<int> values)
{
    std::string out;
    for (const auto v : values)
        out.push_back (static_cast<char> (v));
    return out;
}

TEST (PackSeal, FramesEachValueByItsStorageClass)
{
    TempDir dir;
    auto db = openNew (dir);
    struct Case
    {
        const char* sql;
        std::string stream;
    };
    // The first byte is a tag for the storage class. Integers and reals follow with eight bytes,
    // highest first: 1.0 has the bits 0x3FF0000000000000. Text and blobs follow with an eight-byte
    // length and their contents, so empty text and an empty blob differ by the tag alone. NULL is
    // just its tag.
    const Case cases[] = {
        { "SELECT 'abc'", bytes ({ 3, 0, 0, 0, 0, 0, 0, 0, 3 }) + "abc" },
        { "SELECT x''", bytes ({ 4, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "SELECT -1", bytes ({ 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }) },
        { "SELECT 1.0", bytes ({ 2, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 }) },
        { "SELECT NULL", bytes ({ 0 }) },
        { "SELECT ''", bytes ({ 3, 0, 0, 0, 0, 0, 0, 0, 0 }) },
    };
    for (const auto& c : cases)
    {
        RawStatement statement (db, c.sql);
        ASSERT_TRUE (statement.step());
        Sha256 digest;
        digestValue (digest, statement, 0);
        EXPECT_EQ (digest.finish(), Sha256::of (c.stream)) << c.sql;
    }
    EXPECT_EQ (quoteName ("a\"b"), "\"a\"\"b\"");
}

class SealedFile : public ::testing::Test
{
protected:
    TempDir dir;
    // Declared after dir, so the folder object exists when the file is opened and outlives the
    // connection.
    Db db = openNew (dir);

    void SetUp() override
    {
        db.exec ("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT, sha256 BLOB, applied_at INTEGER);"
                 "INSERT INTO schema_migrations VALUES (1, '0001_pack.sql', x'0102', 5);"
                 "CREATE TABLE mix_strip (mix_id INTEGER, channel_id INTEGER, gain REAL, PRIMARY KEY (mix_id, channel_id));"
                 "INSERT INTO mix_strip VALUES (2, 1, 0.5), (1, 2, -3.0);"
                 "CREATE TABLE \"odd\"\"name\" (id INTEGER PRIMARY KEY, t TEXT, created_at INTEGER);"
                 "INSERT INTO \"odd\"\"name\" VALUES (1, 'x', 7);"
                 "CREATE TABLE pack_seal (id INTEGER PRIMARY KEY, seal BLOB);");
    }

    // The stream written out by hand, in the order the seal must take.
    static std::string expectedStream()
    {
        // Shifts of 56 down to 0 put the highest byte first whatever the host's byte order: 1
        // becomes seven zero bytes and a 1.
        const auto integer = [] (std::uint64_t v)
        {
            std::string s (1, '\x01');
            for (int i = 0; i < 8; ++i)
                s.push_back (static_cast<char> (v >> (56 - 8 * i)));
            return s;
        };
        const auto text = [] (const std::string& t, char tag = 3)
        {
            std::string s (1, tag);
            for (int i = 0; i < 8; ++i)
                s.push_back (static_cast<char> (static_cast<std::uint64_t> (t.size()) >> (56 - 8 * i)));
            return s + t;
        };
        // The double's bits go in unchanged, so no rounding or decimal text comes between the
        // stored gain and the digest.
        const auto real = [] (double d)
        {
            const auto v = std::bit_cast<std::uint64_t> (d);
            std::string s (1, '\x02');
            for (int i = 0; i < 8; ++i)
                s.push_back (static_cast<char> (v >> (56 - 8 * i)));
            return s;
        };
        // The migration record has no table name before it, and its applied_at of 5 is absent.
        std::string stream = integer (1) + text ("0001_pack.sql") + text ("\x01\x02", 4);
        // A table starts with its plain name and a zero byte. The row with mix_id 1 comes first
        // although SetUp inserted it second.
        stream += std::string ("mix_strip") + '\0' + integer (1) + integer (2) + real (-3.0) + integer (2) + integer (1) + real (0.5);
        stream += std::string ("odd\"name") + '\0' + integer (1) + text ("x") + integer (7);
        return stream;
    }
};

TEST_F (SealedFile, FeedsTheRecordsAndEveryTableByNameInKeyOrder)
{
    // "mix_strip" sorts before "odd\"name" in byte order; the seal's own table is left out.
    EXPECT_EQ (contentDigest (db), Sha256::of (expectedStream()));
    // The seal's table and the migrations table are listed here, so leaving them out of the table
    // part is the work of contentDigest.
    EXPECT_EQ (tableNames (db), (std::vector<std::string> { "mix_strip", "odd\"name", "pack_seal", "schema_migrations" }));
}

TEST_F (SealedFile, ChangesWithTheContentsOnly)
{
    const auto sealed = contentDigest (db);
    // A row in pack_seal, the user_version and applied_at all lie outside the stream, so three
    // changes at once must leave the digest alone.
    db.exec ("INSERT INTO pack_seal VALUES (1, x'00'); PRAGMA user_version = 3; UPDATE schema_migrations SET applied_at = 9");
    EXPECT_EQ (contentDigest (db), sealed);

    for (const char* change : { "UPDATE mix_strip SET gain = 0.25 WHERE mix_id = 1",
                                "UPDATE schema_migrations SET name = '0001_other.sql'",
                                "INSERT INTO \"odd\"\"name\" VALUES (2, NULL, 8)",
                                "DELETE FROM mix_strip WHERE mix_id = 2" })
    {
        // Taken anew for each change, because the changes pile up in the same database.
        const auto before = contentDigest (db);
        db.exec (change);
        EXPECT_NE (contentDigest (db), before) << change;
    }
}

TEST_F (SealedFile, HashTableCanLeaveTheTimesOut)
{
    Sha256 every, fixed;
    hashTable (db, "odd\"name", every, true);
    hashTable (db, "odd\"name", fixed, false);
    // The name and its zero byte are fed even when the times are left out; after them come just id
    // and t, without the created_at of 7.
    auto without = std::string ("odd\"name") + '\0';
    Sha256 expected;
    expected.update (without);
    RawStatement row (db, "SELECT id, t FROM \"odd\"\"name\"");
    ASSERT_TRUE (row.step());
    digestValue (expected, row, 0);
    digestValue (expected, row, 1);
    EXPECT_EQ (fixed.finish(), expected.finish());
    EXPECT_NE (every.finish(), fixed.finish());
}
}
}
