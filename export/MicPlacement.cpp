#include "export/MicPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk
{
namespace
{
constexpr double kReferenceSizeIn = 12.0;
constexpr double kMmPerInch = 25.4;
constexpr double kMmPerCm = 10.0;
}

std::string zoneOf (double radiusMm, double speakerSizeIn)
{
    const double size = std::isfinite (speakerSizeIn) && speakerSizeIn > 0 ? std::clamp (speakerSizeIn, 6.0, 18.0)
                                                                            : kReferenceSizeIn;
    const double radius = std::isfinite (radiusMm) ? radiusMm : 0.0;
    const double scaled = radius * kReferenceSizeIn / size;
    if (scaled < 30)
        return "Center Cap";
    if (scaled < 54)
        return "Cap Edge";
    if (scaled < 108)
        return "Center Cone";
    return "Cone Edge";
}

std::string distanceText (bool inches, double millimetres)
{
    const double value = std::max (0.0, std::round (millimetres / (inches ? kMmPerInch : kMmPerCm) * 10.0) / 10.0);
    char text[32];
    std::snprintf (text, sizeof text, "%.1f", value);
    std::string out = text;
    if (out.size() > 2 && out.ends_with (".0"))
        out.resize (out.size() - 2);
    return out;
}

MicPlacement MicPlacement::fromChannel (const library::Channel& channel, const std::string& modelName,
                                        bool inchesWhenNoUnit, double speakerSizeIn)
{
    const auto& place = channel.placement;
    MicPlacement out;
    out.model = modelName;
    out.slot = channel.slot.value_or (std::string {});
    const auto found = std::find (kPlaceCodes.begin(), kPlaceCodes.end(), out.slot);
    if (! out.slot.empty() && found != kPlaceCodes.end())
    {
        out.placeIndex = static_cast<int> (found - kPlaceCodes.begin());
        out.kind = out.slot.starts_with ("grille_") ? "grille" : out.slot;
    }
    out.radiusMm = place.radiusMm.value_or (-1.0);
    out.aimDeg = place.aimDeg.value_or (-1.0);
    out.angleDeg = place.angleDeg.value_or (-1.0);
    out.input = channel.input.value_or (-1);
    if (place.aimDeg)
        out.axisText = *place.aimDeg == 0 ? "on-axis" : "off-axis";
    if (out.kind == "grille")
        out.zone = zoneOf (place.radiusMm.value_or (0.0), speakerSizeIn);

    const bool inches = place.distanceUnit ? *place.distanceUnit == "in" : inchesWhenNoUnit;
    out.unitText = inches ? "in" : "cm";
    if (place.distanceMm)
        out.distanceText = vesk::distanceText (inches, *place.distanceMm);
    return out;
}
}
