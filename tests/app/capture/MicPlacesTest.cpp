/*
 * Checks the six microphone places: their resting state, how a stored session fills them, how the
 * speaker size limits them, and how typed values are read. Lengths are stored in millimetres
 * whatever unit is displayed. Session channels set the places first and scans are laid over them;
 * fitting to the cone may then move a radius, a scan's start or its end. An end of -1 means that
 * the scan has none.
 */
#include "app/capture/MicPlaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vesk::Places;
using vesk::library::Channel;
using vesk::library::Scan;

// The three doubles after the radius are aim, angle and distance, easily swapped in a call because
// they share a type. Without a model the channel's micModel stays unset.
Channel grilleChannel (const char* slot, std::optional<std::int64_t> model, double radius, double aim, double angle, double distance)
{
    Channel channel;
    channel.slot = slot;
    if (model)
        channel.placement.micModel = vesk::library::Id<vesk::library::MicModelTag> { *model };
    channel.placement.radiusMm = radius;
    channel.placement.aimDeg = aim;
    channel.placement.angleDeg = angle;
    channel.placement.distanceMm = distance;
    return channel;
}

TEST (MicPlaces, RestingPlacesAreTheDefaultSpotsAllSwitchedOff)
{
    struct Expected
    {
        double radius, around, distance;
    };
    // Index 4 is the room and 5 the rear; neither has a radius or an angle, just a larger
    // distance.
    const Expected expected[] = { { 42, 50, 20 }, { 95, 240, 20 }, { 25, 140, 20 }, { 115, 320, 20 }, { 0, 0, 1000 }, { 0, 0, 300 } };
    const auto places = vesk::restingPlaces();
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        const auto& p = places[i];
        EXPECT_FALSE (p.on) << i;
        EXPECT_TRUE (p.model.empty()) << i;
        EXPECT_EQ (p.radiusMm, expected[i].radius) << i;
        EXPECT_EQ (p.angleDeg, expected[i].around) << i;
        EXPECT_EQ (p.aimDeg, 0) << i;
        EXPECT_EQ (p.distanceMm, expected[i].distance) << i;
        EXPECT_FALSE (p.scan.on) << i;
        EXPECT_EQ (p.scan.stepMm, 5) << i;
        EXPECT_EQ (p.scan.endMm, -1) << i;
        EXPECT_EQ (p.scan.startMm, 0) << i;
    }
    // At start-up Mic A is on as well.
    EXPECT_TRUE (vesk::defaultMicSlots()[0].on);
}

TEST (MicPlaces, TheNewestCaptureDecidesEveryPlaceAndTheScansGoOnTop)
{
    Channel room;
    room.slot = "room";
    room.placement.micModel = vesk::library::Id<vesk::library::MicModelTag> { 99 }; // unknown to the list
    room.placement.distanceMm = 1500;
    Channel imported;
    imported.sourceFileName = "ir.wav";
    // The imported channel comes first and has no slot, so it must be passed over without
    // disturbing the places that follow.
    const std::vector<Channel> channels { imported, grilleChannel ("grille_b", 7, 60, 15, 200, 35), room };
    const vesk::ModelNames names { { 7, "Shure SM57" } };

    // Place 0 and the scan on place 2 are set beforehand so that the test can tell a reset from a
    // value that was never there.
    auto current = vesk::restingPlaces();
    current[0].on = true;
    current[0].model = "Old";
    current[2].scan.on = true;
    // A scan lists slot, step, optional end, start and current stop. Here 50 + 2 x 2.5 = 55 is the
    // current stop, which must win over the channel's own radius of 60.
    const std::vector<Scan> scans { { "grille_b", 2.5, std::nullopt, 50, 55 }, { "room", 5, std::nullopt, 0, 0 } };

    const auto places = vesk::setupFromSession (current, channels, names, scans);
    EXPECT_FALSE (places[0].on) << "a place the take did not use goes back to rest";
    EXPECT_TRUE (places[0].model.empty());
    EXPECT_TRUE (places[1].on);
    EXPECT_EQ (places[1].model, "Shure SM57");
    EXPECT_EQ (places[1].aimDeg, 15);
    EXPECT_EQ (places[1].angleDeg, 200);
    EXPECT_EQ (places[1].distanceMm, 35);
    EXPECT_EQ (places[1].radiusMm, 55) << "a scan's current stop is the radius";
    EXPECT_TRUE (places[1].scan.on);
    EXPECT_EQ (places[1].scan.stepMm, 2.5);
    EXPECT_EQ (places[1].scan.endMm, -1);
    EXPECT_EQ (places[1].scan.startMm, 50);
    EXPECT_FALSE (places[2].scan.on);
    EXPECT_TRUE (places[4].on);
    EXPECT_TRUE (places[4].model.empty()) << "an unknown model id is no model, not a failure";
    EXPECT_EQ (places[4].distanceMm, 1500);
    EXPECT_FALSE (places[4].scan.on) << "a scan on the room place is ignored";

    // Without a captured take, or with one whose channels name no place, the current places stay
    // and only their scans are switched off.
    for (const auto& none : { std::optional<std::vector<Channel>> {}, std::optional<std::vector<Channel>> { { imported } } })
    {
        const auto kept = vesk::setupFromSession (current, none, names, {});
        EXPECT_TRUE (kept[0].on);
        EXPECT_EQ (kept[0].model, "Old");
        EXPECT_FALSE (kept[2].scan.on);
    }
    // No value, rather than six resting places, is what lets the caller keep the current setup.
    EXPECT_FALSE (vesk::placesFromChannels ({ imported }, names).has_value());
}

