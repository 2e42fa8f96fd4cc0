#include "TestFolders.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/CheckedPages.h"

#include <fstream>

// The page check against SQLite's own check of the whole file, on plain files of every page size
// with a walked table of blobs at each payload boundary, a table and an index it leaves to
// SQLite, and free pages.
namespace vesk::library::transfer::detail
{
namespace
{
namespace fs = std::filesystem;
namespace sqlite = korvell::sql::sqlite;

class CheckedPages : public testing::TempFolders
{
protected:
    // The bytes a row of the walked table takes as a record: its header (its size, the rowid's
    // NULL and the blob's type) and the blob.
    static std::int64_t payloadOf (std::int64_t blob)
    {
        const auto varintBytes = [] (std::int64_t v) { return v < 0x80 ? 1 : v < 0x4000 ? 2 : v < 0x200000 ? 3 : 4; };
        return 2 + varintBytes (2 * blob + 12) + blob;
    }

    // The blob whose record is exactly the payload, or the nearest longer one.
    static std::int64_t blobFor (std::int64_t payload)
    {
        std::int64_t blob = std::max<std::int64_t> (0, payload - 6);
        while (payloadOf (blob) < payload)
            ++blob;
        return blob;
    }

    // Payloads on each side of every boundary of a leaf cell: all on its page, the first byte
    // on an overflow page, the share kept on the page switching from the surplus to the least,
    // and overflow pages filled to the last byte.
    static std::vector<std::int64_t> boundaries (std::int64_t pageSize)
    {
        const auto usable = pageSize;
        const auto maxLeaf = usable - 35;
        const auto minLeaf = (usable - 12) * 32 / 255 - 23;
        std::vector<std::int64_t> payloads { 1, maxLeaf - 1, maxLeaf, maxLeaf + 1 };
        for (std::int64_t pages = 1; pages <= 3; ++pages)
            for (const auto d : { std::int64_t { -1 }, std::int64_t { 0 }, std::int64_t { 1 }, maxLeaf - minLeaf, maxLeaf - minLeaf + 1 })
                payloads.push_back (minLeaf + pages * (usable - 4) + d);
        return payloads;
    }

    // A file of the page size whose table s holds a row at every boundary, and some rows more
    // deleted again so free pages lie among them; t and its index hold long texts.
    std::string makeFile (std::int64_t pageSize) const
    {
        const auto path = (data / ("pages" + std::to_string (pageSize) + ".db")).string();
        auto db = sqlite::openFile (path, sqlite::OpenMode::create);
        db.exec ("PRAGMA page_size = " + std::to_string (pageSize) + "; PRAGMA auto_vacuum = 2");
        db.exec ("CREATE TABLE s (id INTEGER PRIMARY KEY, b BLOB); CREATE TABLE t (x TEXT); CREATE INDEX t_x ON t (x)");
        db.exec ("BEGIN");
        sqlite::Statement insert (db, "INSERT INTO s (b) VALUES (zeroblob(:n))");
        for (int round = 0; round < 3; ++round)
            for (const auto payload : boundaries (pageSize))
            {
                insert.bind (":n", blobFor (payload));
                insert.step();
                insert.reset();
            }
        db.exec ("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                 "INSERT INTO t (x) SELECT printf('%.*c', 3 * " + std::to_string (pageSize) + " / 4 + i, 'x') FROM n");
        db.exec ("COMMIT");
        db.exec ("DELETE FROM s WHERE id % 3 = 0; DELETE FROM t WHERE rowid % 4 = 0");
        return path;
    }

    // SQLite's own first word on the file, and the page check's (none for a sound file).
    static std::pair<std::string, std::optional<std::string>> verdicts (const std::string& path)
    {
        auto db = sqlite::openFile (path, sqlite::OpenMode::readOnly);
        auto sqliteSays = sqlite::pragmaText (db, "integrity_check(1)", "integrity_check");
        // Its answer names the database first once it is not "ok".
        if (const auto line = sqliteSays.find ('\n'); line != std::string::npos)
            sqliteSays.erase (0, line + 1);
        std::vector<Tree> all;
        sqlite::Statement trees (db, "SELECT name, rootpage FROM sqlite_schema WHERE rootpage > 0");
        while (trees.step())
            all.push_back ({ trees.getText ("name"), static_cast<std::uint32_t> (trees.getInt64 ("rootpage")) });
        std::vector<Tree> walked;
        for (const auto& tree : all)
            if (tree.name == "s")
                walked.push_back (tree);
        return { sqliteSays, pageFault (db, walked, all) };
    }

    static std::uint32_t get4 (std::fstream& file, std::streamoff at)
    {
        unsigned char b[4] {};
        file.seekg (at);
        file.read (reinterpret_cast<char*> (b), 4);
        return (std::uint32_t { b[0] } << 24) | (std::uint32_t { b[1] } << 16) | (std::uint32_t { b[2] } << 8) | b[3];
    }

    static void put4 (std::fstream& file, std::streamoff at, std::uint32_t value)
    {
        const unsigned char b[4] { static_cast<unsigned char> (value >> 24), static_cast<unsigned char> (value >> 16),
                                   static_cast<unsigned char> (value >> 8), static_cast<unsigned char> (value) };
        file.seekp (at);
        file.write (reinterpret_cast<const char*> (b), 4);
    }

    // One more page at the end, zeroed, and the header's page count raised to hold it.
    static void appendPage (const std::string& path, std::int64_t pageSize)
    {
        std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
        const auto pages = get4 (file, 28) + 1;
        put4 (file, 28, pages);
        file.seekp (static_cast<std::streamoff> (pages - 1) * pageSize);
        file.write (std::string (static_cast<std::size_t> (pageSize), '\0').data(), pageSize);
    }

    // The free list's first trunk forgets its last leaf (or, with none, the list its first
    // trunk), and the header's free-page count follows: the page stays where it was.
    static void dropFreePage (const std::string& path, std::int64_t pageSize)
    {
        std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
        const auto trunk = get4 (file, 32);
        ASSERT_NE (trunk, 0u) << "the file has free pages";
        const auto at = static_cast<std::streamoff> (trunk - 1) * pageSize;
        if (const auto leaves = get4 (file, at + 4); leaves > 0)
            put4 (file, at + 4, leaves - 1);
        else
            put4 (file, 32, get4 (file, at));
        put4 (file, 36, get4 (file, 36) - 1);
    }
};

TEST_F (CheckedPages, EveryPageSizeAndPayloadBoundaryIsSoundAndAPageLeftOverIsNamedAsSQLiteNamesIt)
{
    for (const std::int64_t pageSize : { 512, 1024, 4096, 16384, 65536 })
    {
        SCOPED_TRACE (pageSize);
        const auto path = makeFile (pageSize);
        {
            const auto [sqliteSays, fault] = verdicts (path);
            ASSERT_EQ (sqliteSays, "ok");
            EXPECT_EQ (fault, std::nullopt);
        }
        for (const auto damage : { &appendPage, &dropFreePage })
        {
            const auto damaged = path + (damage == &appendPage ? ".appended" : ".dropped");
            fs::copy_file (path, damaged);
            damage (damaged, pageSize);
            const auto [sqliteSays, fault] = verdicts (damaged);
            EXPECT_NE (sqliteSays.find (": never used"), std::string::npos) << sqliteSays;
            EXPECT_EQ (fault.value_or ("none"), sqliteSays);
        }
    }
}
}
}
