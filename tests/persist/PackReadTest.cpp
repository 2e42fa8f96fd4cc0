/*
 * Writes a sample pack to a temporary folder, damages it in one chosen way and checks how read
 * answers. SetUp makes the pack and keeps its seal; a test then edits header bytes directly or
 * changes rows through alter, and reads the file with refused or readBack. Those two also check
 * after each read that no private folder and no log line is left. Expected refusals are compared
 * by kind, by the words for the user and by the technical detail. The last test drives the work
 * budget by itself, without a file.
 */
#include "persist/PackRead.h"

#include "persist/PackFile.h"
#include "persist/PackLimits.h"
#include "persist/PackSeal.h"

#include "../kit/sql/TempDir.h"
#include "../model/PackSample.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace vesk::pack
{
namespace
{
namespace fs = std::filesystem;
using korvell::sql::sqlite::Db;

// This is 256 * 1024 * 1024 bytes. It is the size limit given to the writer and also the boundary
// the size test expects of the reader, so the two must agree.
constexpr std::uint64_t kLimit = 268435456;

std::vector<char> bytesOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    // The braces pick the iterator constructor, since a stream iterator does not convert to char.
    // The file must be opened as binary for the bytes to come through unchanged.
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeBytes (const fs::path& file, const std::vector<char>& bytes)
{
    // Truncating matters when a case's file is written over an earlier one: without it, the tail
    // of a longer file would stay behind a shorter one.
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

void putBigEndian (std::vector<char>& bytes, std::size_t at, std::uint32_t value)
{
    // The SQLite header holds its numbers with the high byte first, whatever the machine uses. The
    // shifts run 24, 16, 8, 0, so 0x12345678 is stored as 12 34 56 78. The caller must leave four
    // bytes from the given position on.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char> (value >> (24 - 8 * i));
}

class PackRead : public ::testing::Test
{
protected:
    // Must be declared before pack and temp, whose initialisers call it; members are initialised
    // in the order of declaration.
    TempDir dir;
    fs::path pack = dir.file ("Edge.cabpack");
    fs::path temp = dir.file ("tmp");
    ReadLimits limits;
    std::vector<std::string> logged;

    void SetUp() override
    {
        // Each line the reader logs is collected here, so that readBack can demand that there is
        // none.
        limits.log = [this] (const std::string& line) { logged.push_back (line); };
        const auto written = write (pack, testing::fullPack(), kLimit, {});
        // The streamed text is evaluated on failure alone, when the result does hold a Refusal;
        // std::get would throw on a Seal. A failed ASSERT in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE (std::holds_alternative<Seal> (written)) << std::get<Refusal> (written).detail;
        seal = std::get<Seal> (written);
    }

    // The seal the writer returned for the untouched pack; alter changes the file but not this
    // copy.
    Seal seal {};

    int leftFolders() const
    {
        // A temporary folder that was not created counts as zero, because a file may be refused
        // before one is needed.
        int n = 0;
        if (fs::exists (temp))
            for (const auto& e : fs::directory_iterator (temp))
                n += e.path().filename().string().starts_with ("cabpack-") ? 1 : 0;
        return n;
    }

    ReadResult readBack (const fs::path& file)
    {
        // The result is held back until both clean-up checks have run, so they cover refused reads
        // as well as successful ones.
        auto result = read (file, temp, limits);
        EXPECT_EQ (leftFolders(), 0) << "no private folder is left";
        EXPECT_TRUE (logged.empty());
        return result;
    }

    Refusal refused (const fs::path& file)
    {
        auto result = readBack (file);
        if (const auto* r = std::get_if<Refusal> (&result))
            return *r;
        // Reached when the file was accepted. The empty Refusal lets the caller go on to its own
        // comparisons, but the test has already failed.
        ADD_FAILURE() << "read as a pack";
        return {};
    }

    // Changes the written pack behind the writer's back, triggers off, and seals it again when asked.
    void alter (const std::string& sql, bool reseal)
    {
        // The connection is local, so the change is finished and the file closed before a test
        // reads it. Triggers and foreign keys are off because several cases store rows that these
        // would reject.
        auto db = korvell::sql::sqlite::openFile (pack, korvell::sql::sqlite::OpenMode::readWrite);
        db.setSwitch (Db::Switch::triggers, false);
        db.exec ("PRAGMA foreign_keys = OFF");
        db.exec (sql);
        if (reseal)
        {
            // The digest is taken after the change, so the stored seal fits the altered content.
            // The refusal must then come from the check a case is about and not from the seal.
            const auto fresh = detail::contentDigest (db);
            korvell::sql::sqlite::Statement update (db, "UPDATE pack_seal SET content_sha256 = :seal WHERE id = 1");
            update.bind (":seal", std::span<const std::uint8_t> (fresh));
            update.stepDone();
        }
    }
};

TEST_F (PackRead, APackTheWriterMadeReadsBackEqual)
{
    const auto result = readBack (pack);
    ASSERT_TRUE (std::holds_alternative<Verified> (result)) << std::get<Refusal> (result).message << " ["
                                                             << std::get<Refusal> (result).detail << "]";
    const auto& verified = std::get<Verified> (result);
    EXPECT_EQ (verified.contents, testing::fullPack());
    EXPECT_EQ (verified.seal, seal);
    EXPECT_EQ (verified.formatStep, 1);
    EXPECT_GE (verified.elapsedMicros, 0);
}

TEST_F (PackRead, ALinkToAPackReadsLikeThePackAndTheFileIsLeftAsItWas)
{
    // The bytes of the target are compared with this copy at the end: reading through a link must
    // not write to the pack behind it.
    const auto before = bytesOf (pack);
    const auto link = dir.file ("link.cabpack");
    fs::create_symlink (pack, link);
    const auto result = readBack (link);
    ASSERT_TRUE (std::holds_alternative<Verified> (result)) << std::get<Refusal> (result).detail;
    EXPECT_EQ (std::get<Verified> (result).contents, testing::fullPack());
    EXPECT_EQ (bytesOf (pack), before);
}

TEST_F (PackRead, FilesThatCannotBePacksAreRefusedFromTheirHeader)
{
    const auto original = bytesOf (pack);
    struct Case
    {
        const char* what;
        // Edits a copy of the pack's bytes in place; the rest of the file stays as the writer made
        // it.
        std::function<void (std::vector<char>&)> change;
        RefusalKind kind;
        const char* words;
        const char* detail;
    };
    // A SQLite header is 100 bytes long, so a file of 99 is one byte short of having one. The
    // other cases change a header field at its fixed position: 16 for the page size, where 10 00
    // in hex is 4096, 18 and 19 for the journal mode, 44 for the schema format, 56 for the text
    // encoding, 60 for user_version and 68 for application_id. A foreign id means some other
    // program's file; a higher user_version means a newer pack.
    const std::vector<Case> cases {
        { "99 bytes", [] (auto& b) { b.resize (99); }, RefusalKind::notAPack, "it is not a Halcyra pack", "no SQLite header" },
        { "other magic", [] (auto& b) { b[0] = 'X'; }, RefusalKind::notAPack, "it is not a Halcyra pack", "no SQLite header" },
        { "another program's id", [] (auto& b) { putBigEndian (b, 68, 0x12345678); }, RefusalKind::notAPack,
          "it is not a Halcyra pack", "application_id 0x12345678" },
        { "user_version 2", [] (auto& b) { putBigEndian (b, 60, 2); }, RefusalKind::newerApp,
          "it was made by a newer version of the app; update the app", "format 2, this app reads up to 1" },
        { "WAL", [] (auto& b) { b[18] = 2, b[19] = 2; }, RefusalKind::notAsWritten,
          "the file was made with other storage settings than a pack's", "not a rollback-journal file (WAL)" },
        { "page size 4096", [] (auto& b) { b[16] = 0x10, b[17] = 0; }, RefusalKind::notAsWritten,
          "the file was made with other storage settings than a pack's", "page size" },
        { "schema format 3", [] (auto& b) { putBigEndian (b, 44, 3); }, RefusalKind::notAsWritten,
          "the file was made with other storage settings than a pack's", "schema format 3" },
        { "auto-vacuum", [] (auto& b) { b[55] = 1; }, RefusalKind::notAsWritten,
          "the file was made with other storage settings than a pack's", "auto-vacuum" },
        { "UTF-16", [] (auto& b) { putBigEndian (b, 56, 2); }, RefusalKind::notAsWritten,
          "the file was made with other storage settings than a pack's", "text encoding 2, not UTF-8" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh copy, so the edits do not add up.
        auto bytes = original;
        c.change (bytes);
        const auto file = dir.file ("crafted.cabpack");
        writeBytes (file, bytes);
        const auto r = refused (file);
        EXPECT_EQ (r.kind, c.kind) << c.what;
        EXPECT_EQ (r.message, std::string ("The pack could not be opened: ") + c.words) << c.what;
        EXPECT_EQ (r.detail, c.detail) << c.what;
    }
}

TEST_F (PackRead, ALibraryFolderPipeOrMissingFileIsRefused)
{
    const auto library = dir.file ("library.db");
    // The returned store is dropped at the end of the statement, which leaves a closed library
    // file for the reader to recognise by its id.
    korvell::sql::sqlite::openStore (library, korvell::sql::sqlite::kLibraryProfile, korvell::sql::sqlite::OpenMode::create);
    auto r = refused (library);
    EXPECT_EQ (r.kind, RefusalKind::isLibrary);
    EXPECT_EQ (r.message, "The pack could not be opened: it is a Halcyra library, not a pack");
    EXPECT_EQ (r.detail, "application_id 0x51564C42");

    const auto pipe = dir.file ("pipe");
    // Opening a pipe for reading normally waits for a writer, and here there is none. The reader
    // has to refuse it without waiting, or the test would hang.
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
    for (const auto& notAFile : { dir.file (""), pipe })
    {
        r = refused (notAFile);
        EXPECT_EQ (r.kind, RefusalKind::notAPack);
        EXPECT_TRUE (r.detail.ends_with (" is not a regular file")) << r.detail;
    }

    // A missing file is an input failure and not a wrong kind of file, so it gets ioFailed where
    // the folder and the pipe got notAPack.
    r = refused (dir.file ("none.cabpack"));
    EXPECT_EQ (r.kind, RefusalKind::ioFailed);
    EXPECT_EQ (r.message, "The pack could not be opened: the file could not be read");
    EXPECT_TRUE (r.detail.starts_with ("cannot open ")) << r.detail;
}

TEST_F (PackRead, AFileOfExactlyTheByteLimitPassesTheSizeCheckAndOneMoreByteIsTooLarge)
{
    for (const auto size : { kLimit, kLimit + 1 })
    {
        // Growing a file with truncate fills the new part with zero bytes. The first round grows
        // the pack to the limit, the second adds one byte.
        ASSERT_EQ (::truncate (pack.c_str(), static_cast<off_t> (size)), 0);
        const auto result = readBack (pack);
        const auto* r = std::get_if<Refusal> (&result);
        // At the limit the padded file may still be refused for another reason, so just tooLarge
        // is ruled out. The detail is streamed on failure alone, when r is not null.
        if (size == kLimit)
            EXPECT_TRUE (r == nullptr || r->kind != RefusalKind::tooLarge) << r->detail;
        else
        {
            ASSERT_NE (r, nullptr);
            EXPECT_EQ (r->kind, RefusalKind::tooLarge);
            EXPECT_EQ (r->message, "The pack could not be opened: the file is larger than a pack can be");
            EXPECT_EQ (r->detail, "268435457 bytes");
        }
    }
}

TEST_F (PackRead, ChangedContentIsRefusedWithTheWordsOfItsCheck)
{
    const auto original = bytesOf (pack);
    struct Case
    {
        const char* what;
        std::string sql;
        // True where the change must get past the seal to reach a later check; false where the
        // seal itself, the layout or the migration record should give it away.
        bool reseal;
        RefusalKind kind;
        const char* words;
        // The start of the expected detail. An empty string matches every detail, so those cases
        // leave it unchecked.
        const char* detailStart;
    };
    // Some values sit just past a limit. Take 1 already has the mix Main, and the recursive query
    // adds m1 to m32, which makes 33. The take number 2147483648 is one more than a signed 32-bit
    // integer holds. In the first case substr starts at hex digit 9, so the four bytes before it
    // are replaced and the blob keeps its length. The changed time stamp shows that the seal
    // covers created_at of the seeded rows too.
    const Case cases[] = {
        { "a changed sample", "UPDATE ir SET samples = unhex('0000803F' || substr(hex(samples), 9)) WHERE channel_id = 1", false,
          RefusalKind::sealMismatch, "its content does not match its seal: it was damaged or changed after it was made",
          "stored " },
        { "an extra index", "CREATE INDEX extra ON take (name)", false, RefusalKind::notAsWritten,
          "its layout is not a pack's: something in it was added, removed or changed",
          "sqlite_schema differs from a pristine store's" },
        { "an extra trigger", "CREATE TRIGGER extra AFTER INSERT ON take BEGIN SELECT 1; END", false,
          RefusalKind::notAsWritten, "its layout is not a pack's: something in it was added, removed or changed",
          "sqlite_schema differs from a pristine store's" },
        { "a rear microphone on a closed back",
          "UPDATE channel SET slot_id = (SELECT id FROM mic_slot WHERE code = 'rear') WHERE slot_id = "
          "(SELECT id FROM mic_slot WHERE code = 'room')",
          true, RefusalKind::damaged, "the pack breaks one of a pack's rules", "rule: rear" },
        { "a grille microphone without a radius", "UPDATE channel SET radius_mm = NULL WHERE ordinal = 1", true,
          RefusalKind::damaged, "the pack breaks one of a pack's rules", "rule: placement" },
        { "no seal", "DELETE FROM pack_seal", false, RefusalKind::sealMismatch, "the pack has no seal", "pack_seal is empty" },
        { "an edited migration digest", "UPDATE schema_migrations SET sha256 = zeroblob(32)", false,
          RefusalKind::unknownFormat, "its record of the pack format is not this app's", "" },
        { "no migration record", "DELETE FROM schema_migrations", false, RefusalKind::damaged, "the file holds no pack",
          "no migration recorded" },
        { "a newer migration record", "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'next', zeroblob(32))",
          false, RefusalKind::newerApp, "it was made by a newer version of the app; update the app", "" },
        { "a changed seeded label", "UPDATE cab_back SET label = 'Shut' WHERE code = 'closed'", true,
          RefusalKind::notAsWritten, "its fixed lists are not a pack's", "the seeded rows of cab_back differ" },
        { "an unused catalog name", "INSERT INTO amp_model (name) VALUES ('Lonely')", true, RefusalKind::damaged,
          "the pack holds rows nothing in it uses", "an unreferenced rig or catalog row" },
        { "a take number beyond 32 bits", "UPDATE take SET number = 2147483648 WHERE number = 7", true,
          RefusalKind::damaged, "the pack holds a number out of range", "number" },
        { "a mix without its master", "DELETE FROM mix_master", true, RefusalKind::damaged, "a mix's master is missing",
          "take 1, mix Main" },
        { "a changed time stamp of a seeded row", "UPDATE cab_back SET created_at = 5 WHERE code = 'closed'", false,
          RefusalKind::sealMismatch, "its content does not match its seal: it was damaged or changed after it was made",
          "stored " },
        { "33 mixes in a take",
          "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32)"
          " INSERT INTO mix (take_id, name) SELECT 1, 'm' || i FROM n",
          true, RefusalKind::damaged, "the pack holds more than a pack can hold",
          "takes 3, most channels 2, most mixes 33, most strips 2" },
        { "schema text beyond the open's length limit",
          "CREATE VIEW wide AS SELECT length ('" + std::string (5000, 'x') + "') AS n",
          false, RefusalKind::damaged, "a value is larger than a pack holds", "cannot prepare \"SELECT 1 AS one FROM" },
        { "a broken foreign key", "UPDATE take SET rig_id = 99 WHERE number = 7", true, RefusalKind::damaged,
          "the file is damaged or incomplete", "foreign_key_check: a row in take" },
    };
    for (const auto& c : cases)
    {
        // Puts the untouched pack back first, so that each case holds its own change and no
        // earlier one.
        writeBytes (pack, original);
        alter (c.sql, c.reseal);
        const auto r = refused (pack);
        EXPECT_EQ (r.kind, c.kind) << c.what << ": " << r.message << " [" << r.detail << "]";
        EXPECT_EQ (r.message, std::string ("The pack could not be opened: ") + c.words) << c.what << " [" << r.detail << "]";
        EXPECT_TRUE (r.detail.starts_with (c.detailStart)) << c.what << ": " << r.detail;
    }
}

TEST_F (PackRead, ASealMismatchNamesBothDigests)
{
    alter ("UPDATE ir SET samples = unhex('0000803F' || substr(hex(samples), 9)) WHERE channel_id = 1", false);
    const auto r = refused (pack);
    ASSERT_EQ (r.kind, RefusalKind::sealMismatch);
    // "stored " has 7 characters and the shortened digest 12, which gives 19. The stored half must
    // be the writer's seal, because alter did not seal the pack again.
    EXPECT_EQ (r.detail.substr (0, 19), "stored " + korvell::sql::hexDigest (seal, 12));
    // The fixed words take 18 characters and two digests of 12 take 24, so the whole detail is 42
    // characters long.
    EXPECT_EQ (r.detail.size(), std::string ("stored , computed ").size() + 24);
}

TEST_F (PackRead, AnEmptyStoreWithAPacksSettingsHoldsNoPack)
{
    // The pack profile gives the file a pack's storage settings, so it gets past the header checks
    // and is refused for having no content. The inner block closes the store before it is read.
    const auto empty = dir.file ("empty.cabpack");
    {
        // A table made and dropped leaves the schema format a pack's header needs, and no object.
        auto db = korvell::sql::sqlite::openStore (empty, korvell::sql::sqlite::kPackProfile, korvell::sql::sqlite::OpenMode::create);
        db.exec ("CREATE TABLE gone (a INTEGER); DROP TABLE gone");
    }
    const auto r = refused (empty);
    EXPECT_EQ (r.kind, RefusalKind::damaged);
    EXPECT_EQ (r.message, "The pack could not be opened: the file holds no pack");
    EXPECT_EQ (r.detail, "an empty store");
}

TEST_F (PackRead, TooMuchWorkIsRefusedAsDamaged)
{
    // A single tick runs out long before a whole pack is read, and the reader reports that as
    // damage, not as an internal error.
    limits.workTicks = 1;
    const auto r = refused (pack);
    EXPECT_EQ (r.kind, RefusalKind::damaged);
    EXPECT_EQ (r.message, "The pack could not be opened: reading it took more work than a pack can take");

    // Resetting brings back the default workTicks, so the next refusal comes from the allowance
    // for opening. It also drops the log callback.
    limits = {};
    limits.openTicksPerObject = 0;
    EXPECT_EQ (refused (pack).kind, RefusalKind::damaged) << "the open has its own allowance";
}

TEST_F (PackRead, ACancelledReadSaysSoWhateverStepItReached)
{
    // Set before the read starts. The missing file would otherwise be refused as ioFailed, so the
    // second round shows that cancelling takes precedence over the failure.
    std::atomic<bool> cancel { true };
    limits.cancel = &cancel;
    for (const auto& file : { pack, dir.file ("none.cabpack") })
    {
        const auto r = refused (file);
        EXPECT_EQ (r.kind, RefusalKind::cancelled);
        EXPECT_EQ (r.message, "The pack could not be opened: it was cancelled");
        EXPECT_EQ (r.detail, "");
        EXPECT_EQ (r.formatStep, 0);
    }
}

TEST (PackBudget, SpendsTicksUntilNoneDeadlineOrCancel)
{
    std::atomic<bool> cancel { false };
    // The fields are the ticks left, the deadline and the cancel flag, which may be null. A call
    // returns 0 to go on and 1 to stop, so two ticks allow two calls and the third stops.
    detail::Budget budget { 2, detail::Budget::noDeadline, nullptr };
    EXPECT_EQ (detail::spend (&budget), 0);
    EXPECT_EQ (detail::spend (&budget), 0);
    EXPECT_EQ (detail::spend (&budget), 1) << "no ticks left";

    // The deadline lies one nanosecond in the past, so the budget stops although it has ticks
    // left.
    budget = { 5, detail::steadyNanos() - 1, nullptr };
    EXPECT_EQ (detail::spend (&budget), 1) << "past its deadline";

    budget = { 5, detail::Budget::noDeadline, &cancel };
    EXPECT_EQ (detail::spend (&budget), 0);
    cancel = true;
    EXPECT_EQ (detail::spend (&budget), 1) << "cancelled";
    // Of 5 ticks the first call took one; the cancelled call stopped without taking another.
    EXPECT_EQ (budget.ticks, 4u);
}
}
}
