/*
 * Translates pointer positions over the placement picture into microphones hit and into new aim,
 * radius, angle and distance values. A view coordinate divided by k, the pixels per picture unit,
 * plus the origin x0 or y0 gives a picture coordinate; the side view lies kSideShift further
 * right. hitTestMics lists what is under the pointer, and the selection and pointer-look functions
 * work on that list, whose order decides which microphone wins. Nothing is kept between calls, and
 * a division that gives no finite number falls back to a fixed value.
 */
#include "app/capture/PlacementPointer.h"

#include "export/MicPlacement.h"
#include "report/RoomSpot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::capture
{
namespace
{
using placement::Point;

constexpr double kDefaultPictureWidth = 884;
constexpr double kSideShift = 158;   // the side view is drawn this far right of its own units
constexpr double kGrilleX = 470;     // the grille cloth in the side view
constexpr double kFrontCentreX = 116, kAxisY = 150;
constexpr double kUnitsPerMm12 = 0.7; // a 12-inch speaker's millimetre in picture units
constexpr double kMarkReach = 14, kHandleReach = 10, kLeastBodyReach = 9;
constexpr double kBlankBodyLength = 72.9;
constexpr double kMostAimDeg = 60, kAimStepDeg = 5;
constexpr double kMostDistanceMm = 300, kMostDistanceInchesMm = 299.72; // 11.8 in
constexpr double kMmPerInch = 25.4;

double degrees (double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// The picture coordinate of a view coordinate; 0 when the division cannot be made.
double pictureCoordinate (double origin, double view, double k)
{
    const double scaled = view / k;
    return std::isfinite (scaled) ? origin + scaled : 0.0;
}

double distanceTo (Point a, Point b)
{
    return std::hypot (a.x - b.x, a.y - b.y);
}
}

double pictureScale (double viewWidthPx, double pictureWidth)
{
    // Written as a negation so that a NaN width also gives 1. A view 1326 px wide over the default
    // 884 units gives 1.5.
    if (! (viewWidthPx > 0))
        return 1;
    const double w = std::isfinite (pictureWidth) && pictureWidth > 0 ? pictureWidth : kDefaultPictureWidth;
    return viewWidthPx / w;
}

bool sideBodyHit (const placement::SceneSlot& slot, int place, Point side, double speakerInches, Point tip)
{
    if (placement::detail::drawingOf (slot) == nullptr)
    {
        // A place without a model: the generic body, pointing away from the speaker and turned
        // with the microphone.
        const double turn = placement::detail::radians (placement::detail::signedAim (slot, place));
        const int dir = placement::detail::direction (place);
        // The segment starts at the tip and runs back against dir; with no turn it is level and
        // 72.9 units long.
        const placement::BodySegment body { tip.x, tip.y, tip.x - dir * kBlankBodyLength * std::cos (turn),
                                            tip.y - dir * kBlankBodyLength * std::sin (turn), 0 };
        return placement::pointSegmentDistance (side.x, side.y, body) <= kLeastBodyReach;
    }
    const auto body = placement::bodySegment (slot, place, speakerInches, tip);
    // The reach grows with the body but never drops below 9 units, so a thin microphone can still
    // be caught: a thickness of 10 reaches 12.
    return placement::pointSegmentDistance (side.x, side.y, body) <= std::max (body.thickness + 2.0, kLeastBodyReach);
}

std::vector<MicHit> hitTestMics (const placement::Scene& scene, double k, double x0, double y0, double sx,
                                 std::optional<Point> roomPoint, Point point)
{
    std::vector<MicHit> hits;
    if (! std::isfinite (point.x) || ! std::isfinite (point.y))
        return hits;
    const Point picture { pictureCoordinate (x0, point.x, k), pictureCoordinate (y0, point.y, k) };
    const Point side { picture.x - kSideShift, picture.y };
    const double size = scene.speakerInches;
    const Point room = roomPoint ? *roomPoint : placement::layout (scene, std::nullopt);

    // Later entries win, since countingPlace and placeAfterClick fall back to the last hit: grille
    // places come before 4 and 5, and place 3 before 0.
    for (const int place : { 4, 5, 0, 1, 2, 3 })
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (place)];
        if (! slot.present)
            continue;
        const Point tip = placement::detail::placeFront (scene, place, room);
        if (place < 4)
        {
            // A place gives at most one hit, the front mark before the tail and the tail before
            // the body; placeAfterClick relies on this. The mark is tested in picture units, the
            // other two in side view units.
            if (distanceTo (picture, placement::detail::frontViewPoint (slot, size, sx)) <= kMarkReach)
                hits.push_back ({ place, MicPart::frontMark });
            else if (distanceTo (side, placement::sidePoint (size, slot)) <= kHandleReach)
                hits.push_back ({ place, MicPart::sideTail });
            else if (sideBodyHit (slot, place, side, size, tip))
                hits.push_back ({ place, MicPart::sideBody });
        }
        else if (sideBodyHit (slot, place, side, size, tip))
            hits.push_back ({ place, MicPart::sideBody });
    }
    return hits;
}

