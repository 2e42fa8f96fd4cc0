/*
 * Checks the rules behind the session page with tables of input and expected result: the text of a
 * deleted row, the row that opens after a deletion, and the sweep length carried over from earlier
 * takes. The functions work on plain values, so these tests need no window and no message loop.
 */
#include "app/session/SessionRules.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
using namespace vesk::sessions;

TEST (SessionRules, DeletedRowsGiveTheirDateCountedTakesAndRoundedSize)
{
    // The byte count before rounding decides on the decimal: 9'960'000 is below ten million and
    // gives 10.0 MB, while 10'000'000 gives 10 MB. A half rounds up, so 1'250'000 gives 1.3 MB.
    const std::pair<std::int64_t, const char*> sizes[] = {
        { 0, "0.0 MB" },         { 1'234'567, "1.2 MB" },  { 1'250'000, "1.3 MB" },    { 9'949'999, "9.9 MB" },
        { 9'960'000, "10.0 MB" }, { 9'999'999, "10.0 MB" }, { 10'000'000, "10 MB" },   { 12'499'999, "12 MB" },
        { 12'600'000, "13 MB" },  { 1'500'000'000, "1500 MB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (megabytesText (bytes), text) << bytes;

    EXPECT_EQ (takesText (0), "0 takes");
    EXPECT_EQ (takesText (1), "1 take");
    EXPECT_EQ (takesText (2), "2 takes");

    const auto noon = juce::Time (2026, 2, 2, 12, 0).toMilliseconds(); // 2 March 2026, local time
    EXPECT_EQ (deletedInfo (noon, 1, 1'234'567), "deleted 2026-03-02  \xc2\xb7  1 take  \xc2\xb7  1.2 MB");
}

TEST (SessionRules, DeletingTheOpenSessionOpensTheNextRowAndWrapsAtTheEnd)
{
    struct Case
    {
        int count, selected;
        std::optional<int> next;
    };
    // Indexes start at 0 and count in the list that still holds the deleted row.
    const Case cases[] = {
        { 4, 1, 2 },              // row 2 of 4 (counted from 1) opens row 3
        { 4, 3, 0 },              // the last row wraps to the first
        { 4, -1, 0 },             // no row selected
        { 4, 7, 0 },              // a selection past the rows
        { 1, 0, std::nullopt },   // the only session: a new one is made instead
        { 0, -1, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rowAfterDelete (c.count, c.selected), c.next) << c.count << " rows, " << c.selected;
}

TEST (SessionRules, TheSweepChooserFollowsTheNewestTakeWithAnOfferedLength)
{
    using Sweeps = std::vector<std::optional<double>>;
    // The newest take is the last entry, so the search runs backwards.
    EXPECT_EQ (lastSweepSeconds (Sweeps { 10.0, 12.0 }), 10) << "a 12 s sweep is passed over";
    // A tiny rounding error still matches an offered length; 14.99 below is too far from 15.
    EXPECT_EQ (lastSweepSeconds (Sweeps { 5.0, std::nullopt, 20.0000005 }), 20);
    EXPECT_EQ (lastSweepSeconds (Sweeps { 15.0, std::nullopt }), 15) << "an imported take has no sweep";
    EXPECT_EQ (lastSweepSeconds (Sweeps { 14.99 }), std::nullopt);
    EXPECT_EQ (lastSweepSeconds (Sweeps {}), std::nullopt);
}
}
