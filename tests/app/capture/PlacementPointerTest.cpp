/*
 * Checks the geometry that turns pointer positions in the placement picture into picks and
 * settings, with no window involved. Hit tests run on scenes built by small helpers, and the hit
 * lists they return feed the choices of cursor look and selected place. The drag functions take
 * view points and give back radius, position, distance or turn, already rounded and held to their
 * limits. Most expected points come from the same placement helpers that give mark, tip and
 * handle, so the checks follow the drawing; the drag cases use plain picture coordinates.
 */
#include "app/capture/PlacementPointer.h"

#include "report/RoomSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
using vesk::capture::MicHit;
using vesk::capture::MicPart;
using vesk::placement::Point;

// A 12-inch speaker, nothing drawn but the places given; every microphone without a model.
vesk::placement::Scene sceneWith (std::initializer_list<std::pair<int, vesk::placement::SceneSlot>> slots, double inches = 12)
{
    vesk::placement::Scene scene;
    scene.speakerInches = inches;
    for (const auto& [place, slot] : slots)
    {
        // The key is the index into the scene's slots, and hits report it as their place.
        auto& s = scene.slots[static_cast<std::size_t> (place)];
        s = slot;
        // Set after the copy, which would overwrite it, so callers can pass a slot without marking
        // it present.
        s.present = true;
    }
    return scene;
}

// The angle runs clockwise in degrees from straight up: 0 is up, 90 right, 180 down.
vesk::placement::SceneSlot grille (double radius, double around, double distance = 20, double aim = 0)
{
    vesk::placement::SceneSlot slot;
    slot.radiusMm = radius;
    slot.angleDeg = around;
    slot.distanceMm = distance;
    slot.aimDeg = aim;
    return slot;
}

// With k 1 and the origin at 0, view pixels are picture units.
std::vector<MicHit> hitsAt (const vesk::placement::Scene& scene, Point p)
{
    return vesk::capture::hitTestMics (scene, 1, 0, 0, 0, Point { 520, 114.5 }, p);
}

// The side view starts 158 units right of the picture's origin, so side coordinates need this
// offset before a hit test.
Point sideToView (Point side)
{
    return { side.x + 158, side.y };
}

