/*
 * Compares RolledBack, a view of a database file as its rollback journal would restore it, with
 * what SQLite leaves after doing the rollback itself. cutShort takes a file and its journal from
 * the middle of a transaction, and the tests may damage these bytes before use. One copy is opened
 * read-write so that SQLite rolls it back; another is read through the view and must stay
 * untouched. The byte comparisons come first, and the later tests open a connection on the view to
 * check queries, refused writes and the counting of pages.
 */
#include "kit/sql/RolledBack.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace korvell::sql::sqlite
{
namespace
{
namespace fs = std::filesystem;

std::string bytesOf (const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so a missing journal and an empty one
    // look alike here.
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeBytes (const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so the bytes are flushed and the file closed before the next
    // statement opens it.
    std::ofstream (path, std::ios::binary | std::ios::trunc) << bytes;
}

std::int64_t scalar (Db& db, const std::string& sql)
{
    // The query must name its result column v, as the callers do with AS v.
    Statement s (db, sql);
    EXPECT_TRUE (s.step()) << sql;
    return s.getInt64 ("v");
}

// Owns one read-only descriptor until the end of the scope; a copy would close the same number
// twice. The tests declare the descriptors before the view read from them, so they are closed
// after the view is gone.
struct Descriptor
{
    int fd;
    explicit Descriptor (const fs::path& path) : fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() { ::close (fd); }
};

// A store of 1000 rows, and the copy of it and its journal taken in the middle of a write whose
// pages already reached the file: `change` runs inside the transaction on a cache of two pages, so
// SQLite spills (and syncs the journal, starting a new segment of it) again and again.
struct CutShort
{
    // Whole contents of both files, not paths, so a test can damage them and write them out as
    // often as it likes. rowsBefore is counted before the write begins and is what a complete
    // rollback must bring back.
    std::string file, journal;
    std::int64_t rowsBefore = 0;
};

CutShort cutShort (const TempDir& dir, const std::string& change, int pageSize)
{
    const auto path = dir.text ("live.db");
    std::error_code ignored;
    // The same path is used again when a directory serves several calls, and a stale journal must
    // not meet a new database. On the first call there is nothing to remove, which is why the
    // error is ignored.
    fs::remove (path, ignored);
    fs::remove (path + "-journal", ignored);
    auto db = openFile (path, OpenMode::create);
    // Has to precede the first table, since the page size is fixed once the database has content.
    db.exec ("PRAGMA page_size = " + std::to_string (pageSize));
    db.exec ("CREATE TABLE t (id INTEGER PRIMARY KEY, x BLOB); CREATE INDEX tx ON t (x)");
    // The 1000 blobs of 300 bytes are stored in the table and again in the index tx, some 600,000
    // bytes together. Two cached pages hold 32,768 bytes at most, so a change to these rows has to
    // spill.
    db.exec ("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
             "INSERT INTO t (id, x) SELECT i, randomblob (300) FROM n");
    CutShort made;
    made.rowsBefore = scalar (db, "SELECT count(*) AS v FROM t");
    // The explicit transaction keeps the change uncommitted. Without it the statement would commit
    // by itself and delete the journal before it could be copied.
    db.exec ("PRAGMA cache_size = 2; BEGIN IMMEDIATE");
    db.exec (change);
    // Both files are read while the transaction is open: the database mixes old and new pages, and
    // the journal holds the old content. After the ROLLBACK below the file would be restored and
    // the journal gone.
    made.file = bytesOf (path);
    made.journal = bytesOf (path + "-journal");
    db.exec ("ROLLBACK");
    return made;
}

// Whether the view reads what the file holds: its size, its first 16 MiB and its last 1 MiB (a
// start size spoiled upwards makes both a sparse file of any size).
::testing::AssertionResult sameBytes (const RolledBack& view, const fs::path& file)
{
    const auto size = static_cast<std::int64_t> (fs::file_size (file));
    if (view.size() != size)
        return ::testing::AssertionFailure() << "the view holds " << view.size() << " bytes, the file " << size;
    std::ifstream in (file, std::ios::binary);
    // Reads the same range from the file and through the view. wanted is declared first because
    // its size also sets the size of seen.
    const auto part = [&] (std::int64_t from, std::int64_t to) {
        std::string wanted (static_cast<std::size_t> (to - from), '\0'), seen (wanted.size(), '\0');
        in.seekg (from);
        in.read (wanted.data(), static_cast<std::streamsize> (wanted.size()));
        view.readAt (reinterpret_cast<unsigned char*> (seen.data()), seen.size(), from);
        return seen == wanted;
    };
    // Below 1 MiB both ranges cover the whole file. For a file of 20 MiB the head is bytes 0 to 16
    // MiB and the tail the last one, so what lies between is not compared.
    constexpr std::int64_t kHead = 16 << 20, kTail = 1 << 20;
    if (! part (0, std::min (size, kHead)) || ! part (std::max<std::int64_t> (0, size - kTail), size))
        return ::testing::AssertionFailure() << "the bytes differ";
    return ::testing::AssertionSuccess();
}

// How many journal segments the copy holds: headers at the 512-byte sectors SQLite writes them in.
int segments (const std::string& journal)
{
    static const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    int n = 0;
    // The bound keeps the eight compared bytes inside the journal; one of 1536 bytes is probed at
    // 0, 512 and 1024.
    for (std::size_t at = 0; at + 8 <= journal.size(); at += 512)
        n += std::memcmp (journal.data() + at, magic, 8) == 0 ? 1 : 0;
    return n;
}

// The library's own page size, and a smaller one whose records fall across more sectors.
constexpr int kPageSizes[] = { 16384, 4096 };

TEST (RolledBack, ShowsByteForByteWhatSqlitesOwnRollbackLeaves)
{
    for (const int pageSize : kPageSizes)
    {
        SCOPED_TRACE ("pages of " + std::to_string (pageSize) + " bytes");
        struct Case
        {
            const char* name;
            // rollsBack and restores differ for damaged journals: valid records before the damage
            // are still written back, so pages are restored although the database as a whole is
            // not. Such a result is compared byte by byte but not queried.
            const char* change;
            // Changes the journal copy before either side reads it.
            std::function<void (std::string& file, std::string& journal)> spoil;
            bool rollsBack; // the rolled-back file holds the rows of before the write
            bool restores;  // the rollback writes pages back
        };
        const auto noSpoil = [] (std::string&, std::string&) {};
        // A byte the checksum reads (every 200th from the end) in the last record of the first
        // segment with two records or more.
        const auto spoilARecord = [pageSize] (std::string&, std::string& journal) {
            // Reads a big-endian 32-bit number. The bytes pass through uint8_t first, because a
            // negative char would spread its sign over the higher bits.
            const auto field = [&] (std::size_t at) {
                return (std::uint32_t (std::uint8_t (journal[at])) << 24) | (std::uint32_t (std::uint8_t (journal[at + 1])) << 16)
                       | (std::uint32_t (std::uint8_t (journal[at + 2])) << 8) | std::uint8_t (journal[at + 3]);
            };
            for (std::size_t header = 0; header + 512 <= journal.size();)
            {
                // The record count stands 8 bytes into the header, after the magic. A record is a
                // 4-byte page number, the page and a 4-byte checksum, hence pageSize + 8.
                const auto records = field (header + 8);
                const auto end = header + 512 + records * static_cast<std::size_t> (pageSize + 8);
                if (records >= 2)
                {
                    // The last 4 bytes before end are the checksum, so this lands 200 bytes before
                    // the end of the page. The xor with a non-zero value is certain to change the
                    // byte.
                    journal[end - 4 - 200] ^= 0x5a;
                    return;
                }
                // The next header starts on a sector boundary. Two records of 16384-byte pages
                // from header 0 end at 512 + 2 * 16392 = 33296, which is rounded up to 33792.
                header = (end + 511) / 512 * 512;
            }
            FAIL() << "no segment of two records";
        };
        // The first three journals are intact and must restore a complete database. Cutting 3000
        // bytes is less than one record of either size, 4104 or 16392 bytes. The shortened file
        // loses three pages and 100 bytes more, so it also ends inside a page.
        const Case cases[] = {
            { "a write that grew the file", "INSERT INTO t (x) SELECT randomblob (2000) FROM t", noSpoil, true, true },
            { "a write over existing pages", "UPDATE t SET x = randomblob (310)", noSpoil, true, true },
            { "a write that freed pages", "DELETE FROM t WHERE id > 500", noSpoil, true, true },
            { "a journal cut inside a record", "UPDATE t SET x = randomblob (310)",
              [] (std::string&, std::string& journal) { journal.resize (journal.size() - 3000); }, false, true },
            { "a record whose checksum fails", "UPDATE t SET x = randomblob (310)", spoilARecord, false, true },
            { "a journal whose first byte is zero", "UPDATE t SET x = randomblob (310)",
              [] (std::string&, std::string& journal) { journal[0] = '\0'; }, false, false },
            { "a journal with no valid header", "UPDATE t SET x = randomblob (310)",
              [] (std::string&, std::string& journal) { journal[3] ^= 0x01; }, false, false },
            { "a file shorter than the journal's start", "UPDATE t SET x = randomblob (310)",
              [pageSize] (std::string& file, std::string&) { file.resize (file.size() - 3 * static_cast<std::size_t> (pageSize) - 100); }, false, true },
            { "a journal naming a super-journal that is gone", "UPDATE t SET x = randomblob (310)",
              // What a commit of several files together appends: the lock page's number, the name,
              // its length, its checksum (the sum of its bytes) and the magic.
              [pageSize] (std::string&, std::string& journal) {
                  // A super-journal that no longer exists tells SQLite that the commit over
                  // several files was finished. The journal is then stale and nothing may be
                  // restored from it, so the path has to be one that is not there.
                  const std::string name = "/nonexistent/halcyra-super-journal";
                  const auto be32 = [] (std::uint32_t v) {
                      return std::string { char (v >> 24), char (v >> 16), char (v >> 8), char (v) };
                  };
                  std::uint32_t sum = 0;
                  for (const char c : name)
                      sum += static_cast<std::uint32_t> (static_cast<int> (c));
                  // The lock page is the one holding the byte at 1 GiB: 65537 for pages of 16384
                  // bytes and 262145 for pages of 4096.
                  journal += be32 (static_cast<std::uint32_t> (0x40000000 / pageSize + 1)) + name + be32 (std::uint32_t (name.size())) + be32 (sum)
                             + std::string ("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
              },
              false, false },
            { "a journal beside an empty file", "UPDATE t SET x = randomblob (310)", [] (std::string& file, std::string&) { file.clear(); },
              false, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const TempDir dir;
            auto made = cutShort (dir, c.change, pageSize);
            // Checked before the damage, because the cases that shorten the file count in whole
            // pages.
            ASSERT_EQ (made.file.size() % static_cast<std::size_t> (pageSize), 0u);
            c.spoil (made.file, made.journal);
            // True for changes that start with UPDATE. More than two segments make the view go
            // from one header to the next, which a single segment would leave untested.
            if (std::string (c.change).rfind ("UPDATE", 0) == 0)
            {
                EXPECT_GT (segments (made.journal), 2) << "the journal holds several segments";
            }

            // SQLite's own rollback of one copy, by the first read of a read-write connection.
            const auto byHand = dir.file ("by-sqlite.db");
            writeBytes (byHand, made.file);
            writeBytes (byHand.string() + "-journal", made.journal);
            {
                auto db = openFile (byHand, OpenMode::readWrite);
                (void) pragmaInt (db, "page_count", "page_count");
            }
            const auto wanted = bytesOf (byHand);

            // The view of another copy, which stays as it was.
            const auto viewed = dir.file ("viewed.db");
            writeBytes (viewed, made.file);
            writeBytes (viewed.string() + "-journal", made.journal);
            const Descriptor file (viewed), journal (viewed.string() + "-journal");
            const auto view = RolledBack::read (file.fd, journal.fd);
            // Stops the case on a wrong size, since the buffer below is sized by SQLite's result
            // and a comparison would mean little.
            ASSERT_EQ (view.size(), static_cast<std::int64_t> (wanted.size()));
            std::string seen (wanted.size(), '\0');
            EXPECT_EQ (view.readAt (reinterpret_cast<unsigned char*> (seen.data()), seen.size(), 0), seen.size());
            EXPECT_TRUE (seen == wanted) << "the view reads what the rollback wrote";
            EXPECT_EQ (view.pagesRestored() > 0, c.restores);

            const Descriptor rolled (byHand);
            EXPECT_TRUE (view.heldBy (rolled.fd)) << "the rolled-back file is what the view showed";
            // Where nothing was restored, the view may equal the file as it stands, so the
            // opposite answer is expected only after a restore.
            if (view.pagesRestored() > 0)
            {
                EXPECT_FALSE (view.heldBy (file.fd)) << "the file itself is not rolled back yet";
            }
            EXPECT_TRUE (bytesOf (viewed) == made.file && bytesOf (viewed.string() + "-journal") == made.journal) << "the view writes nothing";

            // A partly restored database may be inconsistent, so SQL runs on the intact cases
            // alone. The files beside the view are still not rolled back at this point, so the row
            // count has to come from the view.
            if (c.rollsBack)
            {
                auto db = view.open (viewed.string());
                EXPECT_EQ (pragmaText (db, "integrity_check", "integrity_check"), "ok");
                EXPECT_EQ (scalar (db, "SELECT count(*) AS v FROM t"), made.rowsBefore);
            }
        }
    }
}

TEST (RolledBack, AgreesWithSqlitesOwnRollbackOnJournalsSpoiledAtRandom)
{
    for (const int pageSize : kPageSizes)
    {
        SCOPED_TRACE ("pages of " + std::to_string (pageSize) + " bytes");
        const TempDir dir;
        // Changes 333 of the 1000 rows, the ids 3 to 999 that divide by three.
        const auto made = cutShort (dir, "UPDATE t SET x = randomblob (310) WHERE id % 3 = 0", pageSize);
        // The fixed seed repeats the choice of damage with the same standard library. The page
        // contents come from randomblob and differ from run to run, so a failing round is not
        // reproduced exactly.
        std::mt19937 random (20270101);
        // Gives 0 to n - 1, both included. n must be at least 1, as n - 1 would wrap around for 0.
        const auto below = [&] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
        int compared = 0;
        for (int round = 0; round < 60; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            auto journal = made.journal;
            // A header field of the first or a later segment, a byte anywhere, or the journal's end.
            switch (round % 4)
            {
                // Stays within the first 28 bytes, the header's magic and fields. The new value
                // can equal the old one, which leaves the journal intact for that round.
                case 0: journal[below (28)] = static_cast<char> (below (256)); break;
                // Skips the 8 bytes of the magic and changes one of the next 20. The sector is
                // drawn from the whole journal, so it may hold page data and not a header. The xor
                // value is 1 to 255, so the byte does change.
                case 1: journal[512 * below (journal.size() / 512) + 8 + below (20)] ^= static_cast<char> (1 + below (255)); break;
                case 2: for (int n = 0; n < 8; ++n) journal[below (journal.size())] = static_cast<char> (below (256)); break;
                // The new length is below the old one and can be 0.
                case 3: journal.resize (below (journal.size())); break;
            }

            const auto byHand = dir.file ("by-sqlite.db");
            writeBytes (byHand, made.file);
            writeBytes (byHand.string() + "-journal", journal);
            try
            {
                auto db = openFile (byHand, OpenMode::readWrite);
                (void) pragmaInt (db, "page_count", "page_count");
            }
            catch (const StoreError&)
            {
                continue; // SQLite could not roll it back: the opening refuses such a journal anyway
            }
            // A journal that is still there with content was not used up by SQLite, so there is no
            // finished rollback to compare with. One whose first byte is zero is ignored by SQLite
            // and left in place, and that round is compared. For an empty string journal[0] is the
            // terminating zero, so the access is valid.
            if (fs::exists (byHand.string() + "-journal") && fs::file_size (byHand.string() + "-journal") > 0 && journal[0] != '\0')
                continue;

            const auto viewed = dir.file ("viewed.db");
            writeBytes (viewed, made.file);
            writeBytes (viewed.string() + "-journal", journal);
            const Descriptor file (viewed), journalFile (viewed.string() + "-journal");
            const auto view = RolledBack::read (file.fd, journalFile.fd);
            // Damage to the start size in the header can make the restored file huge, so it is
            // compared in parts and never loaded whole.
            EXPECT_TRUE (sameBytes (view, byHand));
            ++compared;
        }
        // Rounds may be skipped, so this keeps the test from passing with hardly a comparison
        // made: over 40 of the 60 must count.
        EXPECT_GT (compared, 40);
    }
}

TEST (RolledBack, AConnectionOnTheViewNeitherWritesNorSeesTheJournal)
{
    const TempDir dir;
    auto made = cutShort (dir, "UPDATE t SET x = randomblob (310)", kPageSizes[0]);
    const auto viewed = dir.file ("viewed.db");
    writeBytes (viewed, made.file);
    writeBytes (viewed.string() + "-journal", made.journal);
    const Descriptor file (viewed), journal (viewed.string() + "-journal");
    const auto view = RolledBack::read (file.fd, journal.fd);

    auto db = view.open (viewed.string());
    // The connection gives the name of the real file, although its pages come through the view.
    EXPECT_EQ (mainFileName (db), viewed.string());
    EXPECT_THROW (db.exec ("CREATE TABLE u (y)"), StoreError);
    EXPECT_EQ (scalar (db, "SELECT count(*) AS v FROM t"), made.rowsBefore) << "read with a hot journal beside it, no rollback asked for";
    EXPECT_TRUE (bytesOf (viewed) == made.file && bytesOf (viewed.string() + "-journal") == made.journal);
}

// A page counts once, when it is first read: a scan on a cache of two pages read again adds
// nothing, and the count reaches every page the scans read, of all the view's pages.
TEST (RolledBack, EachPageCountsOnceWhenItIsFirstRead)
{
    const TempDir dir;
    auto made = cutShort (dir, "UPDATE t SET x = randomblob (310)", kPageSizes[1]);
    const auto viewed = dir.file ("viewed.db");
    writeBytes (viewed, made.file);
    writeBytes (viewed.string() + "-journal", made.journal);
    const Descriptor file (viewed), journal (viewed.string() + "-journal");
    const auto view = RolledBack::read (file.fd, journal.fd);
    std::vector<std::int64_t> counts;
    std::int64_t of = 0;
    // Set before the view is opened, so pages read during the opening are counted too.
    view.watchPages ([&] (std::int64_t read, std::int64_t pages) {
        counts.push_back (read);
        of = pages;
    });

    auto db = view.open (viewed.string());
    // With two cached pages the later scans must ask the view for the same pages again, which
    // would show up as extra calls if repeats were counted.
    db.exec ("PRAGMA cache_size = 2");
    const auto pages = scalar (db, "SELECT page_count AS v FROM pragma_page_count");
    // INDEXED BY ties this scan to the index, which holds x itself, so pages of the table are left
    // for the last query to reach.
    const char* scan = "SELECT count(*) AS v FROM t INDEXED BY tx WHERE x IS NOT NULL";
    EXPECT_EQ (scalar (db, scan), made.rowsBefore);
    const auto afterOne = counts.size();
    EXPECT_EQ (scalar (db, scan), made.rowsBefore);
    EXPECT_EQ (scalar (db, "SELECT count(*) AS v FROM t WHERE length (x) > 0"), made.rowsBefore);
    // The callback refers to counts and of, which are destroyed before the view, so it is taken
    // off while both still exist.
    view.watchPages ({});

    EXPECT_EQ (of, pages);
    // The calls must bring 1, 2, 3 and so on: a page counted twice or a skipped number breaks the
    // row at that place.
    for (std::size_t i = 0; i < counts.size(); ++i)
        ASSERT_EQ (counts[i], static_cast<std::int64_t> (i + 1)) << "one call a new page, in order";
    EXPECT_GT (afterOne, 1u);
    EXPECT_EQ (counts.size(), static_cast<std::size_t> (pages)) << "the scans read every page of the file once";
}
}
}
