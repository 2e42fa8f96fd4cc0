#include "report/SpeakerViews.h"

#include "export/MicPlacement.h"
#include "report/SvgPieces.h"
#include "report/SvgText.h"

#include <algorithm>
#include <cmath>

namespace vesk::placement
{
namespace
{
std::string circleStyle (std::string_view fill, std::string_view stroke, std::string_view width)
{
    return "fill=\"" + std::string (fill) + "\" stroke=\"" + std::string (stroke) + "\" stroke-width=\"" + std::string (width) + "\"";
}

// A point of the side view's cross-section: x in picture units, v in millimetres from the axis.
std::string at (double x, double v)
{
    return number (x) + " " + number (150.0 + 0.7 * v);
}

std::string path (const std::string& d, std::string_view rest)
{
    return "<path d=\"" + d + "\"" + std::string (rest) + "/>";
}
}

namespace detail
{
Point frontDrawingPoint (double radiusMm, double angleDeg, double speakerInches)
{
    const double size = drawSize (speakerInches);
    const double r = finite (radiusMm);
    const double rho = (r < 0 ? 0.0 : std::min (r, coneRadiusMm (speakerInches))) * 12.0 / size;
    const double a = radians (foldedAngle (angleDeg));
    return { 170.0 + rho * std::sin (a), 170.0 - rho * std::cos (a) };
}
}

using namespace detail;

std::string frontView (const Scene& scene)
{
    std::string out = circle (170, 170, 154, circleStyle ("#2c2c37", "#9d97b8", "1.4"));
    for (int j = 0; j < 8; ++j)
    {
        const double theta = radians (22.5 + 45.0 * j);
        out += circle (170 + 147 * std::cos (theta), 170 + 147 * std::sin (theta), 3.4, circleStyle ("#15151b", "#9a9aa8", "1"));
    }
    out += circle (170, 170, 141, circleStyle ("#1b1b22", "#8a8a99", "1"));
    out += circle (170, 170, 134.5, circleStyle ("none", "#4a4a58", "5"));
    out += circle (170, 170, 128, circleStyle ("url(#psf-cone)", "#8a8a99", "1"));
    for (double r : { 108.0, 88.0, 66.0 })
        out += circle (170, 170, r, circleStyle ("none", "#4b4660", "0.8"));
    out += circle (170, 170, 42, circleStyle ("url(#psf-cap)", parseColour (scene.lilac), "1.4"));

    const double size = drawSize (scene.speakerInches);
    for (int i = 0; i < 4; ++i)
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (i)];
        if (! slot.present)
            continue;
        const auto steps = scanSteps (slot.scan, slot.radiusMm, scene.speakerInches);
        if (steps.empty())
            continue;
        const auto c = parseColour (slot.colour);
        const auto from = frontDrawingPoint (slot.radiusMm, slot.angleDeg, scene.speakerInches);
        const auto to = frontDrawingPoint (steps.back(), slot.angleDeg, scene.speakerInches);
        out += path ("M" + number (from.x) + " " + number (from.y) + "L" + number (to.x) + " " + number (to.y),
                     " stroke=\"" + c + "\" stroke-opacity=\"0.35\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\" fill=\"none\"");
        const double dotStep = slot.scan.stepMm * 12.0 / size * 0.4;
        const double dot = std::isfinite (dotStep) ? std::clamp (dotStep, 1.2, 4.0) : 1.2;
        for (double r : steps)
            out += circle (frontDrawingPoint (r, slot.angleDeg, scene.speakerInches), dot,
                           "fill=\"" + c + "\" fill-opacity=\"0.4\" stroke=\"#ffffff\" stroke-opacity=\"0.35\" stroke-width=\"1\"");
    }

    for (int i = 0; i < 4; ++i)
    {
        const auto& slot = scene.slots[static_cast<std::size_t> (i)];
        const double aim = finite (slot.aimDeg);
        if (! slot.present || aim < 0 || std::min (aim, 90.0) <= 0)
            continue;
        const auto c = parseColour (slot.colour);
        const auto p = frontDrawingPoint (slot.radiusMm, slot.angleDeg, scene.speakerInches);
        const double turn = std::fmod (foldedAngle (slot.angleDeg) + 90.0, 360.0);
        out += "<g transform=\"translate(" + number (p.x) + " " + number (p.y) + ") rotate(" + number (turn) + ")\" fill=\"" + c
               + "\" stroke=\"" + c + "\">";
        out += "<path d=\"M0 0H49\" stroke-width=\"2.8\" fill=\"none\"/><path d=\"M47 -7L59.5 0L47 7Z\" stroke=\"none\"/></g>";
    }
    return out;
}