TEST (PlacementPointer, FindsTheFrontMarkTheHandleAndTheBodyOfAMicrophone)
{
    const auto a = grille (42, 50);
    const auto scene = sceneWith ({ { 0, a } });
    const auto mark = vesk::placement::detail::frontViewPoint (a, 12, 0);
    EXPECT_EQ (hitsAt (scene, mark), (std::vector<MicHit> { { 0, MicPart::frontMark } }));
    // The mark is caught 13 pixels from its centre and missed at 15, so its reach ends between the
    // two.
    EXPECT_EQ (hitsAt (scene, { mark.x + 13, mark.y }), (std::vector<MicHit> { { 0, MicPart::frontMark } }));
    EXPECT_TRUE (hitsAt (scene, { mark.x + 15, mark.y }).empty());

    const auto tip = vesk::placement::detail::grilleFront (a, 12);
    const auto handle = vesk::placement::sidePoint (12, a);
    // The list holds one entry per microphone here: at the handle the tail is reported and the
    // body is not.
    EXPECT_EQ (hitsAt (scene, sideToView (handle)), (std::vector<MicHit> { { 0, MicPart::sideTail } }));
    const Point middle { (tip.x + handle.x) / 2, (tip.y + handle.y) / 2 + 8.5 };
    EXPECT_EQ (hitsAt (scene, sideToView (middle)), (std::vector<MicHit> { { 0, MicPart::sideBody } }));
    EXPECT_TRUE (hitsAt (scene, sideToView ({ middle.x, middle.y + 1 })).empty()) << "9 units from the generic body";

    using Look = vesk::capture::PointerLook;
    EXPECT_EQ (vesk::capture::pointerLook (hitsAt (scene, sideToView (middle)), -1), Look::leftRight);
    EXPECT_EQ (vesk::capture::pointerLook (hitsAt (scene, sideToView (handle)), -1), Look::draggingHand);
    EXPECT_EQ (vesk::capture::pointerLook (hitsAt (scene, mark), -1), Look::draggingHand);

    // The rear microphone's body points away from the speaker, to the right.
    const auto rear = sceneWith ({ { 5, vesk::placement::SceneSlot {} } });
    // A default slot is enough for place 5. A point 60 units right of x 628.1 lies on the body,
    // one 20 units left of it does not.
    EXPECT_EQ (hitsAt (rear, sideToView ({ 628.1 + 60, 150 })), (std::vector<MicHit> { { 5, MicPart::sideBody } }));
    EXPECT_TRUE (hitsAt (rear, sideToView ({ 628.1 - 20, 150 })).empty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN coordinate must give an empty list, not a hit on some place.
    EXPECT_TRUE (hitsAt (scene, { nan, mark.y }).empty());
    auto absent = scene;
    absent.slots[0].present = false;
    EXPECT_TRUE (hitsAt (absent, mark).empty());
}

TEST (PlacementPointer, ClicksOnAStackStepDownThroughItAndRoundAgain)
{
    const auto scene = sceneWith ({ { 0, grille (60, 90) }, { 3, grille (60, 90) } });
    const auto mark = vesk::placement::detail::frontViewPoint (scene.slots[0], 12, 0);
    const auto hits = hitsAt (scene, mark);
    // Hits are listed from the bottom of the stack to the top, so the last entry is the one a
    // press takes.
    ASSERT_EQ (hits, (std::vector<MicHit> { { 0, MicPart::frontMark }, { 3, MicPart::frontMark } }));

    // The press takes the top one, D; each click that does not change the selection steps beneath.
    int selected = vesk::capture::countingPlace (hits, -1);
    EXPECT_EQ (selected, 3);
    EXPECT_EQ (vesk::capture::countingPlace (hits, 0), 0) << "the selected one stays the one that counts";
    // Starting from 3, the first click steps down to 0, the next finds nothing beneath and wraps
    // to 3, and the third gives 0 again.
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i)
        steps.push_back (selected = vesk::capture::placeAfterClick (hits, selected));
    EXPECT_EQ (steps, (std::vector<int> { 0, 3, 0 }));
    // With no hits the selection is dropped, which -1 stands for.
    EXPECT_EQ (vesk::capture::placeAfterClick ({}, 3), -1);
    EXPECT_EQ (vesk::capture::placeAfterClick (hits, 4), 3) << "a selection outside the stack takes the top";
}

TEST (PlacementPointer, AFrontDragSetsRadiusAndPositionWithinWhatTheUnitShows)
{
    struct Case
    {
        const char* what;
        double x, y, inches;
        bool inchUnit;
        double radius, around;
    };
    // The centre is at (116, 150) and a 12-inch speaker is drawn at 0.7 units per mm, so 35 units
    // are 50 mm. In inches the edge is 5.5 in or 139.7 mm, as 5.6 in would pass 141 mm. A 10-inch
    // cone is drawn as large, at 0.84 units per mm: 70 units are 83.3 mm, rounded to 83.
    const Case cases[] = {
        { "onto the centre", 116, 150, 12, false, 0, 0 },
        { "beyond the edge", 116 + 200, 150, 12, false, 141, 90 },
        { "beyond the edge in inches", 116 + 200, 150, 12, true, 139.7, 90 },
        { "straight down", 116, 150 + 35, 12, false, 50, 180 },
        { "straight up", 116, 150 - 35, 12, false, 50, 0 },
        { "left of the centre", 116 - 35, 150, 12, false, 50, 270 },
        { "70 units right on a 10 in speaker", 116 + 70, 150, 10, false, 83, 90 },
    };
    for (const auto& c : cases)
    {
        const auto spot = vesk::capture::frontFromDrag ({ c.x, c.y }, 1, 0, 0, 0, c.inches, c.inchUnit);
        // The tolerance covers inch values converted to millimetres; the angle must match exactly.
        EXPECT_NEAR (spot.radiusMm, c.radius, 1e-9) << c.what;
        EXPECT_EQ (spot.angleDeg, c.around) << c.what;
    }
    // The picture's origin, shift and scale all take part: half-size view, origin at 70.
    const auto scaled = vesk::capture::frontFromDrag ({ (116 + 12 + 35 - 70) * 0.5, 150 * 0.5 }, 0.5, 70, 0, 12, 12, false);
    // The view x is 46.5. Divided by 0.5 it is 93, plus the origin 70 it is 163, less the shift 12
    // it is 151: 35 units right of the centre, or 50 mm.
    EXPECT_EQ (scaled.radiusMm, 50);
    EXPECT_EQ (scaled.angleDeg, 90);
}

