/*
 * Finds a free spot for the room microphone in the side view and the view box that holds all
 * present microphones. geometryOf calls layout first, then measures each body at its front and
 * grows the bounds around it. layout treats grille bodies and their aim handles as thick segments
 * and tries grid positions until the room microphone's body and label touch none of them, or keeps
 * the least crowded one. The chosen spot is returned in the Geometry, and passing that back as the
 * previous one lets the microphone stay put between pictures.
 */
#include "report/RoomSpot.h"

#include "kit/appkit/MicGlyphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::placement
{
using namespace detail;

namespace
{
constexpr double kDefaultReach = 83.7; // the generic body's length in picture units
// Starting height of the room microphone and row 0 of the search grid in layout.
constexpr double kRoomY = 114.5;

// The body's cross position and half width in drawing units, and its front and back along the
// drawing's length.
struct BodyFrame
{
    // c and w run across the drawing, front and back along it; front is the larger coordinate,
    // because back is found by subtracting from it.
    double c = 0;
    double w = 0;
    double front = 0;
    double back = 0;
};

double inPlaneGap (const korvell::appkit::micglyphs::Glyph& entry)
{
    // A NaN would pass through the clamp, so callers check inPlaneAim first. An aim x of 20 gives
    // 14.5, and 3 gives 0.
    return std::clamp (entry.sideView.aim.x - 5.5, 0.0, 36.0);
}

bool inPlaneAim (const korvell::appkit::micglyphs::Glyph& entry)
{
    const double x = entry.sideView.aim.x;
    return entry.sideView.aimKind == 0 && std::isfinite (x) && x > 0;
}

double depthHalf (const korvell::appkit::micglyphs::Glyph& entry, double m)
{
    const double g = inPlaneGap (entry);
    // Half the depth, but at least the reach from the centre line at 18 to the aim point. With an
    // aim x of 20 and capsule x of 18 that reach is 14.5; a depth of 50 mm at 1 mm per unit gives
    // 25 and wins.
    const double a = g + entry.sideView.capsule.x - 18.0;
    const double b = mm (entry.depthMm) * 0.5 / m;
    return std::isnan (b) ? a : std::max (a, b);
}

BodyFrame frameOf (const korvell::appkit::micglyphs::Glyph& entry, bool side)
{
    const double m = mmPerUnit (entry);
    BodyFrame f;
    f.front = mm (entry.capsuleOffsetMm) / m + entry.sideView.capsule.y;
    // The body is its length plus 30 mm, cut so that the back does not pass drawing coordinate 3.
    // With front at 40, 1 mm per unit and a length of 100 mm, the smaller of 37 and 130 is taken
    // and back is 3.
    f.back = f.front - std::min (f.front - 3.0, (mm (entry.lengthMm) + 30.0) / m);
    if (side && inPlaneAim (entry))
    {
        f.c = 18.0;
        f.w = depthHalf (entry, m);
    }
    else
    {
        f.c = entry.sideView.capsule.x;
        f.w = mm (entry.widthMm) * 0.5 / m;
    }
    return f;
}

double pointBoxDistance (double x, double y, const Box& b)
{
    // Each term is 0 while the point lies within the box's span on that axis, so a point inside
    // has distance 0.
    const double dx = std::max ({ b.x - x, 0.0, x - (b.x + b.width) });
    const double dy = std::max ({ b.y - y, 0.0, y - (b.y + b.height) });
    return std::hypot (dx, dy);
}

// Liang-Barsky: whether any part of the segment lies inside the box.
bool meets (const BodySegment& s, const Box& b)
{
    // t0 and t1 bound the part of the segment still inside after each edge; once they cross,
    // nothing is left. A zero p means the segment runs parallel to that edge, and only its side
    // counts. A segment of no length has all four p at zero, so this becomes a point-in-box test,
    // which the aim handles need. Touching an edge counts as meeting.
    double t0 = 0, t1 = 1;
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { s.x1 - b.x, b.x + b.width - s.x1, s.y1 - b.y, b.y + b.height - s.y1 };
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max (t0, r);
        else
            t1 = std::min (t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

Box boundsOf (const BodySegment& b)
{
    // Thickness is a half width, so it is added on every side of the segment's box.
    const double x = std::min (b.x1, b.x2) - b.thickness;
    const double y = std::min (b.y1, b.y2) - b.thickness;
    return { x, y, std::max (b.x1, b.x2) + b.thickness - x, std::max (b.y1, b.y2) + b.thickness - y };
}

bool nearInteger (double value, double& rounded)
{
    rounded = std::round (value);
    return std::fabs (value - rounded) <= 1e-6;
}
}

double micReach (double speakerInches, const SceneSlot& slot)
{
    const auto* entry = drawingOf (slot);
    if (entry == nullptr)
        return kDefaultReach;
    const double m = mmPerUnit (*entry);
    double length = 0;
    // The same extents as frameOf uses, in millimetres, so the end-address result equals front
    // minus back there. The last line turns it into picture units for the given speaker.
    if (! isSideAddress (slot))
        length = std::min ((mm (entry->capsuleOffsetMm) / m + entry->sideView.capsule.y - 3.0) * m, mm (entry->lengthMm) + 30.0);
    else if (inPlaneAim (*entry))
        length = (entry->sideView.capsule.x + inPlaneGap (*entry) - 18.0 + depthHalf (*entry, m)) * m;
    else
        length = mm (entry->widthMm);
    return length * unitsPerMm (speakerInches);
}

double pointSegmentDistance (double px, double py, const BodySegment& s)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double lengthSq = dx * dx + dy * dy;
    // A segment of no length would divide by zero; t is then 0 and the distance is to its single
    // point.
    double t = lengthSq > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / lengthSq : 0.0;
    t = std::clamp (t, 0.0, 1.0);
    return std::hypot (px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

BodySegment bodySegment (const SceneSlot& slot, int index, double speakerInches, Point front)
{
    const auto* entry = drawingOf (slot);
    // This test must come before glyphPose, which needs a drawing. Without one, the body is a bar
    // of the default length running back from the front against the place's direction, tilted by
    // its aim.
    if (entry == nullptr)
    {
        const double rho = radians (signedAim (slot, index));
        const int dir = direction (index);
        return { front.x, front.y, front.x - dir * kDefaultReach * std::cos (rho), front.y - dir * kDefaultReach * std::sin (rho), 7.47 };
    }
    const auto pose = glyphPose (slot, index, speakerInches, front);
    const auto f = frameOf (*entry, isSideAddress (slot));
    // Going through the pose gives the segment the drawing's own turn, mirroring and anchor. The
    // half width is a length, so it takes the scale alone.
    const auto a = mapThrough (pose, { f.c, f.front });
    const auto b = mapThrough (pose, { f.c, f.back });
    return { a.x, a.y, b.x, b.y, f.w * pose.scale };
}

double segmentBoxDistance (const BodySegment& s, const Box& b)
{
    // Once they do not cross, the shortest gap lies at an end of the segment or a corner of the
    // box, so those six distances are enough.
    if (meets (s, b))
        return 0.0;
    double best = std::min (pointBoxDistance (s.x1, s.y1, b), pointBoxDistance (s.x2, s.y2, b));
    for (auto [x, y] : { std::pair { b.x, b.y }, { b.x + b.width, b.y }, { b.x, b.y + b.height }, { b.x + b.width, b.y + b.height } })
        best = std::min (best, pointSegmentDistance (x, y, s));
    return best;
}

int spotOverlaps (const SceneSlot& room, double speakerInches, const std::vector<BodySegment>& obstacles, Point spot)
{
    const Box body = boundsOf (bodySegment (room, 4, speakerInches, spot));
    // Room for eight characters of 12-unit type over the line to x 360.
    const Box label { (spot.x + 360.0) / 2.0 - 29.76, spot.y - 45.7, 59.52, 13.2 };
    int count = 0;
    for (const auto& o : obstacles)
    {
        // Two units of clearance are kept beyond the obstacle's half width. One obstacle can count
        // twice, once for the body and once for the label.
        count += segmentBoxDistance (o, body) < o.thickness + 2.0 ? 1 : 0;
        count += segmentBoxDistance (o, label) < o.thickness + 2.0 ? 1 : 0;
    }
    return count;
}

Point layout (const Scene& scene, std::optional<Point> previous)
{
    const auto& room = scene.slots[4];
    // A longer microphone starts further right. The default reach gives 165.7, so 170 holds; a
    // reach of 120 gives 202.
    const double x0 = std::max (170.0, micReach (scene.speakerInches, room) + 82.0);
    const Point start { x0, kRoomY };
    if (! room.present)
        return start;

    std::vector<BodySegment> obstacles;
    for (int i = 0; i < 4; ++i)
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (i)];
        if (! slot.present)
            continue;
        obstacles.push_back (bodySegment (slot, i, scene.speakerInches, grilleFront (slot, scene.speakerInches)));
        const auto h = sidePoint (scene.speakerInches, slot);
        // The aim handle is a disc: a segment of no length with radius 9.
        obstacles.push_back ({ h.x, h.y, h.x, h.y, 9.0 });
    }
    const auto overlaps = [&] (Point p) { return spotOverlaps (room, scene.speakerInches, obstacles, p); };

    // A free start wins even over a free previous spot, so the microphone returns to it as soon as
    // it can.
    int best = overlaps (start);
    if (best == 0)
        return start;

    if (previous && std::isfinite (previous->x) && std::isfinite (previous->y))
    {
        const auto [px, py] = *previous;
        double column = 0, row = 0;
        // The previous spot is kept only if the search below could have produced it: 0 to 30 steps
        // of 8 to the left and at most 75 rows of 4 up or down. A changed reach can move x0 and so
        // put the old spot off the grid.
        const bool onGrid = nearInteger ((x0 - px) / 8.0, column) && column >= -0.5 && column <= 30.5
                            && nearInteger ((py - kRoomY) / 4.0, row) && std::fabs (row) < 75.5;
        if (py - 45.7 >= 2.0 && py <= 298.0 && onGrid && overlaps (*previous) == 0)
            return *previous;
    }

    Point spot = start;
    for (int i = 0; i <= 30 && best > 0; ++i)
    {
        const double x = x0 - 8.0 * i;
        // Rows alternate outwards, up first: 110.5, 118.5, 106.5 and so on. Column 0 begins at 1
        // because the start has already been counted.
        for (int j = i == 0 ? 1 : 0; j <= 150 && best > 0; ++j)
        {
            const double sign = j % 2 == 1 ? -1.0 : 1.0;
            const double y = kRoomY + sign * 4.0 * ((j + 1) / 2);
            // Skips rows where the label would rise above y 2 or the spot fall below 298, which
            // leaves 50.5 to 294.5.
            if (y > 298.0 || y - 45.7 < 2.0)
                continue;
            // Only a strictly lower count replaces the spot, so among equals the first one tried
            // stays. The loops end at the first free spot; if there is none, the best found is
            // used.
            if (const int n = overlaps ({ x, y }); n < best)
            {
                best = n;
                spot = { x, y };
            }
        }
    }
    return spot;
}

namespace detail
{
Point placeFront (const Scene& scene, int index, Point roomSpot)
{
    if (index == 4)
        return roomSpot;
    // The rear microphone has a fixed front on the speaker's axis; indexes other than 4 and 5 must
    // be grille places, as they index the slots.
    if (index == 5)
        return { 628.1, 150.0 };
    return grilleFront (scene.slots[static_cast<std::size_t> (index)], scene.speakerInches);
}
}

Geometry geometryOf (const Scene& scene, const Geometry& previous)
{
    const auto spot = layout (scene, previous.hasRoomSpot ? std::optional<Point> ({ previous.roomX, previous.roomY }) : std::nullopt);
    double minX = 70, minY = 0;
    double maxX = scene.slots[5].present ? std::max (726.0, 634.1 + micReach (scene.speakerInches, scene.slots[5])) : 600.1;
    double maxY = 300;
    const auto add = [&] (Point p)
    {
        // One value that is not finite would spoil the whole view box, so such points are dropped.
        // The others keep a margin of 8.
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return;
        minX = std::min (minX, p.x - 8);
        minY = std::min (minY, p.y - 8);
        maxX = std::max (maxX, p.x + 8);
        maxY = std::max (maxY, p.y + 8);
    };
    for (int i = 0; i < 6; ++i)
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (i)];
        if (! slot.present)
            continue;
        const Point p = placeFront (scene, i, spot);
        if (const auto* entry = drawingOf (slot); entry == nullptr)
        {
            const double rho = radians (signedAim (slot, i));
            add (p);
            add ({ p.x - direction (i) * kDefaultReach * std::cos (rho), p.y - kDefaultReach * std::sin (rho) });
        }
        else
        {
            const auto pose = glyphPose (slot, i, scene.speakerInches, p);
            const auto f = frameOf (*entry, isSideAddress (slot));
            // The pose can turn the body to any angle, so all four corners are mapped before the
            // bounds are taken.
            for (auto corner : { Point { f.c - f.w, f.front }, Point { f.c + f.w, f.front }, Point { f.c - f.w, f.back }, Point { f.c + f.w, f.back } })
                add (mapThrough (pose, corner));
        }
        if (i < 4)
            add (sidePoint (scene.speakerInches, slot));
    }
    Geometry g;
    // The left edge stays at 0 until something comes nearer than x 70. A smallest x of 50 gives
    // -20, and the width grows by the same 20, so the right edge does not move. frontShift repeats
    // this edge.
    g.viewX = std::min (0.0, minX - 70.0);
    g.viewY = minY;
    g.viewWidth = maxX + 158.0 - g.viewX;
    g.viewHeight = maxY - minY;
    g.frontShift = g.viewX;
    // Set even when there is no room microphone; the stored spot is then layout's start position.
    g.hasRoomSpot = true;
    g.roomX = spot.x;
    g.roomY = spot.y;
    return g;
}
}
