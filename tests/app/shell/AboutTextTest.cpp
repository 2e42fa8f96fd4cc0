/*
 * Checks the texts and sizes of the about panel without opening it: the build date in local time,
 * version labels, the support address and the panel's measures. The date function takes its zone
 * offset as a callable, so most cases run with a fixed offset; one test sets the process's time
 * zone and uses the default instead. The rest are tables or direct calls on plain values.
 */
#include "app/shell/AboutPanel.h"
#include "app/shell/AboutText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace korvell::appkit::detail;

namespace
{
// Gives the same offset, in minutes east of UTC, for whatever moment is asked.
OffsetAt fixed (int minutes)
{
    return [minutes] (std::int64_t) { return minutes; };
}
}

TEST (StampDate, ShowsLocalTimeWithItsZoneOrTheDigitsOfAnImpossibleStamp)
{
    struct Case
    {
        std::int64_t stamp;
        int offset;
        const char* expected;
    };
    // A stamp holds year, month, day, hour, minute and second in UTC as 14 digits, and the seconds
    // are not shown. With +330 minutes, 22:23 becomes 27:53, which is 03:53 on the next day; with
    // -60, half past midnight on 1 January falls back into the old year.
    const Case cases[] {
        { 20261221222303, 0, "2026-12-21 22:23 (UTC)" },
        { 20261221222303, 60, "2026-12-21 23:23 (UTC+1)" },
        { 20261221222303, 330, "2026-12-22 03:53 (UTC+5:30)" },
        { 20261221222303, -570, "2026-12-21 12:53 (UTC-9:30)" },
        { 20270101003000, -60, "2026-12-31 23:30 (UTC-1)" },
        { 20280229120000, 0, "2028-02-29 12:00 (UTC)" },
        // Not a real time: shown as written.
        { 0, 0, "0" },
        { 2026122122230, 0, "2026122122230" },     // 13 digits
        { 202612212223030, 0, "202612212223030" }, // 15 digits
        { 20261321222303, 0, "20261321222303" },   // month 13
        { 20260021222303, 0, "20260021222303" },   // month 0
        { 20261200222303, 0, "20261200222303" },   // day 0
        { 20260230120000, 0, "20260230120000" },   // 30 February
        { 20260431120000, 0, "20260431120000" },   // 31 April
        { 21000229120000, 0, "21000229120000" },   // 2100 is no leap year
        { 20261221240000, 0, "20261221240000" },   // 24 o'clock
        { 20261221226000, 0, "20261221226000" },   // 60 minutes
        { 20261221222360, 0, "20261221222360" },   // 60 seconds
        { -20261221222303, 0, "-20261221222303" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stampDate (c.stamp, fixed (c.offset)), c.expected) << c.stamp << " at " << c.offset;
}

TEST (StampDate, ReadsThisMachinesZone)
{
    const auto* old = std::getenv ("TZ");
    // Copied because changing the variable can invalidate the pointer from getenv. The pointer is
    // later only compared with null, to tell an unset variable from an empty one.
    const std::string saved = old != nullptr ? old : "";
    ::setenv ("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // EXPECT and not ASSERT: a failure must not skip the lines that restore the zone for the rest
    // of the process.
    EXPECT_EQ (stampDate (20261221222303), "2026-12-22 03:53 (UTC+5:30)");
    ::setenv ("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ (stampDate (20261221222303), "2026-12-21 22:23 (UTC)");
    if (old != nullptr)
        ::setenv ("TZ", saved.c_str(), 1);
    else
        ::unsetenv ("TZ");
    ::tzset();
}

TEST (VersionText, LabelsReleaseCoresAndDescribeFacts)
{
    struct Case
    {
        const char* text;
        const char* label;
        const char* release;
    };
    // The label trims spaces and puts one small v before a leading digit, so "dev" gets none. The
    // release also drops the commit count, hash and build suffix, but a long last number such as
    // 1234567 stays.
    const Case cases[] {
        { "1.2.3", "v1.2.3", "v1.2.3" },       { "V1.2.3", "v1.2.3", "v1.2.3" },
        { " dev ", "dev", "dev" },             { "", "", "" },
        { "v0.4.0-12-gabc1234", "v0.4.0-12-gabc1234", "v0.4.0" },
        { "v0.4", "v0.4", "v0.4" },            { "1.2.3+build", "v1.2.3+build", "v1.2.3" },
        { "v1.2.1234567", "v1.2.1234567", "v1.2.1234567" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (versionLabel (c.text), c.label) << c.text;
        EXPECT_EQ (releaseVersion (c.text), c.release) << c.text;
    }

    // The commit keeps its g, and both marks are joined in the state, local first.
    const auto local = parseDescribe ("v0.4.0-12-gabc1234-dirty (local)");
    EXPECT_EQ (local.version, "v0.4.0");
    EXPECT_EQ (local.state, "local+dirty");
    EXPECT_EQ (local.commit, "gabc1234");
    const auto plain = parseDescribe ("0.75.0");
    // Parsing adds no v, unlike versionLabel.
    EXPECT_EQ (plain.version, "0.75.0");
    EXPECT_TRUE (plain.state.isEmpty() && plain.commit.isEmpty() && plain.date.isEmpty());
    EXPECT_EQ (parseDescribe ("v1.0.0-dirty").state, "dirty");
}

TEST (SupportAddress, CarriesTheSlugPlatformAndFormat)
{
    // Letters become small, the space is dropped without a hyphen, runs of hyphens shrink to one
    // and those at the ends go.
    EXPECT_EQ (slug ("--Hal cyra--Two-"), "halcyra-two");
    EXPECT_EQ (slug ("!!!"), "");
    EXPECT_EQ (supportLink ("Halcyra", "https://example.org/tip", "Standalone").toString (true),
               "https://example.org/tip?from=halcyra&platform=macos&format=standalone");
    // An empty product or a blank format leaves out its parameter, while the platform stays.
    EXPECT_EQ (supportLink ("", "https://example.org/tip", " ").toString (true), "https://example.org/tip?platform=macos");
}

TEST (AboutPanelSize, GrowsWithRowsTheSupportRowTheSwitchAndTheNote)
{
    struct Case
    {
        int table, rows;
        bool support, extra;
        int note, width, height;
    };
    // The width is the table plus 48 but at least 560: 300 gives 560 and 700 gives 748. In the
    // last case one row makes 18 + 346 = 364, the note adds 40, and the remaining 26 come with the
    // extra switch and the note.
    const Case cases[] {
        { 0, 6, true, false, 0, 560, 454 },   // the application's panel
        { 300, 6, false, false, 0, 560, 382 }, // no support row: 72 px shorter
        { 700, 1, true, true, 40, 748, 430 },  // a wide table, the extra switch and a note
    };
    for (const auto& c : cases)
    {
        const auto size = korvell::appkit::VersionBadge::Panel::sizeFor (c.table, c.rows, c.support, c.extra, c.note);
        EXPECT_EQ (size.x, c.width) << c.table;
        EXPECT_EQ (size.y, c.height) << c.table;
    }
}
