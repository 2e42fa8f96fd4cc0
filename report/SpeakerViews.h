#pragma once

#include "report/PlacementScene.h"

#include <string>
#include <string_view>

// The speaker drawn from the front (with the grille places' scan previews and aim arrows) and
// from the side (a fixed cross-section), and the cabinet's back panel.
namespace vesk::placement
{
// Centred on (170, 170), the cone's edge at radius 141 whatever the speaker's size.
std::string frontView (const Scene& scene);

// The same for every take but the cap's and the coil's colours.
std::string sideView (std::string_view capColour, std::string_view coilColour);

// The back panel over the offsets top..bottom, millimetres from the axis.
std::string backPanel (double topMm, double bottomMm);

namespace detail
{
// A grille place's point in the front view's own frame.
Point frontDrawingPoint (double radiusMm, double angleDeg, double speakerInches);
}
}
