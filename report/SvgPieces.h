#pragma once

#include "report/PlacementScene.h"
#include "report/RoomSpot.h"

#include <string>
#include <string_view>
#include <vector>

// The small SVG writers the speaker views and the placement picture share. Attribute orders are
// part of the format; numbers go through number() unless said.
namespace vesk::placement
{
// A label to place: top-left corner, size and the direction to try first (0 or more: down).
struct LabelBox
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double direction = 0;
};

// circle with cx, cy, r and then the attribute text verbatim.
std::string circle (double cx, double cy, double r, std::string_view attributes);
std::string circle (Point centre, double r, std::string_view attributes);

// A rect in the side view's frame, depths and offsets in millimetres.
std::string rect (std::string_view fill, std::string_view stroke, double depthFrom, double depthTo, double offsetA, double offsetB);

// The backing of a placed label; nothing for an empty label.
std::string labelBox (const Box& placed, std::string_view label);

// fill and anchor are inserted unescaped; the content is escaped.
std::string text (std::string_view content, std::string_view fill, std::string_view anchor, double x, double y, double fontSize, int weight);

std::string letterDisc (std::string_view colour, std::string_view letter, double x, double y);

std::string dimensionLine (std::string_view label, std::string_view anchor, double x1, double x2, double y, double labelX, double labelY);

// Each label in turn keeps its place when clear, else moves by its height plus 2 up to eight
// steps its preferred way, then eight the other way, else stays where it was.
std::vector<Box> placeLabels (const std::vector<LabelBox>& labels, const std::vector<Box>& obstacles, double top, double bottom);

// The opening tag of a group, left open; the stroke width is divided by the scale so the drawn
// line stays 1.3 units wide.
std::string groupStyle (std::string_view transform, std::string_view colour, double scale);

// The generic microphone body, its tip at (x, y) pointing along +x (-x for side -1).
std::string defaultMicPath (std::string_view colour, int side, double x, double y, double rotationDeg);

// The two paths of the generic body, for callers that open their own group.
std::string defaultMicBody();

// The transform a pose gives a glyph drawing.
std::string poseTransform (const GlyphPose& pose);

// A glyph drawing recoloured and posed, without its markers.
std::string placeGlyph (std::string_view drawing, std::string_view colour, const GlyphPose& pose);

// The rest of the group's opening tag (the drawing's own presentation attributes and ">") and
// the drawing's shapes, "#000000" replaced by the colour.
std::string glyphBody (std::string_view drawing, std::string_view colour);
}