TEST (MicPlaces, TheSpeakerHoldsEveryGrilleRadiusAndScanToItsCone)
{
    struct Case
    {
        double inches, cone;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cone grows with the size, 141 mm at 12 inches: 10 in gives 141 x 10 / 12 = 117.5. Sizes
    // below 6 count as 6 (70.5) and those above 18 as 18 (211.5), while zero, negative and NaN
    // count as 12. For 6.5 in the product is 76.375 and 76.37 is expected, not 76.38.
    for (const auto& c : { Case { 12, 141 }, Case { 6.5, 76.37 }, Case { 10, 117.5 }, Case { 18, 211.5 }, Case { 24, 211.5 },
                           Case { 4, 70.5 }, Case { 0, 141 }, Case { -3, 141 }, Case { nan, 141 } })
    {
        auto places = vesk::restingPlaces();
        EXPECT_DOUBLE_EQ (vesk::clampPlacesToCone (places, c.inches).coneMm, c.cone) << c.inches;
    }

    // A 10-inch speaker: the scan from 20 in steps of 5 cannot reach 117.5, so it starts anew there.
    auto places = vesk::restingPlaces();
    places[0].radiusMm = 140;
    // The scan fields are on, step, end and start. (117.5 - 20) / 5 = 19.5 is no whole number of
    // steps, so the old start could not lead to the new radius.
    places[0].scan = { true, 5, -1, 20 };
    places[1].radiusMm = 140;
    // Here 97.5 / 0.5 = 195 is a whole number, so it is the small step alone that moves the start.
    places[1].scan = { true, 0.5, 300, 20 }; // a step below 1 starts anew as well
    places[2].scan = { true, 5, 300, 20 };   // only the end moves
    places[3].radiusMm = 100;
    places[4].distanceMm = 4000;
    const auto fit = vesk::clampPlacesToCone (places, 10);
    // moved is also true for place 2, where just the scan's end changed. The room stays false: its
    // distance of 4000 has nothing to do with the cone.
    EXPECT_EQ (fit.moved, (std::array<bool, 6> { true, true, true, false, false, false }));
    EXPECT_DOUBLE_EQ (places[0].radiusMm, 117.5);
    EXPECT_DOUBLE_EQ (places[0].scan.startMm, 117.5);
    EXPECT_EQ (places[0].scan.endMm, -1) << "no end stays no end";
    EXPECT_DOUBLE_EQ (places[1].scan.startMm, 117.5);
    EXPECT_DOUBLE_EQ (places[1].scan.endMm, 117.5);
    EXPECT_EQ (places[2].scan.startMm, 20) << "the radius did not move";
    EXPECT_DOUBLE_EQ (places[2].scan.endMm, 117.5);
    EXPECT_EQ (places[3].radiusMm, 100);

    // A radius still on the scan's grid keeps the start: 20 + 19 x 5 = 115 on a 115 mm cone.
    auto onGrid = vesk::restingPlaces();
    onGrid[0].radiusMm = 130;
    onGrid[0].scan = { true, 5, -1, 20 };
    // Works the size back from the wanted cone, 115 x 12 / 141 = about 9.79 inches. The cone may
    // come out slightly rounded, hence the tolerance of 0.01.
    vesk::clampPlacesToCone (onGrid, 115.0 * 12 / 141);
    EXPECT_NEAR (onGrid[0].radiusMm, 115, 0.01);
    EXPECT_EQ (onGrid[0].scan.startMm, 20);
}

TEST (ScanFields, TheStepAndEndFieldsAreReadOnTheGrid)
{
    struct Step
    {
        const char* text;
        std::optional<double> step;
    };
    // Steps run from 1 to 50, and one outside is refused, not pulled to the nearest limit. 2.345
    // is rounded to 2.35; signs, commas, exponents and units are refused.
    for (const auto& c : { Step { "2.345", 2.35 }, Step { " 10 ", 10 }, Step { "1", 1 }, Step { "50", 50 }, Step { "0.5", {} },
                           Step { "51", {} }, Step { "100", {} }, Step { "-5", {} }, Step { "5,5", {} }, Step { "+5", {} }, Step { "1e1", {} }, Step { "5 mm", {} },
                           Step { "", {} } })
        EXPECT_EQ (vesk::capture::scanStepFrom (c.text), c.step) << c.text;

    struct End
    {
        const char* text;
        double end;
    };
    // An empty end means no end (-1), while an unreadable one returns the second argument, here
    // -2, so the two stay distinct. A number above the maximum is lowered to it, 300 to 141, but
    // the last text is refused for its length although its digits also say 300.
    for (const auto& c : { End { "", -1 }, End { "  ", -1 }, End { "300", 141 }, End { "80.5", 80.5 }, End { "abc", -2 }, End { "-3", -2 }, End { "12 mm", -2 },
                           End { "1.2.3", -2 }, End { "0000000000300", -2 } })
        EXPECT_EQ (vesk::capture::parseMillimetres (c.text, -2, 141), c.end) << c.text;

    EXPECT_EQ (vesk::capture::storedRadius (-4), 0);
    EXPECT_EQ (vesk::capture::storedRadius (std::numeric_limits<double>::quiet_NaN()), 0);
    // A stored radius out of range falls back to the centre, 0, and is not held to the limit as a
    // typed one is.
    EXPECT_EQ (vesk::capture::storedRadius (10000.5), 0);
    EXPECT_DOUBLE_EQ (vesk::capture::storedRadius (42.345), 42.35);
}

TEST (ValueRows, TypedOrDraggedValuesAreBoundedInTheDisplayUnit)
{
    using vesk::capture::angleRow;
    using vesk::capture::distanceRow;
    using vesk::capture::radiusRow;
    // The value is in the displayed unit, the stored result in millimetres or degrees. No stored
    // value means that the row does not exist for that place or the input is no number.
    struct Case
    {
        const char* what;
        int place, row;
        double value;
        bool inches;
        double cone;
        std::optional<double> stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Inch limits are cut down to whole tenths so that they stay within the millimetre limit: 141
    // / 25.4 = 5.55 becomes 5.5 in, stored as 139.7, whereas 5.6 in would be 142.24. Values are
    // rounded to tenths half away from zero: 0.35 x 10 = 3.5 goes to 4 tenths, and 0.4 x 25.4 =
    // 10.16; 2.25 goes to 2.3, stored as 58.42.
    const Case cases[] = {
        { "radius beyond a 12 in cone", 0, radiusRow, 150, false, 141, 141 },
        { "largest radius in inches", 0, radiusRow, 9, true, 141, 139.7 },
        { "radius to the 0.01 mm grid", 1, radiusRow, 42.4, false, 141, 42 },
        { "tenths by the value x 10: 0.35 in", 2, radiusRow, 0.35, true, 141, 10.16 },
        { "inch distance, halves away from zero", 0, distanceRow, 2.25, true, 141, 58.42 },
        { "inch distance beyond 11.8", 0, distanceRow, 12, true, 141, 299.72 },
        { "room distance beyond 5 m", 4, distanceRow, 7000, false, 141, 5000 },
        { "room distance in inches", 4, distanceRow, 300, true, 141, 196.8 * 25.4 },
        { "no negative distance", 3, distanceRow, -5, false, 141, 0 },
        { "angle rounds half away", 0, angleRow, 22.5, false, 141, 23 },
        { "angle at most 60", 0, angleRow, 75, false, 141, 60 },
        { "the room has no angle", 4, angleRow, 10, false, 141, std::nullopt },
        { "the rear has no radius", 5, radiusRow, 10, false, 141, std::nullopt },
        { "not a number", 0, radiusRow, nan, false, 141, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto stored = vesk::capture::boundedRowValue (c.place, c.row, c.value, c.inches, c.cone);
        // Has to be an ASSERT: below, the expected value is read whenever a stored one exists,
        // which needs both to be present.
        ASSERT_EQ (stored.has_value(), c.stored.has_value()) << c.what;
        if (stored)
        {
            EXPECT_NEAR (*stored, *c.stored, 1e-9) << c.what;
        }
    }
}

TEST (ValueRows, TheTextShowsTheStoredValueCappedToTheRow)
{
    struct Case
    {
        const char* what;
        int place, row;
        double radius, distance, aim;
        bool inches;
        const char* text;
    };
    // Rows are given as numbers: 0 radius, 1 distance, 2 angle. Limits apply before the text is
    // made, so 320 mm shows as 300 on a grille place, while the room shows 2500 mm in full, or
    // 2500 / 25.4 = 98.4 in inches.
    const Case cases[] = {
        { "grille distance beyond 300", 0, 1, 40, 320, 0, false, "300" },
        { "grille distance beyond 11.8 in", 0, 1, 40, 320, 0, true, "11.8" },
        { "room distance", 4, 1, 0, 2500, 0, false, "2500" },
        { "room distance in inches", 4, 1, 0, 2500, 0, true, "98.4" },
        { "radius beyond the cone", 0, 0, 150, 20, 0, false, "141" },
        { "radius beyond the cone in inches", 0, 0, 150, 20, 0, true, "5.5" },
        { "a negative radius", 0, 0, -3, 20, 0, false, "0" },
        { "the angle in whole degrees", 0, 2, 40, 20, 29.5, false, "30" },
    };
    for (const auto& c : cases)
    {
        vesk::MicSlot slot;
        slot.radiusMm = c.radius;
        slot.distanceMm = c.distance;
        slot.aimDeg = c.aim;
        EXPECT_EQ (vesk::capture::valueRowText (slot, c.place, c.row, c.inches, 141), c.text) << c.what;
    }
}
}
