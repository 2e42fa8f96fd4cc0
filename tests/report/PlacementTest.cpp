/*
 * Checks the calculations and lookups under the placement picture: number and colour text,
 * microphone kinds, the glyph catalogue, the scan steps, and the geometry that places each
 * microphone. Tables of input and expected result cover the small functions, with NaN, infinity
 * and out-of-range values among them. The later tests build a take, turn it into a Scene and ask
 * for points, poses and the room microphone's spot. Lengths are in millimetres, angles in degrees,
 * and the drawing uses 0.7 units per millimetre in the side view.
 */
#include "kit/appkit/MicGlyphs.h"
#include "report/PlacementScene.h"
#include "report/RoomSpot.h"
#include "report/SpeakerViews.h"
#include "report/SvgText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::placement
{
namespace
{
namespace glyphs = korvell::appkit::micglyphs;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Halves round away from zero, so 12.25 gives 12.3 and -0.05 gives -0.1, while -0.04 rounds to a
// plain 0 without a sign. Finite values are limited to 1e11 in size, but infinity and NaN become
// 0, not the limit.
TEST (PlacementNumbers, NumberWritesAtMostOneDecimalWithoutTrailingZeroOrMinusZero)
{
    const struct { double value; const char* text; } cases[] = {
        { 31.000000000000014, "31" }, { 0.7, "0.7" }, { 12.25, "12.3" }, { -0.04, "0" }, { 0.05, "0.1" }, { -0.05, "-0.1" },
        { 1e12, "100000000000" }, { -1e12, "-100000000000" }, { nan, "0" }, { inf, "0" }, { 0.96, "1" }, { 240.5, "240.5" },
        { 170.0, "170" }, { -3.0, "-3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (number (c.value), c.text) << c.value;
}

TEST (PlacementNumbers, PreciseNumberWritesAtMostThreeDecimals)
{
    const struct { double value; const char* text; } cases[] = {
        { 19.0 / 18.0, "1.056" }, { 0.9, "0.9" }, { 2, "2" }, { 12.5004, "12.5" }, { -0.0004, "0" }, { 1e12, "1000000000" }, { nan, "0" }, { -1.25, "-1.25" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (preciseNumber (c.value), c.text) << c.value;
}

TEST (PlacementColours, ParseColourLowersSixHexDigitsAndFallsBackOtherwise)
{
    // One leading # is optional and the result always has it. Only that one is removed, so
    // "##9778ff" fails like the wrong lengths and the non-hex digit, and gives the fallback
    // #9d97b8.
    const struct { const char* text; const char* colour; } cases[] = {
        { "#9778FF", "#9778ff" }, { "9778FF", "#9778ff" }, { "#ff8a3d", "#ff8a3d" }, { "##9778ff", "#9d97b8" }, { "#fff", "#9d97b8" },
        { "", "#9d97b8" }, { "#12345g", "#9d97b8" }, { "#1234567", "#9d97b8" }, { "#", "#9d97b8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseColour (c.text), c.colour) << c.text;
}

TEST (PlacementKinds, MicKindByModelName)
{
    // Kinds are 0 dynamic, 1 condenser, 2 ribbon and 3 for a blank name, where white space alone
    // counts as blank. The word "Ribbon" is enough for a model outside the catalogue, and one
    // maker can have several kinds: the SM57 is 0, the KSM313 is 2.
    const struct { const char* name; int kind; } cases[] = {
        { "", 3 }, { " \t\r\n", 3 }, { "AEA R84", 2 }, { "Royer R-121", 2 }, { "Neumann U 47", 1 }, { "Neumann TLM 103", 1 },
        { "Shure SM57", 0 }, { "Shure KSM313", 2 }, { "Some Ribbon", 2 }, { "AKG C414 XLII", 1 }, { "  beyerdynamic m160", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (micKind (c.name), c.kind) << c.name;
}

// The index also selects the place's entry in Scene::slots, so this order has to agree with
// everything that addresses a place by number. -1 marks a name that is no place.
TEST (PlacementKinds, SlotIndexIsExactAndCaseSensitive)
{
    EXPECT_EQ (slotIndex ("grille_a"), 0);
    EXPECT_EQ (slotIndex ("grille_d"), 3);
    EXPECT_EQ (slotIndex ("room"), 4);
    EXPECT_EQ (slotIndex ("rear"), 5);
    EXPECT_EQ (slotIndex ("Grille_a"), -1);
    EXPECT_EQ (slotIndex ("grille_e"), -1);
    EXPECT_EQ (slotIndex (""), -1);
}

TEST (MicCatalogue, HoldsFiftySevenEntriesInItsFixedOrderWithThreeFallbacks)
{
    ASSERT_EQ (glyphs::library.size(), 57u);
    EXPECT_EQ (glyphs::library.front().id, "sm57");
    EXPECT_EQ (glyphs::library.back().id, "d5");
    // The fallbacks stand in the order of the kind numbers 0, 1 and 2. A blank name, kind 3, has
    // none.
    EXPECT_EQ (glyphs::fallbacks[0].id, "generic-dynamic");
    EXPECT_EQ (glyphs::fallbacks[0].name, "Dynamic microphone");
    EXPECT_EQ (glyphs::fallbacks[1].id, "generic-condenser");
    EXPECT_EQ (glyphs::fallbacks[1].name, "Condenser microphone");
    EXPECT_EQ (glyphs::fallbacks[2].id, "generic-ribbon");
    EXPECT_EQ (glyphs::fallbacks[2].name, "Ribbon microphone");
}

TEST (MicCatalogue, EveryFactoryModelOfTheLibraryFindsItsOwnEntry)
{
    for (const char* name : { "Shure SM57", "Shure SM58", "Shure SM7B", "Shure Beta 52A", "Shure KSM313", "Sennheiser MD421", "Sennheiser e906",
                              "Sennheiser e609", "Sennheiser e845", "AKG C414", "AKG C451B", "AKG D112", "Neumann U47 FET", "Neumann U87 Ai",
                              "Neumann TLM103", "Neumann KM184", "Beyerdynamic M160", "Beyerdynamic M201 TG", "Royer R-121", "Audix i5", "Audix D6",
                              "Electro-Voice RE20", "Electro-Voice RE27N/D", "Heil PR40", "Telefunken U47", "Josephson E22s", "Groove Tubes MD1b FET",
                              "Royer R-10", "Heil PR30", "Sennheiser MD441", "Beyerdynamic M88 TG", "Coles 4038", "Neumann U67", "AKG D12",
                              "Sennheiser e602-II" })
    {
        const auto* entry = glyphs::find (name);
        ASSERT_NE (entry, nullptr) << name;
        // Comparing the full name catches a lookup that ends at a close relative, such as the U47
        // FET landing on the plain U47.
        EXPECT_EQ (entry->name, name);
    }
}

TEST (MicCatalogue, FindIgnoresWhiteSpaceAndCaseAndTriesAliases)
{
    const auto* sm57 = glyphs::find ("sm57");
    ASSERT_NE (sm57, nullptr);
    EXPECT_EQ (glyphs::find ("sm 57"), sm57);
    EXPECT_EQ (glyphs::find ("SM57"), sm57);
    EXPECT_EQ (glyphs::find ("Shure SM57"), sm57);
    // Case, spaces and tabs drop out of the comparison, so all these spellings reach the same
    // entry object. The match has to be complete: "Shure SM5" is only the beginning of a name and
    // finds nothing.
    EXPECT_EQ (glyphs::find ("SHURE\tsm 57 "), sm57);
    EXPECT_EQ (glyphs::find ("U 47 fet")->id, "u47fet");
    EXPECT_EQ (glyphs::find ("Neumann U 47")->id, "u47");
    EXPECT_EQ (glyphs::find (""), nullptr);
    EXPECT_EQ (glyphs::find ("  \t"), nullptr);
    EXPECT_EQ (glyphs::find ("Shure SM5"), nullptr);
}

TEST (MicCatalogue, EveryDrawingHasTheRootAndMarkersThePicturesRead)
{
    const auto check = [] (const glyphs::Glyph& g)
    {
        for (std::string_view svg : { g.sideView.svg, g.faceView.svg, g.iconView.svg })
        {
            // The picture code depends on this exact opening: the shared 36 by 96 view box gives
            // all drawings one coordinate system, and the black stroke is what gets replaced by a
            // place's colour.
            EXPECT_TRUE (svg.starts_with ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 36 96\" width=\"36\" height=\"96\" fill=\"none\" stroke=\"#000000\"")) << g.id;
            EXPECT_NE (svg.find ("data-mic=\"" + std::string (g.id) + "\""), std::string_view::npos) << g.id;
            EXPECT_NE (svg.find ("<circle id=\"capsule\""), std::string_view::npos) << g.id;
            EXPECT_NE (svg.find ("<path id=\"aim\""), std::string_view::npos) << g.id;
            EXPECT_TRUE (svg.ends_with ("</svg>")) << g.id;
        }
        // The three views share one scale, so a length measured in one holds in the others.
        EXPECT_EQ (g.sideView.mmPerUnit, g.faceView.mmPerUnit);
        EXPECT_EQ (g.sideView.mmPerUnit, g.iconView.mmPerUnit);
        EXPECT_GT (g.lengthMm, g.capsuleOffsetMm) << g.id;
        // The head end sits at drawing y 93 and the body stays inside the 36-unit width.
        EXPECT_NEAR (g.sideView.capsule.y + g.capsuleOffsetMm / g.sideView.mmPerUnit, 93.0, 0.01) << g.id;
        EXPECT_LE (std::max (g.widthMm, g.depthMm) / g.sideView.mmPerUnit, 34.01) << g.id;
        const bool figureEight = g.kind == 2 && g.sideAddress == 1;
        // The equality works both ways: a side-address ribbon has to carry the second aim marker,
        // and any other microphone must not.
        EXPECT_EQ (g.sideView.svg.find ("id=\"aim-back\"") != std::string_view::npos, figureEight) << g.id;
    };
    for (const auto& g : glyphs::library)
        check (g);
    for (const auto& g : glyphs::fallbacks)
        check (g);
}

TEST (PlacementGeometry, FrontViewPointsScaleToATwelveInchSpeaker)
{
    // The centre is (170, 170), angle 0 points up and 90 to the right. Radii scale by 12 / inches:
    // 35.25 on a six-inch speaker gives 70.5, so x is 240.5. Sizes are held between 6 and 18, so 4
    // acts as 6 and 24 as 18, while 0 and NaN count as 12. The radius is held between 0 and 141:
    // -10 stays at the centre and 500 ends at x 311.
    const struct { double radius, angle, inches, x, y; } cases[] = {
        { 70.5, 90, 12, 240.5, 170 }, { 70.5, 0, 12, 170, 99.5 }, { 500, 90, 12, 311, 170 }, { -10, 45, 12, 170, 170 },
        { 70.5, 450, 12, 240.5, 170 }, { 70.5, -270, 12, 240.5, 170 }, { 70.5, 90, 0, 240.5, 170 }, { 70.5, 90, nan, 240.5, 170 },
        { 35.25, 90, 6, 240.5, 170 }, { 35.25, 90, 4, 240.5, 170 }, { 105.75, 90, 18, 240.5, 170 }, { 105.75, 90, 24, 240.5, 170 },
    };
    for (const auto& c : cases)
    {
        const auto p = detail::frontDrawingPoint (c.radius, c.angle, c.inches);
        EXPECT_NEAR (p.x, c.x, 1e-9) << c.radius << " " << c.angle << " " << c.inches;
        EXPECT_NEAR (p.y, c.y, 1e-9) << c.radius << " " << c.angle << " " << c.inches;
    }
}

TEST (PlacementGeometry, AnglesFoldAndSplitIntoHalves)
{
    // Adding 360 to so small a negative angle rounds to exactly 360 in a double, so the fold has
    // to bring that back to 0.
    EXPECT_EQ (detail::foldedAngle (-1e-20), 0.0);
    EXPECT_EQ (detail::foldedAngle (450), 90.0);
    // Both ends of the horizontal line, 90 and 270, belong to the upper half.
    EXPECT_TRUE (detail::upperHalf (90));
    EXPECT_TRUE (detail::upperHalf (270));
    EXPECT_FALSE (detail::upperHalf (180));
}

TEST (PlacementScan, ScanStepsVisitTheRemainingRadii)
{
    const auto steps = [] (ScanPlan plan, double start, double inches = 12) { return scanSteps (plan, start, inches); };
    // A plan is an on/off flag, a step and a target radius. A negative target means none, so the
    // scan runs outward to the 141 mm edge: after 140 the next step would be 150. The start itself
    // is not part of the list.
    EXPECT_EQ (steps ({ true, 10, -1 }, 40), (std::vector<double> { 50, 60, 70, 80, 90, 100, 110, 120, 130, 140 }));
    // A target below the start turns the scan inward and is itself included.
    EXPECT_EQ (steps ({ true, 10, 20 }, 40), (std::vector<double> { 30, 20 }));
    // Steps this small would need about 101,000 entries to reach the edge; the list stops at 60.
    EXPECT_EQ (steps ({ true, 0.001, -1 }, 40).size(), 60u);
    EXPECT_TRUE (steps ({ false, 10, -1 }, 40).empty());
    EXPECT_TRUE (steps ({ true, 0, -1 }, 40).empty());
    EXPECT_TRUE (steps ({ true, nan, -1 }, 40).empty());
    // Minus zero is a real target at the centre and not "none": from 15 the scan goes inward to 5,
    // and the next step would pass zero.
    EXPECT_EQ (steps ({ true, 10, -0.0 }, 15), (std::vector<double> { 5 }));
    // An infinite target counts as none, whereas the finite 500 below is held to the edge.
    EXPECT_EQ (steps ({ true, 30, inf }, 100), (std::vector<double> { 130 }));
    EXPECT_EQ (steps ({ true, 10, 500 }, 130), (std::vector<double> { 140 }));
    // The start of -5 is raised to 0, which makes the first step 20; the next, 40, would pass the
    // target 30.
    EXPECT_EQ (steps ({ true, 20, 30 }, -5), (std::vector<double> { 20 }));
    // The edge shrinks with the speaker: 141 * 6 / 12 = 70.5, so 90 is out of reach.
    EXPECT_EQ (steps ({ true, 30, -1 }, 0, 6), (std::vector<double> { 30, 60 }));
}

PlacedTake takeOf (std::vector<PlacedChannel> channels)
{
    PlacedTake take;
    take.speakerInches = 12;
    take.backCode = "closed";
    take.channels = std::move (channels);
    return take;
}

TEST (PlacementScene, ChannelsFillTheirPlacesAndUnknownPlacesAreSkipped)
{
    const auto look = report::brandLook();
    // Each channel stands for one case: a complete one, a place name that fails on its capital
    // letters, a room microphone without a position, a rear one without a model, and a model
    // unknown to the catalogue.
    auto take = takeOf ({ { "grille_a", "Shure SM57", 30.0, 45.0, 10.0, 25 },
                          { "Grille_B", "Royer R-121", 0.0, 0.0, 0.0, 50 },
                          { "room", "Neumann U87 Ai", std::nullopt, std::nullopt, std::nullopt, 900 },
                          { "rear", "", std::nullopt, std::nullopt, std::nullopt, 60 },
                          { "grille_c", "Unknown Ribbon 9", 50.0, 200.0, 20.0, 10 } });
    take.backCode = "open";
    const Scene scene (take, look);
    EXPECT_EQ (scene.closedBack, 0);
    EXPECT_TRUE (scene.slots[0].present);
    EXPECT_EQ (scene.slots[0].glyph->id, "sm57");
    EXPECT_EQ (scene.slots[0].address, 1);
    // The scene keeps the look's colour text as it is, capitals included; lower case appears only
    // in the drawn picture.
    EXPECT_EQ (scene.slots[0].colour, "#FF8A3D");
    EXPECT_FALSE (scene.slots[1].present);
    EXPECT_EQ (scene.slots[4].glyph->id, "u87");
    EXPECT_EQ (scene.slots[4].address, 2);
    EXPECT_EQ (scene.slots[4].radiusMm, 0);
    EXPECT_EQ (scene.slots[5].kind, 3);
    // A blank model has no drawing at all, while the unknown model at grille_c falls back to the
    // generic one of its kind.
    EXPECT_EQ (scene.slots[5].glyph, nullptr);
    EXPECT_EQ (scene.slots[2].glyph->id, "generic-ribbon");
    EXPECT_EQ (scene.violet, "#9778FF");

    const auto labels = labelsFor (take, report::detail::captions ("cm"));
    EXPECT_EQ (labels.frontTitle, "The speaker from the front");
    EXPECT_EQ (labels.slots[0].letter, "A");
    EXPECT_EQ (labels.slots[0].distance, "2.5 cm");
    EXPECT_EQ (labels.slots[0].aim, "10\xc2\xb0");
    EXPECT_EQ (labels.slots[1].letter, "");
    EXPECT_EQ (labels.slots[5].letter, "F");
    // A missing aim is written as 0 degrees.
    EXPECT_EQ (labels.slots[5].aim, "0\xc2\xb0");
}

TEST (PlacementScene, LabelsRoundAimsAndWriteTheUnit)
{
    // 44.5 rounds up to 45 and a NaN aim counts as 0. 300 mm is 300 / 25.4 = 11.81, written 11.8
    // in. Only the exact text "in" selects inches.
    const auto take = takeOf ({ { "grille_a", "Shure SM57", 0.0, 0.0, 44.5, 120 }, { "grille_b", "Shure SM57", 0.0, 0.0, nan, 300 } });
    const auto cm = labelsFor (take, report::detail::captions ("cm"));
    EXPECT_EQ (cm.slots[0].aim, "45\xc2\xb0");
    EXPECT_EQ (cm.slots[0].distance, "12 cm");
    EXPECT_EQ (cm.slots[1].aim, "0\xc2\xb0");
    EXPECT_EQ (labelsFor (take, report::detail::captions ("in")).slots[1].distance, "11.8 in");
    EXPECT_FALSE (report::detail::captions ("").inches);
    EXPECT_FALSE (report::detail::captions ("IN").inches);
}

TEST (PlacementGeometry, SidePointLiesOnTheAxisWithinTheBand)
{
    SceneSlot slot;
    slot.present = true;
    slot.kind = 0;
    slot.glyph = glyphs::find ("sm57");
    slot.address = 1;
    slot.distanceMm = 20;
    const double k = 0.7;
    auto straight = sidePoint (12, slot);
    EXPECT_NEAR (straight.y, 150, 1e-9);
    // The speaker stands at x 470. The microphone's distance takes 0.7 * 20 = 14, then the longer
    // of 157 * 0.7 = 109.9 and the fixed 72.9 is added, so the point lies at 346.1.
    EXPECT_NEAR (straight.x, 470 - k * 20 - std::max (157 * k, 72.9), 1e-9);

    slot.radiusMm = 141;
    slot.aimDeg = 80;
    // A radius of 141 starts the line at y 150 - 98.7 = 51.3, and the steep aim would carry it out
    // of the picture. The band reaches 136 to either side of the axis, from 14 to 286.
    EXPECT_NEAR (sidePoint (12, slot).y, 14, 1e-9); // upper half: shortened to the band's top
    slot.angleDeg = 180;
    EXPECT_NEAR (sidePoint (12, slot).y, 286, 1e-9);

    slot.address = 2; // side-address: the fixed length
    slot.aimDeg = 0;
    EXPECT_NEAR (sidePoint (12, slot).x, 470 - k * 20 - 72.9, 1e-9);
}

TEST (PlacementGeometry, EndAddressPoseTurnsTheDrawingTowardTheSpeaker)
{
    SceneSlot slot;
    slot.present = true;
    slot.kind = 0;
    slot.glyph = glyphs::find ("sm57");
    const auto& g = *slot.glyph;
    const Point front { 400, 150 };
    // The second argument is the place's index: the grille places stand on the left of the speaker
    // facing right, and index 5, the rear, faces the other way and is mirrored.
    const auto pose = glyphPose (slot, 0, 12, front);
    EXPECT_EQ (pose.baseTurnDeg, -90);
    EXPECT_FALSE (pose.mirrored);
    EXPECT_NEAR (pose.x, 400 - 0.7 * g.capsuleOffsetMm, 1e-4);
    // The drawing's head end lands on the front point.
    const auto head = detail::mapThrough (pose, { g.sideView.capsule.x, 93 });
    EXPECT_NEAR (head.x, 400, 0.01);
    EXPECT_NEAR (head.y, 150, 0.01);

    const auto rear = glyphPose (slot, 5, 12, { 628.1, 150 });
    EXPECT_EQ (rear.baseTurnDeg, 90);
    EXPECT_TRUE (rear.mirrored);
    EXPECT_NEAR (detail::mapThrough (rear, { g.sideView.capsule.x, 93 }).x, 628.1, 0.01);
}

TEST (PlacementGeometry, AnEmptyTakeGivesTheDefaultFrame)
{
    const Scene scene;
    const auto spot = layout (scene, std::nullopt);
    // The frame keeps a spot for the room microphone even when the take has none, so its size does
    // not depend on that channel.
    EXPECT_EQ (spot.x, 170);
    EXPECT_EQ (spot.y, 114.5);
    const auto g = geometryOf (scene, {});
    EXPECT_EQ (g.viewX, 0);
    EXPECT_EQ (g.viewY, 0);
    EXPECT_NEAR (g.viewWidth, 758.1, 1e-9);
    EXPECT_EQ (g.viewHeight, 300);
    EXPECT_EQ (g.frontShift, 0);
    EXPECT_TRUE (g.hasRoomSpot);
}

TEST (PlacementGeometry, TheRoomSpotMovesClearOfTheGrilleMicrophonesAndStaysPut)
{
    auto take = takeOf ({ { "room", "Shure SM57", std::nullopt, std::nullopt, std::nullopt, 600 } });
    // Grille microphones far out on the upper half, standing where the room microphone would go.
    for (const char* place : { "grille_a", "grille_b" })
        take.channels.push_back ({ place, "Neumann U87 Ai", 141.0, 0.0, 0.0, 300 });
    const Scene scene (take, report::brandLook());
    const auto first = geometryOf (scene, {});
    const Point spot { first.roomX, first.roomY };
    EXPECT_NE (spot.y, 114.5);

    // Rebuilds what the room spot has to avoid: each grille microphone's body, and its handle as a
    // segment of zero length with radius 9.
    std::vector<BodySegment> obstacles;
    for (int i : { 0, 1 })
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (i)];
        obstacles.push_back (bodySegment (slot, i, 12, detail::grilleFront (slot, 12)));
        const auto h = sidePoint (12, slot);
        obstacles.push_back ({ h.x, h.y, h.x, h.y, 9 });
    }
    EXPECT_EQ (spotOverlaps (scene.slots[4], 12, obstacles, spot), 0);
    // A previous spot that is still free comes back unchanged, so the room microphone does not
    // jump when the picture is laid out again.
    EXPECT_EQ (layout (scene, spot).x, spot.x);
    EXPECT_EQ (layout (scene, spot).y, spot.y);
    const auto again = geometryOf (scene, first);
    EXPECT_EQ (again.roomX, first.roomX);
    EXPECT_EQ (again.roomY, first.roomY);
}

TEST (PlacementGeometry, AnOffGridPreviousSpotIsNeverReused)
{
    auto take = takeOf ({ { "room", "Shure SM57", std::nullopt, std::nullopt, std::nullopt, 600 } });
    for (const char* place : { "grille_a", "grille_b" })
        take.channels.push_back ({ place, "Neumann U87 Ai", 141.0, 0.0, 0.0, 300 });
    const Scene scene (take, report::brandLook());
    const auto fresh = layout (scene, std::nullopt);
    const double x0 = std::max (170.0, micReach (12, scene.slots[4]) + 82);
    // If the default spot were free, the search would end there at once and the comparison below
    // would pass without showing anything.
    ASSERT_FALSE (fresh.x == x0 && fresh.y == 114.5) << "the default spot must be taken for the test to mean anything";
    // Three units to the left is not a position the search can produce, so the previous spot is
    // dropped and the result equals a fresh layout.
    const auto offGrid = layout (scene, Point { fresh.x - 3, fresh.y });
    EXPECT_EQ (offGrid.x, fresh.x);
    EXPECT_EQ (offGrid.y, fresh.y);
}

TEST (PlacementGeometry, SegmentBoxDistance)
{
    const Box box { 0, 0, 10, 10 };
    // A segment that crosses the box has distance 0 even though both its ends lie outside.
    EXPECT_EQ (segmentBoxDistance ({ -5, 5, 15, 5, 1 }, box), 0);
    EXPECT_EQ (segmentBoxDistance ({ 5, 5, 5, 5, 1 }, box), 0);
    // The last value of a segment is its radius, which is not subtracted: x 13 against the edge at
    // 10 gives 3, not 2.
    EXPECT_NEAR (segmentBoxDistance ({ 13, -5, 13, 20, 1 }, box), 3, 1e-12);
    // A segment of zero length acts as a point: 3 across and 4 down from the corner give 5.
    EXPECT_NEAR (segmentBoxDistance ({ 13, 14, 13, 14, 1 }, box), 5, 1e-12);
    // The slanted line x + y = 22 passes the corner (10, 10) at 2 / sqrt(2) = sqrt(2), a case
    // where the nearest point is neither end of the segment.
    EXPECT_NEAR (segmentBoxDistance ({ -2, 24, 24, -2, 1 }, box), std::sqrt (2.0), 1e-9);
}
}
}
