/*
 * Turns presses, drags, releases and hovers on the placement picture into a selected place and new
 * values in places. A press hit-tests the point and records the place, the part held and the press
 * position; the drag reads that state to change one place, and the release clears it. Hit tests
 * and drags derive their frame the same way, so pixels and stored geometry stay in step.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/PlacementPointer.h"

// The pointer on the placement picture: picking a microphone, stepping through a stack of them,
// and dragging a grille microphone across the cone, toward the grille or by its handle.

namespace
{
constexpr int kGrillePlaces = 4;
constexpr float kDragThresholdPx = 3; // a smaller move between press and release is a click

// The picture's frame as the view shows it: the scale and the stored geometry.
struct Frame
{
    double k, x0, y0, sx;
    std::optional<vesk::placement::Point> room;
};

Frame frameOf (const CaptureTab& tab)
{
    const auto& g = tab.geometry;
    std::optional<vesk::placement::Point> room;
    if (g.valid != 0)
        room = vesk::placement::Point { g.roomX, g.roomY };
    // The scale follows the picture's present width, so a frame is built anew for each event; one
    // kept across a resize would map points wrongly.
    return { vesk::capture::pictureScale (tab.picture.getWidth(), g.width), g.left, g.top, g.shift, room };
}

vesk::placement::Point pointOf (juce::Point<float> p)
{
    return { static_cast<double> (p.x), static_cast<double> (p.y) };
}
}

std::vector<CaptureComponent::MicHit> CaptureComponent::hitsAt (juce::Point<float> point) const
{
    const auto frame = frameOf (captureTab);
    return vesk::capture::hitTestMics (placementScene(), frame.k, frame.x0, frame.y0, frame.sx, frame.room, pointOf (point));
}

void CaptureComponent::placementPressed (juce::Point<float> point)
{
    const auto hits = hitsAt (point);
    int chosen = -1;
    // This holds after a miss too, where it has no effect because a place of -1 stops the drag.
    pressedPart = MicPart::sideBody;
    if (hits.empty())
        pressChangedSelection = selectedPlace >= 0;
    else
    {
        chosen = vesk::capture::countingPlace (hits, selectedPlace);
        // Read at release, to tell a first click from a repeated one. With place 2 selected, a
        // press that chooses place 0 sets this to true and the release leaves 0 selected; the next
        // press that chooses 0 sets it to false, and the release may step on through the stack.
        pressChangedSelection = chosen != selectedPlace;
        pressedPart = vesk::capture::partOf (hits, chosen);
        if (chosen < kGrillePlaces && pressedPart == MicPart::sideBody)
        {
            // Held by its body, the microphone keeps its distance to the pointer while it moves.
            const auto frame = frameOf (captureTab);
            const auto scene = placementScene();
            grabOffset = static_cast<float> (vesk::capture::bodyGrip (scene.slots[static_cast<std::size_t> (chosen)], frame.k, frame.x0, point.x,
                                                                      scene.speakerInches));
        }
    }
    dragMoved = false;
    pressPoint = point;
    dragPlace = chosen;
    selectPlace (chosen);
}

void CaptureComponent::placementDragged (juce::Point<float> point)
{
    // A pack's placement is shown, not changed; the room and rear microphones are only picked.
    if (packSession || dragPlace < 0 || dragPlace >= kGrillePlaces)
        return;
    // The threshold applies once per press. After a move of 3 px the flag stays set, so small
    // corrections count, even back near the press point.
    if (! dragMoved)
    {
        if (point.getDistanceFrom (pressPoint) < kDragThresholdPx)
            return;
        dragMoved = true;
    }

    const auto frame = frameOf (captureTab);
    const double size = formSpeakerInches();
    auto& place = places[static_cast<std::size_t> (dragPlace)];
    switch (pressedPart)
    {
        case MicPart::sideTail:
            place.aimDeg = vesk::capture::aimFromSideDrag (placementScene().slots[static_cast<std::size_t> (dragPlace)], frame.k, frame.x0,
                                                           frame.y0, pointOf (point), size);
            break;
        case MicPart::sideBody:
            place.distanceMm = vesk::capture::distanceFromSideDrag (point.x - grabOffset, frame.k, frame.x0, size, inchesShown());
            break;
        case MicPart::frontMark:
        {
            // Radius and angle come from one point and are written together. A running scan takes
            // the new radius as its start, so its series begins where the microphone was put.
            const auto spot = vesk::capture::frontFromDrag (pointOf (point), frame.k, frame.x0, frame.y0, frame.sx, size, inchesShown());
            place.radiusMm = spot.radiusMm;
            place.angleDeg = spot.angleDeg;
            if (place.scan.on)
                place.scan.startMm = spot.radiusMm;
            break;
        }
    }
    afterCaptureReset();
    refreshPlaceRows();
}

void CaptureComponent::placementReleased (juce::Point<float> point)
{
    if (dragPlace >= 0)
    {
        // Of the three parts, only the front mark changes a scan, so drags by the body or the
        // handle save none.
        if (dragMoved)
        {
            // Once a drag, not at every step of it.
            if (dragPlace < kGrillePlaces && pressedPart == MicPart::frontMark && places[static_cast<std::size_t> (dragPlace)].scan.on)
                saveScan (dragPlace);
        }
        else if (! pressChangedSelection)
            selectPlace (vesk::capture::placeAfterClick (hitsAt (point), selectedPlace));
    }
    dragPlace = -1;
    dragMoved = false;
    refreshPlacementPictures();
    placementHover (point);
}

void CaptureComponent::placementHover (juce::Point<float> point)
{
    // Chosen with the same call as in the press, so the marked microphone is the one a press here
    // would take.
    const int hovered = vesk::capture::countingPlace (hitsAt (point), selectedPlace);
    if (hovered == hoverPlace)
        return;
    hoverPlace = hovered;
    refreshPlacementPictures();
}

void CaptureComponent::clearHover()
{
    // With nothing hovered there is nothing to redraw.
    if (hoverPlace < 0)
        return;
    hoverPlace = -1;
    refreshPlacementPictures();
}

juce::MouseCursor CaptureComponent::placementCursor (juce::Point<float> point) const
{
    switch (vesk::capture::pointerLook (hitsAt (point), selectedPlace))
    {
        case vesk::capture::PointerLook::pointingHand: return juce::MouseCursor::PointingHandCursor;
        case vesk::capture::PointerLook::leftRight: return juce::MouseCursor::LeftRightResizeCursor;
        case vesk::capture::PointerLook::draggingHand: return juce::MouseCursor::DraggingHandCursor;
        case vesk::capture::PointerLook::normal: break;
    }
    return juce::MouseCursor::NormalCursor;
}
