/*
 * Checks how fromSlot turns the raw numbers of a microphone place into the bounded values and
 * display texts of a placement. The helper grille() makes a slot with plain defaults, so a test
 * can vary one quantity at a time. The tables mix ordinary values with negative, oversized and NaN
 * input, none of which may leak into the result.
 */
#include "export/MicPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// NaN compares false with everything, so a plain range check can let it through; the tables pass
// it in for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

vesk::MicSlot grille (double radiusMm, double angleDeg = 0, double aimDeg = 0, double distanceMm = 20)
{
    vesk::MicSlot slot;
    slot.on = true;
    // The trailing space matters: the room test expects it back unchanged.
    slot.model = "SM57 ";
    slot.radiusMm = radiusMm;
    slot.angleDeg = angleDeg;
    slot.aimDeg = aimDeg;
    slot.distanceMm = distanceMm;
    return slot;
}
}

TEST (MicPlacement, TheConeRadiusFollowsTheSpeakerSize)
{
    // The cone radius is 11.75 mm per inch, so 12 inches give 141. Sizes are held between 6 and 18
    // inches, but zero, negative, infinite and NaN sizes count as 12.
    const std::pair<double, double> cases[] = { { 6, 70.5 },   { 8, 94 },    { 10, 117.5 }, { 12, 141 },  { 15, 176.25 },
                                                { 18, 211.5 }, { 4, 70.5 },  { 24, 211.5 }, { 0, 141 },   { -10, 141 },
                                                { kInf, 141 }, { kNaN, 141 } };
    for (const auto& [size, cone] : cases)
        EXPECT_DOUBLE_EQ (vesk::coneRadiusMm (size), cone) << size;
}

TEST (MicPlacement, AGrilleZoneIsJudgedOnTheRadiusScaledToTwelveInches)
{
    struct Case
    {
        double radiusMm, sizeIn;
        const char* zone;
        double radius;
    };
    // A radius of 35 scales to 42 on a 10-inch speaker and to 28 on a 15-inch one, on either side
    // of the limit at 30. The limits 30, 54 and 108 belong to the outer zone. The zone is judged
    // before rounding to two decimals: 29.999 is still in the cap though its radius reads 30. A
    // negative or NaN radius becomes -1, and one beyond the cone is held at its edge.
    const Case cases[] = {
        { 200, 12, "Cone Edge", 141 },   { 35, 10, "Cap Edge", 35 },     { 35, 15, "Center Cap", 35 },
        { 30, 12, "Cap Edge", 30 },      { 29.999, 12, "Center Cap", 30 }, { 54, 12, "Center Cone", 54 },
        { 108, 12, "Cone Edge", 108 },   { 0, 12, "Center Cap", 0 },     { -5, 12, "Center Cap", -1 },
        { kNaN, 12, "Center Cap", -1 },  { 200, 0, "Cone Edge", 141 },   { 100, 4, "Cone Edge", 70.5 },
        { 12.346, 12, "Center Cap", 12.35 },
    };
    for (const auto& c : cases)
    {
        const auto p = vesk::MicPlacement::fromSlot (grille (c.radiusMm), 1, 0, false, c.sizeIn);
        EXPECT_EQ (p.zone, c.zone) << c.radiusMm << " on " << c.sizeIn;
        EXPECT_DOUBLE_EQ (p.radiusMm, c.radius) << c.radiusMm << " on " << c.sizeIn;
    }
}

TEST (MicPlacement, TheAngleWrapsAndTheAimIsHeldToNinetyDegrees)
{
    // The angle is rounded to whole degrees and must wrap after that as well: 359.6 rounds to 360,
    // which has to read 0.
    const std::pair<double, double> angles[] = { { -90, 270 }, { 359.6, 0 }, { 720, 0 }, { 45.5, 46 }, { kNaN, 0 }, { -0.4, 0 } };
    for (const auto& [angle, folded] : angles)
        EXPECT_DOUBLE_EQ (vesk::MicPlacement::fromSlot (grille (40, angle), 0, 0, false, 12).angleDeg, folded) << angle;

    struct Aim
    {
        double aim, folded;
        const char* axis;
    };
    // The aim is held to its range, not wrapped, and keeps its fraction. The axis text follows the
    // held value, so -10 reads on-axis.
    const Aim aims[] = { { 0, 0, "On-axis" }, { 0.5, 0.5, "Off-axis" }, { 120, 90, "Off-axis" }, { -10, 0, "On-axis" }, { kNaN, 0, "On-axis" } };
    for (const auto& a : aims)
    {
        const auto p = vesk::MicPlacement::fromSlot (grille (40, 0, a.aim), 0, 0, false, 12);
        EXPECT_DOUBLE_EQ (p.aimDeg, a.folded) << a.aim;
        EXPECT_EQ (p.axisText, a.axis) << a.aim;
    }
}

TEST (MicPlacement, TheDistanceInTheSessionUnitAndInWholeMillimetres)
{
    struct Case
    {
        double mm;
        bool inches;
        const char* label;
        const char* unit;
        int whole;
    };
    // Text and whole millimetres are rounded separately: 20.6 mm reads 2.1 cm and counts as 21.
    // Negative and NaN distances become 0.
    const Case cases[] = { { 254, true, "10", "in", 254 }, { 255, false, "25.5", "cm", 255 }, { -3, false, "0", "cm", 0 },
                           { 20.6, false, "2.1", "cm", 21 }, { kNaN, true, "0", "in", 0 } };
    for (const auto& c : cases)
    {
        const auto p = vesk::MicPlacement::fromSlot (grille (40, 0, 0, c.mm), 2, 0, c.inches, 12);
        EXPECT_EQ (p.distanceText, c.label) << c.mm;
        EXPECT_EQ (p.unitText, c.unit) << c.mm;
        EXPECT_EQ (p.distanceMm, c.whole) << c.mm;
    }
}

TEST (MicPlacement, RoomAndRearPlacesStateNoPositionOnTheCone)
{
    auto slot = grille (40, 90, 30, 1000);
    const auto room = vesk::MicPlacement::fromSlot (slot, 4, 2, false, 12);
    EXPECT_EQ (room.kind, "room");
    EXPECT_EQ (room.slot, "room");
    EXPECT_EQ (room.zone, "");
    // -1 says that no position applies, although the slot holds a radius, an angle and an aim.
    EXPECT_EQ (room.radiusMm, -1);
    EXPECT_EQ (room.angleDeg, -1);
    EXPECT_EQ (room.aimDeg, -1);
    EXPECT_EQ (room.axisText, "On-axis");
    // The input is passed counting from zero and stored counting from one; the place index stays
    // as passed.
    EXPECT_EQ (room.input, 3);
    EXPECT_EQ (room.placeIndex, 4);
    EXPECT_EQ (room.model, "SM57 ") << "the model is kept as the place holds it";

    const auto rear = vesk::MicPlacement::fromSlot (slot, 5, 0, true, 12);
    EXPECT_EQ (rear.kind, "rear");
    EXPECT_EQ (rear.slot, "rear");
    const auto beyond = vesk::MicPlacement::fromSlot (slot, 9, 0, true, 12);
    // An index past the named places still counts as rear but has no slot name.
    EXPECT_EQ (beyond.kind, "rear");
    EXPECT_EQ (beyond.slot, "");

    const auto a = vesk::MicPlacement::fromSlot (slot, 0, 0, false, 12);
    EXPECT_EQ (a.kind, "grille");
    EXPECT_EQ (a.slot, "grille_a");
    EXPECT_EQ (a.input, 1);
}