double aimFromSideDrag (const placement::SceneSlot& slot, double k, double x0, double y0, Point point, double speakerInches)
{
    const Point tip = placement::detail::grilleFront (slot, speakerInches);
    const auto difference = [k] (double tipCoordinate, double origin, double view)
    {
        const double scaled = view / k;
        return std::isfinite (scaled) ? tipCoordinate - (origin + scaled) : 0.0;
    };
    const double dy = difference (tip.y, y0, point.y);
    const double dx = difference (tip.x + kSideShift, x0, point.x);
    // The slope is 0 with the pointer level and left of the tip, and positive with it above. In
    // the lower half the sign flips, so pulling the tail away from the axis raises the aim in both
    // halves. In the upper half, 100 units left and 40 above give 21.8 degrees, stored as 20.
    const double slope = degrees (std::atan2 (dy, dx));
    const bool upper = placement::detail::upperHalf (placement::detail::foldedAngle (slot.angleDeg));
    double t = upper ? slope : -slope;
    if (! std::isfinite (t))
        t = 0;
    if (t < 0)
        return 0;
    return std::round (std::min (t, kMostAimDeg) / kAimStepDeg) * kAimStepDeg;
}

int countingPlace (const std::vector<MicHit>& hits, int selected)
{
    if (hits.empty())
        return -1;
    // The selected place keeps the pointer even where another microphone's hit comes later in the
    // list.
    for (const auto& hit : hits)
        if (hit.place == selected)
            return selected;
    return hits.back().place;
}

MicPart partOf (const std::vector<MicHit>& hits, int place)
{
    for (const auto& hit : hits)
        if (hit.place == place)
            return hit.part;
    return MicPart::sideBody;
}

int placeAfterClick (const std::vector<MicHit>& hits, int selected)
{
    if (hits.empty())
        return -1;
    // Repeated clicks on one spot walk back through the list and wrap round: with hits 4, 0, 2 the
    // selection goes 2, 0, 4, then 2 again.
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].place == selected)
            return i > 0 ? hits[i - 1].place : hits.back().place;
    return hits.back().place;
}

PointerLook pointerLook (const std::vector<MicHit>& hits, int selected)
{
    const int place = countingPlace (hits, selected);
    if (place < 0)
        return PointerLook::normal;
    if (place >= 4)
        return PointerLook::pointingHand;
    // A grille microphone's body slides along the distance only; its front mark and tail get the
    // hand.
    return partOf (hits, place) == MicPart::sideBody ? PointerLook::leftRight : PointerLook::draggingHand;
}

FrontSpot frontFromDrag (Point point, double k, double x0, double y0, double sx, double speakerInches, bool inches)
{
    const auto offset = [k] (double origin, double view, double centre)
    {
        const double scaled = view / k;
        return std::isfinite (scaled) ? (origin + scaled - centre) / kUnitsPerMm12 : 0.0;
    };
    const double lx = offset (x0, point.x, kFrontCentreX + sx);
    const double ly = offset (y0, point.y, kAxisY);
    const double w = usableSpeakerInches (speakerInches);
    const double cone = coneRadiusMm (speakerInches);
    // The cone is drawn equally large for every speaker, so a unit stands for fewer millimetres on
    // a smaller one: 70 units off centre are 100 mm at 12 inches and 83 mm at 10.
    const double rm = std::min (std::round (std::hypot (lx, ly) * w / 12.0), std::floor (cone));
    // A drop that rounds to 0 mm has no direction, so the angle is not worked out.
    if (! (rm > 0))
        return {};

    // Swapping the arguments and negating y puts 0 at the top and counts clockwise: right of the
    // centre is 90, and left of it -90, which becomes 270 below.
    double angle = std::round (degrees (std::atan2 (lx, -ly)));
    if (! std::isfinite (angle))
        angle = 0;
    if (angle < 0)
        angle += 360;
    if (angle >= 360)
        angle = 0;
    // In inches the limit is the last whole tenth inside the cone: 120 mm holds 47 tenths, so
    // 119.38 mm. The 1e-6 keeps an exact tenth from being lost to rounding error.
    const double largest = inches ? std::round (std::floor (cone / kMmPerInch * 10.0 + 1e-6)) * 2.54 : std::floor (cone + 1e-6);
    const double radius = std::max (0.0, std::round (std::min (rm, largest) * 100.0) / 100.0);
    return { radius, angle };
}

double bodyGrip (const placement::SceneSlot& slot, double k, double x0, double pointX, double speakerInches)
{
    // Pixels from the microphone's front to the pointer. Taken off the pointer's x before
    // distanceFromSideDrag, they keep the microphone from jumping when it is gripped along its
    // body.
    return pointX - k * (placement::detail::grilleFront (slot, speakerInches).x + kSideShift - x0);
}

double distanceFromSideDrag (double x, double k, double x0, double speakerInches, bool inches)
{
    const double scaled = x / k;
    const double sideX = std::isfinite (scaled) ? x0 + scaled - kSideShift : kGrilleX;
    // Counts leftward from the grille cloth: a front at 400 is 70 units away, 100 mm for a 12-inch
    // speaker. A pointer right of the cloth comes out negative and is held to 0.
    double distance = std::round ((kGrilleX - sideX) / (kUnitsPerMm12 * 12.0 / usableSpeakerInches (speakerInches)));
    if (! std::isfinite (distance))
        distance = 0;
    distance = std::clamp (distance, 0.0, kMostDistanceMm);
    // 300 mm is no whole tenth of an inch, so the inch display stops slightly earlier.
    return std::min (distance, inches ? kMostDistanceInchesMm : kMostDistanceMm);
}
}
