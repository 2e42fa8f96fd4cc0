#pragma once

#include "report/PlacementScene.h"

#include <optional>
#include <vector>

// What the pointer finds and moves on the Capture page's placement picture. Points are view
// pixels unless named otherwise; k is view pixels per picture unit, (x0, y0) the picture's top
// left and sx the front view's shift. The numbers are the drawing's own. No window; message thread.
namespace vesk::capture
{
enum class MicPart
{
    frontMark = 0, // a grille microphone's mark in the front view
    sideBody = 1,  // a microphone's body in the side view
    sideTail = 2,  // the far end of a grille microphone's body: its handle
};

struct MicHit
{
    int place = -1;
    MicPart part = MicPart::sideBody;

    bool operator== (const MicHit&) const = default;
};

// View pixels per picture unit: the view's width over the picture's (884 when that is unusable);
// 1 for a view without width.
double pictureScale (double viewWidthPx, double pictureWidth);

// Every microphone under the point, room and rear first, then grille A to D: at most one hit a
// place, its front mark before its handle before its body.
std::vector<MicHit> hitTestMics (const placement::Scene& scene, double k, double x0, double y0, double sx,
                                 std::optional<placement::Point> roomPoint, placement::Point point);

// Whether the point (side-view units) lies on the body drawn from the tip.
bool sideBodyHit (const placement::SceneSlot& slot, int place, placement::Point side, double speakerInches,
                  placement::Point tip);

// The turn toward the cap a handle dragged to the point gives: 0 to 60 in steps of 5 degrees.
double aimFromSideDrag (const placement::SceneSlot& slot, double k, double x0, double y0, placement::Point point,
                        double speakerInches);

// The place a list of hits stands for: the selected one when it is hit, else the last hit's.
int countingPlace (const std::vector<MicHit>& hits, int selected);

// The part of the place's first hit; sideBody when the place is not hit.
MicPart partOf (const std::vector<MicHit>& hits, int place);

// The place a second click on the same spot selects: the one beneath the selected one in the
// stack, from the first to the last again; -1 when nothing is hit.
int placeAfterClick (const std::vector<MicHit>& hits, int selected);

// The cursor over a point: the plain arrow over nothing, a pointing hand over the room and rear
// microphones (picked, never dragged), a left-right arrow over a grille body (its distance moves
// sideways) and a dragging hand over a front mark or a handle.
enum class PointerLook
{
    normal,
    pointingHand,
    leftRight,
    draggingHand,
};
PointerLook pointerLook (const std::vector<MicHit>& hits, int selected);

struct FrontSpot
{
    double radiusMm = 0;
    double angleDeg = 0; // around the centre, clockwise from 12 o'clock
};

// Where a front mark dragged to the point stands: whole millimetres up to the largest radius the
// unit shows, on the 0.01 mm grid.
FrontSpot frontFromDrag (placement::Point point, double k, double x0, double y0, double sx, double speakerInches, bool inches);

// How far right of a grille microphone's tip, in view pixels, the pointer holds its body; a drag
// keeps that grip.
double bodyGrip (const placement::SceneSlot& slot, double k, double x0, double pointX, double speakerInches);

// The distance to the grille a body dragged to view x (the grab offset taken off) gives: whole
// millimetres, 0 to 300, or to 299.72 (11.8 in) in inches.
double distanceFromSideDrag (double x, double k, double x0, double speakerInches, bool inches);
}