TEST (PlacementPointer, ASideDragSetsTheDistanceAndTheHandleTheTurn)
{
    using vesk::capture::distanceFromSideDrag;
    // The grille's face is at x 628 in the view, and 0.7 units further left add 1 mm. At x 0 that
    // would be 897 mm, which is held to 300 mm, or to 11.8 in (299.72 mm) when the unit is inches.
    EXPECT_EQ (distanceFromSideDrag (470 + 158, 1, 0, 12, false), 0);
    EXPECT_EQ (distanceFromSideDrag (470 + 158 - 0.7 * 100, 1, 0, 12, false), 100);
    EXPECT_EQ (distanceFromSideDrag (0, 1, 0, 12, false), 300);
    EXPECT_EQ (distanceFromSideDrag (0, 1, 0, 12, true), 299.72);
    EXPECT_EQ (distanceFromSideDrag (900, 1, 0, 12, false), 0) << "behind the grille";

    // The handle of a microphone at 12 o'clock, turned by the slope from the pointer to its tip.
    const auto slot = grille (60, 0);
    const auto turnAt = [] (double slopeDeg, const vesk::placement::SceneSlot& s, int upDown)
    {
        // The pointer is put 60 units from the tip at the given slope. View y grows downward, so
        // upDown 1 puts it above the tip and -1 below.
        const auto tip = vesk::placement::detail::grilleFront (s, 12);
        const double a = slopeDeg * std::numbers::pi / 180;
        const Point side { tip.x - 60 * std::cos (a), tip.y - upDown * 60 * std::sin (a) };
        return vesk::capture::aimFromSideDrag (s, 1, 0, 0, sideToView (side), 12);
    };
    std::vector<double> turns;
    for (const double slope : { 2.0, 12.0, 22.0, 30.0, 59.0, 80.0, -10.0 })
        turns.push_back (turnAt (slope, slot, 1));
    // Slopes settle on round values, 12 to 10 and 59 to 60, and the result stays within 0 to 60:
    // 80 gives 60 and -10 gives 0.
    EXPECT_EQ (turns, (std::vector<double> { 0, 10, 20, 30, 60, 60, 0 }));

    // In the cone's lower half the turn toward the cap goes the other way.
    const auto lower = grille (60, 180);
    EXPECT_EQ (turnAt (30, lower, -1), 30);
    // Above the tip the turn would lead away from the cap, so it is held at 0.
    EXPECT_EQ (turnAt (30, lower, 1), 0);
}

TEST (PlacementPointer, TheScaleFallsBackForAnUnusableViewOrPicture)
{
    EXPECT_EQ (vesk::capture::pictureScale (884, 884), 1);
    // A picture width of 0 or NaN is replaced by 884, so 442 / 884 gives 0.5. A view without width
    // gives 1, which keeps the scale usable as a divisor.
    EXPECT_EQ (vesk::capture::pictureScale (442, 0), 0.5);
    EXPECT_EQ (vesk::capture::pictureScale (442, std::numeric_limits<double>::quiet_NaN()), 0.5);
    EXPECT_EQ (vesk::capture::pictureScale (0, 600), 1);
}
}
