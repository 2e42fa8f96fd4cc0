/*
 * Checks how the texts of an edit form turn back into a channel's radius, aim and distance. The
 * parser gets the stored placement, the texts shown at opening and the texts as they are now, and
 * comparing the two sets of texts decides which values are converted. The result carries the new
 * placement, the first field that could not be read, and a list of the values that were held to a
 * limit.
 */
#include "app/capture/ChannelEdit.h"

#include <gtest/gtest.h>

using vesk::capture::ChannelEditResult;
using vesk::capture::ChannelEditTexts;

TEST (ChannelEdit, RadiusTexts)
{
    EXPECT_EQ (vesk::capture::radiusText (12.5), "12.5");
    EXPECT_EQ (vesk::capture::radiusText (30), "30");
    EXPECT_EQ (vesk::capture::radiusText (0), "0");
    EXPECT_EQ (vesk::capture::radiusText (12.346), "12.35");
    EXPECT_EQ (vesk::capture::radiusText (-1), "");
}

TEST (ChannelEdit, OnlyChangedFieldsAreReadAndConverted)
{
    vesk::library::ChannelPlacement start;
    start.radiusMm = 12.346;
    start.aimDeg = 15;
    // 50.8 mm / 25.4 gives the 2 in the opened texts. The radius 12.346 is shown there as 12.35,
    // so converting an untouched field would alter the stored value.
    start.distanceMm = 50.8;
    start.distanceUnit = "in";
    const ChannelEditTexts opened { "12.35", "15", "2" };

    const auto parse = [&] (ChannelEditTexts now, bool grille = true, bool inches = true)
    { return vesk::capture::parseChannelEdit (start, opened, now, grille, inches); };

    // Untouched fields write the stored values back, not what the fields show.
    auto same = parse ({ " 12.35 ", "15", "2" });
    EXPECT_EQ (same.bad, ChannelEditResult::none);
    EXPECT_EQ (same.placement, start);

    // 10 in is 10 x 25.4 = 254 mm. With inches false the same text means 10 cm = 100 mm, and the
    // stored unit follows.
    auto inches = parse ({ "12.35", "15", "10" });
    EXPECT_DOUBLE_EQ (*inches.placement.distanceMm, 254.0);
    EXPECT_EQ (*inches.placement.distanceUnit, "in");
    auto cm = parse ({ "12.35", "15", "10" }, true, false);
    EXPECT_DOUBLE_EQ (*cm.placement.distanceMm, 100.0);
    EXPECT_EQ (*cm.placement.distanceUnit, "cm");

    EXPECT_DOUBLE_EQ (*parse ({ "12.3456", "15", "2" }).placement.radiusMm, 12.35);
    EXPECT_DOUBLE_EQ (*parse ({ "10000", "15", "2" }).placement.radiusMm, 10000.0);
    // A readable number past the limit is not bad: it becomes 10000, and held keeps the typed text
    // and the direction of the change.
    const auto far = parse ({ "20000", "15", "2" });
    EXPECT_EQ (far.bad, ChannelEditResult::none);
    EXPECT_DOUBLE_EQ (*far.placement.radiusMm, 10000.0) << "beyond what it allows: set to its end";
    ASSERT_EQ (far.held.size(), 1u);
    EXPECT_EQ (far.held[0].field, ChannelEditResult::radius);
    EXPECT_EQ (far.held[0].kept, vesk::typed::Kept::lowered);
    EXPECT_EQ (far.held[0].typed, "20000");
    EXPECT_EQ (parse ({ "", "15", "2" }).bad, ChannelEditResult::radius) << "a radius cannot be emptied";
    EXPECT_EQ (parse ({ "1.2.3", "15", "2" }).bad, ChannelEditResult::radius);

    EXPECT_DOUBLE_EQ (*parse ({ "12.35", "", "2" }).placement.aimDeg, 0.0) << "an emptied aim is on-axis";
    EXPECT_DOUBLE_EQ (*parse ({ "12.35", "90", "2" }).placement.aimDeg, 90.0);
    EXPECT_DOUBLE_EQ (*parse ({ "12.35", "90.5", "2" }).placement.aimDeg, 90.0);
    EXPECT_DOUBLE_EQ (*parse ({ "12.35", "-5", "2" }).placement.aimDeg, 0.0);
    EXPECT_EQ (parse ({ "12.35", "-5", "2" }).held.at (0).kept, vesk::typed::Kept::raised);
    // Exponent notation is refused, not read as 10.
    EXPECT_EQ (parse ({ "12.35", "1e1", "2" }).bad, ChannelEditResult::aim);

    // Unlike the radius, the distance may be emptied, which drops value and unit together.
    const auto removed = parse ({ "12.35", "15", "" });
    EXPECT_EQ (removed.bad, ChannelEditResult::none);
    EXPECT_FALSE (removed.placement.distanceMm);
    EXPECT_FALSE (removed.placement.distanceUnit);
    EXPECT_EQ (parse ({ "12.35", "15", "2.." }).bad, ChannelEditResult::distance);

    // The first bad field stops the reading: radius before aim before distance.
    EXPECT_EQ (parse ({ "x", "y", "z" }).bad, ChannelEditResult::radius);
    EXPECT_EQ (parse ({ "12.35", "y", "z" }).bad, ChannelEditResult::aim);
    // 99 is held to 90 and so counts as readable; the reading goes on and stops at the distance.
    EXPECT_EQ (parse ({ "12.35", "99", "z" }).bad, ChannelEditResult::distance);

    // A room, rear or imported channel changes only its distance.
    const auto room = parse ({ "x", "99", "3" }, false);
    EXPECT_EQ (room.bad, ChannelEditResult::none);
    EXPECT_DOUBLE_EQ (*room.placement.radiusMm, 12.346);
    EXPECT_DOUBLE_EQ (*room.placement.distanceMm, 3 * 25.4);
}
