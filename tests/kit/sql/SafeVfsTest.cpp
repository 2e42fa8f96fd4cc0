#include "TempDir.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvell::sql::sqlite
{
namespace
{
// The SQLite code a statement ends with, 0 when it runs through.
int codeOf (Db& db, const char* sql)
{
    try
    {
        db.exec (sql);
        return 0;
    }
    catch (const StoreError& e)
    {
        return static_cast<int> (e.code());
    }
}

TEST (SafeVfs, AJournalThatTurnsIntoAFifoAfterTheOpeningIsRefusedWithoutWaiting)
{
    struct Case
    {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        { "read", "SELECT count(*) FROM t" },
        { "write", "INSERT INTO t (x) VALUES (2)" },
    };
    for (const auto& c : cases)
    {
        TempDir dir;
        const auto path = dir.text ("store.db");
        auto db = openFile (path, OpenMode::create);
        db.exec ("CREATE TABLE t (x INTEGER); INSERT INTO t (x) VALUES (1)");

        const auto journal = path + "-journal";
        ASSERT_EQ (::mkfifo (journal.c_str(), 0600), 0);

        auto attempt = std::async (std::launch::async, [&] { return codeOf (db, c.sql); });
        // Generous: only a reader blocked on the FIFO can take this long.
        if (attempt.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            // A writer lets a blocked open return, so the test fails instead of hanging.
            const int writer = ::open (journal.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << c.name << ": the statement waits on the journal";
            attempt.wait();
            ::close (writer);
            continue;
        }
        EXPECT_EQ (attempt.get() & 0xff, 14) << c.name << ": SQLITE_CANTOPEN";

        struct stat status {};
        ASSERT_EQ (::lstat (journal.c_str(), &status), 0) << c.name;
        EXPECT_TRUE (S_ISFIFO (status.st_mode)) << c.name << ": the FIFO is left as it was";

        // The connection is sound again once a regular journal can be made there.
        ASSERT_EQ (::unlink (journal.c_str()), 0);
        EXPECT_EQ (codeOf (db, c.sql), 0) << c.name;
    }
}
}
}
