/*
 * Writes pack files into a temporary folder and examines them from outside: the sqlite3 command
 * reads the content and a Python script prints the file's seals. write gives back either a Seal or
 * a Refusal, and the tests branch on which one it holds. Refusals are also checked by counting the
 * folder's entries before and after, as a write that fails may leave neither a target nor working
 * files. The tests need sqlite3 and python3 on the path, and PACK_SEAL_SCRIPT defined as a string
 * literal.
 */
#include "persist/PackFile.h"

#include "../kit/sql/TempDir.h"
#include "../model/PackSample.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace vesk::pack
{
namespace
{
namespace fs = std::filesystem;

// 256 * 1024 * 1024 bytes, or 256 MiB: the limit for every write except the one that tests the
// limit itself.
constexpr std::uint64_t kLimit = 268435456;

std::string run (const std::string& command)
{
    std::string out;
    // pclose is the deleter, so the pipe is closed on each way out. The exit status is not looked
    // at; a pipe that cannot be opened gives an empty text, which then fails the caller's
    // comparison.
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (::popen (command.c_str(), "r"), ::pclose);
    if (pipe == nullptr)
        return out;
    char buffer[256];
    while (std::fgets (buffer, sizeof buffer, pipe.get()) != nullptr)
        out += buffer;
    return out;
}

std::string shell (const fs::path& file, const std::string& sql)
{
    // The SQL stands in single quotes for the shell, so a query must not contain any; those below
    // use double quotes, which SQLite reads as text when no column has that name. Errors are
    // joined to the output so that they show in a failed comparison, and -readonly keeps the check
    // from altering the file whose seal is examined later.
    return run ("sqlite3 -readonly '" + file.string() + "' '" + sql + "' 2>&1");
}

std::string hex (const Seal& seal)
{
    std::string out;
    // Two digits and the closing zero. The format keeps a leading zero, so 10 becomes "0a" and
    // each byte takes exactly two characters.
    char two[3];
    for (const auto b : seal)
        std::snprintf (two, sizeof two, "%02x", b), out += two;
    return out;
}

class PackWrite : public ::testing::Test
{
protected:
    TempDir dir;
    // Must stay below dir, since members are initialised in the order they are declared and this
    // one uses it.
    fs::path target = dir.file ("Edge.cabpack");

    int entries() const
    {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator (dir.file ("")))
            ++n;
        return n;
    }

    Refusal refused (const PackModel& model, std::uint64_t limit = kLimit)
    {
        // Counted and not assumed to be 0, because a test may have put a file or a link at the
        // target first.
        const int before = entries();
        auto written = write (target, model, limit, {});
        EXPECT_EQ (entries(), before) << "nothing created beside the target";
        if (const auto* r = std::get_if<Refusal> (&written))
            return *r;
        ADD_FAILURE() << "written";
        // Reached only after a failure was recorded; the empty Refusal lets the caller carry on
        // with its other checks.
        return {};
    }
};

TEST_F (PackWrite, WritesAPackFileThatOutsideReadersAccept)
{
    const auto written = write (target, testing::fullPack(), kLimit, {});
    // The text after << is evaluated only when the assertion fails. Then the variant does hold a
    // Refusal; in the other case std::get would throw.
    ASSERT_TRUE (std::holds_alternative<Seal> (written))
        << std::get<Refusal> (written).message << " [" << std::get<Refusal> (written).detail << "]";
    EXPECT_EQ (entries(), 1) << "no private folder is left";

    EXPECT_EQ (shell (target, "PRAGMA application_id"), std::to_string (0x43414250) + "\n");
    EXPECT_EQ (shell (target, "PRAGMA page_size"), "16384\n");
    EXPECT_EQ (shell (target, "PRAGMA user_version"), "1\n");
    EXPECT_EQ (shell (target, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ (shell (target, "SELECT count(*) FROM rig"), "2\n") << "equal rigs share one row";
    EXPECT_EQ (shell (target, "SELECT count(*) FROM mic_model"), "2\n");
    EXPECT_EQ (shell (target, "SELECT group_concat(take_id || \":\" || channel_id, \",\") FROM mix_strip"), "1:1,1:2,3:5,3:6\n");
    // Two frames in eight bytes: four bytes a sample.
    EXPECT_EQ (shell (target, "SELECT hex(samples), frames FROM ir WHERE channel_id = 2"), "0000003E00000000|2\n");
    EXPECT_EQ (shell (target, "SELECT credits, notes IS NULL FROM pack"), "Thanks|1\n");

    const auto seals = run ("python3 '" PACK_SEAL_SCRIPT "' '" + target.string() + "'");
    const auto sealHex = hex (std::get<Seal> (written));
    // The script prints two lines, and both must equal the seal that write returned.
    EXPECT_EQ (seals, sealHex + "\n" + sealHex + "\n");

    const auto again = dir.file ("Again.cabpack");
    const auto second = write (again, testing::fullPack(), kLimit, {});
    ASSERT_TRUE (std::holds_alternative<Seal> (second));
    const auto check = run ("python3 '" PACK_SEAL_SCRIPT "' '" + again.string() + "'");
    // A seal is 64 hex digits here, so the first line with its newline takes 65 characters and the
    // second begins at 65. Only the two lines of this one file are compared, so the test does not
    // ask for equal seals from two writes of the same model.
    EXPECT_EQ (check.substr (0, 65), check.substr (65)) << "the stored seal matches its own file";
}

TEST_F (PackWrite, NeverReplacesWhatIsAtTheTarget)
{
    // The temporary stream closes at the end of this statement, so the four bytes are on disk
    // before write looks at the target.
    std::ofstream (target) << "kept";
    const auto existing = refused (testing::smallestPack());
    EXPECT_EQ (existing.kind, RefusalKind::breaksRule);
    EXPECT_EQ (existing.message, "The pack was not written: a file is already there: a pack is written into a new file only");
    EXPECT_EQ (fs::file_size (target), 4u);

    fs::remove (target);
    // A link to nothing: fs::exists follows it and answers false, yet the name is taken. Writing
    // through it would create "nowhere", which the last check rules out.
    fs::create_symlink (dir.file ("nowhere"), target);
    EXPECT_EQ (refused (testing::smallestPack()).message,
               "The pack was not written: a file is already there: a pack is written into a new file only");
    EXPECT_FALSE (fs::exists (dir.file ("nowhere")));
}

// A cancel ends the write as any refusal does: nothing at the target and nothing beside it.
TEST_F (PackWrite, ACancelEndsTheWriteWithNothingLeft)
{
    const std::atomic<bool> cancel { true };
    const auto written = write (target, testing::fullPack(), kLimit, {}, &cancel);
    ASSERT_TRUE (std::holds_alternative<Refusal> (written));
    EXPECT_EQ (std::get<Refusal> (written).kind, RefusalKind::cancelled);
    EXPECT_EQ (std::get<Refusal> (written).message, "The pack was not written: it was cancelled");
    EXPECT_EQ (entries(), 0);
    // A flag that is given but not set must not stop the write. The same target can be used
    // because the cancelled write left nothing there.
    const std::atomic<bool> notSet { false };
    EXPECT_TRUE (std::holds_alternative<Seal> (write (target, testing::fullPack(), kLimit, {}, &notSet)));
}

TEST_F (PackWrite, RefusesWhatTheRulesOrTheSchemaRefuse)
{
    struct Case
    {
        const char* what;
        // Applied to a fresh smallestPack for each case, so the changes do not add up.
        std::function<void (PackModel&)> change;
        RefusalKind kind;
        std::string words;
        // Only the size case lowers this, to 1u << 20 = 1048576 bytes or 1 MiB, which even the
        // smallest pack exceeds.
        std::uint64_t limit = kLimit;
    };
    const Case cases[] = {
        { "a content rule", [] (PackModel& m) { m.takes.clear(); }, RefusalKind::breaksRule, "the pack holds no take" },
        { "the card's unit", [] (PackModel& m) { m.card.unit = "mm"; }, RefusalKind::breaksRule,
          "the distance unit is not one a session is offered" },
        { "a speaker size", [] (PackModel& m) { m.takes[0].rig.speakerSizeIn = 7; }, RefusalKind::breaksRule,
          "unknown speaker size 7.000000" },
        { "a mic place", [] (PackModel& m) { m.takes[0].channels[0].slot = "ceiling"; }, RefusalKind::breaksRule,
          "unknown mic place 'ceiling'" },
        { "catalogue names differing in case", [] (PackModel& m)
          {
              auto c = m.takes[0].channels[0];
              // The copy gets an ordinal and a slot of its own, so that the microphone's name is
              // what clashes.
              c.ordinal = 2, c.slot = "grille_b", c.micModel = "m";
              m.takes[0].channels.push_back (c);
          },
          RefusalKind::breaksRule, "a value is outside what a pack accepts" },
        { "a file over the limit", [] (PackModel&) {}, RefusalKind::breaksRule,
          "the pack would be larger than a pack can be (1 MiB)", 1u << 20 },
    };
    for (const auto& c : cases)
    {
        auto m = testing::smallestPack();
        c.change (m);
        const auto r = refused (m, c.limit);
        EXPECT_EQ (r.kind, c.kind) << c.what;
        EXPECT_EQ (r.message, "The pack was not written: " + c.words) << c.what << ": " << r.detail;
        // symlink_status does not follow links, so even a link to nothing left at the target would
        // be noticed.
        EXPECT_FALSE (fs::exists (fs::symlink_status (target))) << c.what;
    }

    // Calls write directly, since the helper always uses the fixture's target.
    const auto missing = write (dir.file ("no/such/folder/p.cabpack"), testing::smallestPack(), kLimit, {});
    ASSERT_TRUE (std::holds_alternative<Refusal> (missing));
    EXPECT_EQ (std::get<Refusal> (missing).message, "The pack was not written: the folder is not there");
}
}
}
