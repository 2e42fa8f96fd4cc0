#include "TempDir.h"
#include "tests/support/ClockPast.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/SafeVfs.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>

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
std::string bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

TEST (SafeVfs, APinnedJournalIsPlayedOnlyWhileItsBytesAreTheOnesPinned)
{
    TempDir dir;
    const auto source = dir.text ("source.db"), path = dir.text ("store.db");
    const auto journal = path + "-journal";
    {
        // A write cut short once its first pages reached the file: a copy of both is hot.
        auto db = openFile (source, OpenMode::create);
        db.exec ("CREATE TABLE t (x BLOB); INSERT INTO t (x) VALUES (randomblob (100000))");
        db.exec ("PRAGMA cache_size = 2; BEGIN IMMEDIATE; UPDATE t SET x = randomblob (100000)");
        std::filesystem::copy_file (source, path);
        std::filesystem::copy_file (source + "-journal", journal);
        db.exec ("ROLLBACK");
    }
    struct stat pinned {};
    ASSERT_EQ (::stat (journal.c_str(), &pinned), 0);
    const int descriptor = ::open (journal.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (descriptor, 0);
    const auto digest = contentDigest (descriptor);
    ::close (descriptor);
    ASSERT_TRUE (digest.has_value());

    // One byte of a record's page rewritten in place, the size and times kept.
    const auto own = bytesOf (journal);
    auto edited = own;
    edited[own.size() / 2] = static_cast<char> (edited[own.size() / 2] ^ 0x5a);
    std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << edited;
    const struct timespec times[2] = { pinned.st_atim, pinned.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, journal.c_str(), times, 0), 0);
    const auto before = bytesOf (path);
    {
        const PinnedFile pin (journal, pinned, *digest);
        auto db = openFile (path, OpenMode::readWrite);
        EXPECT_EQ (codeOf (db, "SELECT count(*) FROM t") & 0xff, 14) << "SQLITE_CANTOPEN";
    }
    EXPECT_TRUE (bytesOf (path) == before) << "nothing was played";
    EXPECT_TRUE (bytesOf (journal) == edited);

    // Its own bytes again, but the file it is played onto rewritten in place since it was pinned,
    // its size and times kept.
    std::ofstream (journal, std::ios::binary | std::ios::in | std::ios::out) << own;
    ASSERT_EQ (::utimensat (AT_FDCWD, journal.c_str(), times, 0), 0);
    const int file = ::open (path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (file, 0);
    struct stat onto {};
    ASSERT_EQ (::fstat (file, &onto), 0);
    auto rewritten = before;
    rewritten.back() = static_cast<char> (rewritten.back() ^ 0x5a);
    waitPastChangeTime (onto); // so the rewrite gives it another status-change time
    ASSERT_EQ (::pwrite (file, rewritten.data() + rewritten.size() - 1, 1, static_cast<off_t> (rewritten.size() - 1)), 1);
    const struct timespec fileTimes[2] = { onto.st_atim, onto.st_mtim };
    ASSERT_EQ (::futimens (file, fileTimes), 0);
    {
        const PinnedFile pin (journal, pinned, *digest, file, onto);
        auto db = openFile (path, OpenMode::readWrite);
        EXPECT_EQ (codeOf (db, "SELECT count(*) FROM t") & 0xff, 14) << "SQLITE_CANTOPEN";
    }
    ::close (file);
    EXPECT_TRUE (bytesOf (path) == rewritten) << "nothing was played";
    EXPECT_TRUE (std::filesystem::exists (journal));
    std::ofstream (path, std::ios::binary | std::ios::in | std::ios::out) << before;

    // Its own bytes again, onto the file as it was: played.
    {
        const PinnedFile pin (journal, pinned, *digest);
        auto db = openFile (path, OpenMode::readWrite);
        EXPECT_EQ (codeOf (db, "SELECT count(*) FROM t"), 0);
    }
    EXPECT_FALSE (std::filesystem::exists (journal));
    EXPECT_TRUE (bytesOf (path) == bytesOf (source)) << "rolled back to the file's last commit";
}
}
}
