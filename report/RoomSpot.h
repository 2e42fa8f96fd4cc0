#pragma once

#include "report/PlacementScene.h"

#include <optional>
#include <vector>

// Where the room microphone goes in the side view and the frame that holds every drawing.
namespace vesk::placement
{
// The picture's viewBox, where the front view sits (equal to viewX) and the room microphone's
// spot in side-view units. All zero with hasRoomSpot false stands for no previous picture.
struct Geometry
{
    double viewX = 0;
    double viewY = 0;
    double viewWidth = 0;
    double viewHeight = 0;
    double frontShift = 0;
    bool hasRoomSpot = false;
    double roomX = 0;
    double roomY = 0;
};

// A microphone body for collision tests: front end, back end and half the body's width.
struct BodySegment
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double thickness = 0;
};

struct Box
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// How far the drawing reaches behind its front point, picture units.
double micReach (double speakerInches, const SceneSlot& slot);

BodySegment bodySegment (const SceneSlot& slot, int index, double speakerInches, Point front);

// The distance from the point to the nearest point of the segment.
double pointSegmentDistance (double px, double py, const BodySegment& segment);

// 0 when the segment meets the box.
double segmentBoxDistance (const BodySegment& segment, const Box& box);

int spotOverlaps (const SceneSlot& room, double speakerInches, const std::vector<BodySegment>& obstacles, Point spot);

// The room spot: the default when clear, else the previous spot while it is on the search grid
// and clear (so the room microphone does not jump while others move), else the grid's best.
Point layout (const Scene& scene, std::optional<Point> previous);

Geometry geometryOf (const Scene& scene, const Geometry& previous);

namespace detail
{
// Where a place's drawing stands in the side view: the grille front, the room spot or the rear.
Point placeFront (const Scene& scene, int index, Point roomSpot);
}
}