std::string sideView (std::string_view capColour, std::string_view coilColour)
{
    const std::string cap (capColour), coil (coilColour);
    std::string out = path ("M470 15.6V284.4", " stroke=\"#9a9aa8\" stroke-width=\"1.7\" stroke-dasharray=\"2 3\" fill=\"none\"");
    for (double s : { -1.0, 1.0 })
    {
        out += rect ("url(#pss-hatch)", "#3a3a45", 0, 18, s * 141, s * 192);
        out += path ("M" + at (479.8, s * 147) + "H498.7", " stroke=\"#9a9aa8\" stroke-width=\"1.4\"");
        out += rect ("#9a9aa8", "#9a9aa8", -4, 0, s * 143, s * 151);
        out += rect ("#9a9aa8", "#9a9aa8", 23, 27, s * 143.5, s * 150.5);
        out += path ("M" + at (495.9, s * 150) + "L" + at (541.4, s * 70) + "L" + at (548.4, s * 60) + "M" + at (541.4, s * 70) + "L" + at (542.8, s * 63),
                     " stroke=\"#9d97b8\" stroke-width=\"2.2\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"");
        out += rect ("#3d3b4c", "#9d97b8", 18, 23, s * 138, s * 154);
        std::string spider = "M" + at (542.8, s * 22);
        for (int i = 1; i <= 7; ++i)
            spider += "L" + at (i % 2 == 1 ? 545.04 : 540.56, s * (22 + 5.2 * i));
        spider += "L" + at (542.8, s * 63);
        out += path (spider, " stroke=\"" + cap + "\" stroke-width=\"1.1\" fill=\"none\" stroke-linejoin=\"round\"");
        out += rect ("#4a4658", "#9d97b8", 104, 122, s * 30, s * 62);
        out += rect ("#33333e", "#9d97b8", 98, 104, s * 25, s * 60);
        out += path ("M" + at (541.4, s * 22) + "H561", " stroke=\"#9a9aa8\" stroke-width=\"0.8\" fill=\"none\"");
        out += path ("M" + at (547.7, s * 22.6) + "H559.6", " stroke=\"" + coil + "\" stroke-width=\"2.4\" fill=\"none\"");
        out += path ("M" + at (495.9, s * 140) + "Q" + at (486.1, s * 134) + " " + at (498, s * 128),
                     " stroke=\"#9a9aa8\" stroke-width=\"1.4\" fill=\"none\" stroke-linecap=\"round\"");
        out += path ("M" + at (498, s * 128) + "L" + at (541.4, s * 22), " stroke=\"#d6cff5\" stroke-width=\"1.8\" fill=\"none\" stroke-linecap=\"round\"");
    }
    out += rect ("#33333e", "#9d97b8", 122, 129, -58, 58);
    out += rect ("#33333e", "#9d97b8", 98, 122, -19.5, 19.5);
    out += path ("M533.2 120.6Q517.6 150 533.2 179.4",
                 " stroke=\"" + cap + "\" stroke-width=\"1.8\" fill=\"#3a3350\" fill-opacity=\"0.6\" stroke-linecap=\"round\"");
    return out;
}

std::string backPanel (double topMm, double bottomMm)
{
    return "<rect x=\"582.1\" y=\"" + number (150.0 + 0.7 * topMm) + "\" width=\"8\" height=\"" + number (0.7 * (bottomMm - topMm))
           + "\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>";
}
}
