#include "report/SvgPieces.h"

#include "report/SvgText.h"

#include <cmath>

namespace vesk::placement
{
namespace
{
std::string attr (std::string_view name, std::string_view value)
{
    std::string out = " ";
    out += name;
    out += "=\"";
    out += value;
    out += '"';
    return out;
}

bool overlaps (const Box& a, const Box& b)
{
    return a.x < b.x + b.width && a.x + a.width > b.x && a.y + a.height > b.y && a.y < b.y + b.height;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
}

std::string circle (double cx, double cy, double r, std::string_view attributes)
{
    return "<circle" + attr ("cx", number (cx)) + attr ("cy", number (cy)) + attr ("r", number (r)) + " " + std::string (attributes) + "/>";
}

std::string circle (Point centre, double r, std::string_view attributes)
{
    return circle (centre.x, centre.y, r, attributes);
}

std::string rect (std::string_view fill, std::string_view stroke, double depthFrom, double depthTo, double offsetA, double offsetB)
{
    double smaller = std::isnan (offsetA) ? offsetB : std::isnan (offsetB) ? offsetA : std::min (offsetA, offsetB);
    return "<rect" + attr ("x", number (479.8 + 0.7 * depthFrom)) + attr ("y", number (150.0 + 0.7 * smaller))
           + attr ("width", number (0.7 * (depthTo - depthFrom))) + attr ("height", number (0.7 * std::fabs (offsetA - offsetB)))
           + attr ("fill", fill) + attr ("stroke", stroke) + attr ("stroke-width", "1.2") + "/>";
}

std::string labelBox (const Box& placed, std::string_view label)
{
    if (label.empty())
        return {};
    return "<rect" + attr ("x", number (placed.x - 2)) + attr ("y", number (placed.y - 1)) + attr ("width", number (placed.width + 4))
           + attr ("height", number (placed.height + 2)) + attr ("rx", "3") + attr ("fill", "#1f1f27") + attr ("fill-opacity", "0.8") + "/>";
}

std::string text (std::string_view content, std::string_view fill, std::string_view anchor, double x, double y, double fontSize, int weight)
{
    std::string out = "<text" + attr ("x", number (x)) + attr ("y", number (y)) + attr ("font-size", number (fontSize)) + attr ("fill", fill);
    if (anchor != "start")
        out += attr ("text-anchor", anchor);
    if (weight > 0)
        out += attr ("font-weight", std::to_string (weight));
    return out + ">" + escapeXml (content) + "</text>";
}

std::string letterDisc (std::string_view colour, std::string_view letter, double x, double y)
{
    return circle (x, y, 8.5, "fill=\"" + std::string (colour) + "\" stroke=\"#ffffff\" stroke-width=\"1.5\"")
           + text (letter, "#0b0b11", "middle", x, y + 3.8, 11, 700);
}

std::string dimensionLine (std::string_view label, std::string_view anchor, double x1, double x2, double y, double labelX, double labelY)
{
    std::string out;
    if (x2 - x1 >= 2)
        out += "<path" + attr ("d", "M" + number (x1) + " " + number (y) + "H" + number (x2)) + attr ("stroke", "#9a9aa8")
               + attr ("stroke-width", "1") + attr ("marker-start", "url(#pss-ar)") + attr ("marker-end", "url(#pss-ar)") + "/>";
    out += "<path" + attr ("d", "M" + number (x1) + " " + number (y - 4) + "v8M" + number (x2) + " " + number (y - 4) + "v8")
           + attr ("stroke", "#9a9aa8") + attr ("stroke-width", "1") + "/>";
    return out + text (label, "#eef0f6", anchor, labelX, labelY, 12, 600);
}

std::vector<Box> placeLabels (const std::vector<LabelBox>& labels, const std::vector<Box>& obstacles, double top, double bottom)
{
    std::vector<Box> placed;
    placed.reserve (labels.size());
    for (const auto& label : labels)
    {
        const auto fits = [&] (double t)
        {
            if (t < top || t + label.height > bottom)
                return false;
            const Box box { label.x, t, label.width, label.height };
            for (const auto& o : obstacles)
                if (overlaps (box, o))
                    return false;
            for (const auto& p : placed)
                if (overlaps (box, p))
                    return false;
            return true;
        };
        double chosen = label.y;
        if (! fits (label.y))
        {
            const double e = label.direction >= 0 || std::isnan (label.direction) ? 1.0 : -1.0;
            const double g = label.height + 2;
            bool found = false;
            for (int pass = 0; pass < 2 && ! found; ++pass)
                for (int i = 1; i <= 8 && ! found; ++i)
                {
                    const double t = label.y + (pass == 0 ? 1 : -1) * i * e * g;
                    if (fits (t))
                    {
                        chosen = t;
                        found = true;
                    }
                }
        }
        placed.push_back ({ label.x, chosen, label.width, label.height });
    }
    return placed;
}

std::string groupStyle (std::string_view transform, std::string_view colour, double scale)
{
    return "<g" + attr ("transform", transform) + attr ("fill", colour) + attr ("stroke", colour) + attr ("stroke-width", number (1.3 / scale))
           + attr ("stroke-linejoin", "round") + attr ("stroke-linecap", "round") + ">";
}

std::string defaultMicBody()
{
    return "<path d=\"M-81 0H-93\" fill=\"none\"/>"
           "<path d=\"M-81 -5H-74L-23 -8.3H-19V-7H-3Q0 -7 0 -4V4Q0 7 -3 7H-19V8.3H-23L-74 5.2V5H-81Z\" fill=\"#1b1b22\" fill-opacity=\"0.6\" stroke-dasharray=\"4 3\"/>";
}

std::string defaultMicPath (std::string_view colour, int side, double x, double y, double rotationDeg)
{
    std::string transform = "translate(" + number (x) + " " + number (y) + ")";
    if (rotationDeg != 0 || std::isnan (rotationDeg))
        transform += " rotate(" + number (rotationDeg) + ")";
    transform += " scale(" + number (side * 0.9) + " " + number (0.9) + ")";
    return groupStyle (transform, colour, 0.9) + defaultMicBody() + "</g>";
}

std::string poseTransform (const GlyphPose& pose)
{
    std::string out = "translate(" + number (pose.x) + " " + number (pose.y) + ")";
    if (pose.rotationDeg != 0 || std::isnan (pose.rotationDeg))
        out += " rotate(" + number (pose.rotationDeg) + ")";
    out += " scale(" + preciseNumber (pose.scale) + ")";
    if (pose.baseTurnDeg != 0)
        out += " rotate(" + std::to_string (pose.baseTurnDeg) + ")";
    if (pose.mirrored)
        out += " scale(-1 1)";
    return out + " translate(" + number (-pose.anchorX) + " " + number (-pose.anchorY) + ")";
}

std::string placeGlyph (std::string_view drawing, std::string_view colour, const GlyphPose& pose)
{
    return "<g transform=\"" + poseTransform (pose) + "\"" + glyphBody (drawing, colour) + "</g>";
}

std::string glyphBody (std::string_view drawing, std::string_view colour)
{
    const auto open = drawing.find ("<svg");
    const auto openEnd = open == std::string_view::npos ? open : drawing.find ('>', open);
    const auto close = drawing.rfind ("</svg>");
    if (open == std::string_view::npos || openEnd == std::string_view::npos || close == std::string_view::npos || close < openEnd + 1)
        return ">";

    std::string kept;
    const auto tag = drawing.substr (open + 4, openEnd - open - 4);
    for (std::size_t at = tag.find ("=\""); at != std::string_view::npos; at = tag.find ("=\"", at + 1))
    {
        const auto valueEnd = tag.find ('"', at + 2);
        if (valueEnd == std::string_view::npos)
            break;
        auto nameStart = at;
        while (nameStart > 0 && ! isSpace (tag[nameStart - 1]))
            --nameStart;
        const auto name = tag.substr (nameStart, at - nameStart);
        if (name != "viewBox" && name != "width" && name != "height" && name != "xmlns" && ! name.starts_with ("data-"))
        {
            kept += ' ';
            kept += tag.substr (nameStart, valueEnd + 1 - nameStart);
        }
        at = valueEnd;
    }

    std::string inner (drawing.substr (openEnd + 1, close - openEnd - 1));
    for (auto marker = inner.find (" id=\""); marker != std::string::npos; marker = inner.find (" id=\""))
    {
        const auto start = inner.rfind ('<', marker);
        const auto end = inner.find ("/>", marker);
        if (start == std::string::npos || end == std::string::npos)
            break;
        inner.erase (start, end + 2 - start);
    }

    std::string out = kept + ">" + inner;
    for (auto at = out.find ("#000000"); at != std::string::npos; at = out.find ("#000000", at + colour.size()))
        out.replace (at, 7, colour);
    return out;
}
}
