/*
 * Builds a small SQLite store from fixed statements, reads its bytes back for copying, and lists
 * SQL to run against such a store. The statements rely on the tables and ids made here.
 */
#include "fuzz/SmallLibrary.h"

#include "kit/sql/OpenStore.h"

#include <fstream>
#include <iterator>

namespace vesk::fuzzing
{
std::string makeSmallLibrary (const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove (path, ignored);
    // SQLite could take a journal left from an earlier store for a hot one and roll it back into
    // the new file.
    std::filesystem::remove (path.string() + "-journal", ignored);
    {
        auto db = korvell::sql::sqlite::openFile (path, korvell::sql::sqlite::OpenMode::create);
        // Both settings must come before the first table, since they shape the file as it is first
        // laid out.
        db.exec ("PRAGMA page_size = 16384; PRAGMA auto_vacuum = 2");
        db.exec ("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT); CREATE INDEX tx ON t (x); "
                 "CREATE TABLE b (id INTEGER PRIMARY KEY, samples BLOB)");
        db.exec ("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO t (id, x) SELECT i, printf ('%0300d', i) FROM n");
        // The blobs run from 40000 to 160000 bytes, so even the smallest outgrows a 16384-byte
        // page.
        db.exec ("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
                 "INSERT INTO b (id, samples) SELECT i, zeroblob (40000 * i) FROM n");
    }
    // Read after the block above, once the connection has gone out of scope.
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> smallLibraryWrites()
{
    // On a fresh store, the first adds 400 longer rows, the second widens each text from 300 to
    // 310 characters, and the third leaves 100 rows and two blobs.
    return {
        "INSERT INTO t (x) SELECT printf ('%0900d', id) FROM t",
        "UPDATE t SET x = printf ('%0310d', id)",
        "DELETE FROM t WHERE id > 100; DELETE FROM b WHERE id > 2",
    };
}
}
