#pragma once

#include "model/PackModel.h"
#include "report/Look.h"
#include "report/RoomSpot.h"

#include <string>

namespace vesk::report
{
// A pack's "report.html": one self-contained page without script, a tab per take with its
// placement picture and hot spots, the licence, credits and notes. Cannot fail; any thread.
std::string packHtml (const PackModel& model, const Look& look);
}

namespace vesk::report::detail
{
// One hot spot in the picture's own units.
struct SpotBox
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double rotationDeg = 0; // about the box's left middle point
    double anchorX = 0;     // the card opens next to this point
    double anchorY = 0;
    std::string kind; // "spot" (front view) or "body" (side view)
};

// The take's picture with a hot spot on every microphone in a known place.
std::string scene (const PackTake& take, const std::string& picture, const Look& look, bool inches);

// One hot spot with its card, placed in percent of the picture's frame.
std::string hotSpot (const SpotBox& box, const placement::Geometry& geometry, const std::string& colour,
                     const std::string& ariaLabel, const std::string& card);
}
