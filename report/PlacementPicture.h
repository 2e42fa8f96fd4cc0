#pragma once

#include "report/PlacementScene.h"
#include "report/RoomSpot.h"

#include <string>
#include <string_view>

// The placement picture of one take: the speaker from the front on the left and from the side on
// the right, every microphone drawn where it stood, with guides, distances, aims and letters.
namespace vesk::placement
{
// Ends with "</svg>" and a line feed.
std::string svg (const Scene& scene, const Labels& labels, const Focus& focus, const Geometry& geometry);

// The svg start tag with its defs.
std::string svgHeader (double viewX, double viewY, double viewWidth, double viewHeight, std::string_view ariaLabel, std::string_view defs);
}
