/*
 * Turns a microphone position, stored with a channel or set on the Capture page, into the words
 * and numbers of a MicPlacement. Both factories start from the struct's defaults and overwrite
 * what their source states, sharing the free functions for zone and distance text. Speaker sizes
 * pass through usableSpeakerInches first, so a zero or NaN size becomes 12 inches and never a
 * divisor.
 */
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

// The limit is applied before the cast, because converting a double outside int's range is
// undefined; NaN, infinity, zero and negatives give 0.
int wholeMillimetres (double millimetres)
{
    constexpr double kLongestMm = 2.0e9; // beyond any room, inside a 32-bit integer
    return std::isfinite (millimetres) && millimetres > 0 ? static_cast<int> (std::round (std::min (millimetres, kLongestMm))) : 0;
}
}

double usableSpeakerInches (double speakerSizeIn)
{
    return std::isfinite (speakerSizeIn) && speakerSizeIn > 0 ? std::clamp (speakerSizeIn, 6.0, 18.0) : kReferenceSizeIn;
}

double coneRadiusMm (double speakerSizeIn)
{
    constexpr double kConeMmAt12In = 141.0;
    // The 1e-6 keeps a product that lands a hair under a hundredth from losing it.
    return std::floor (usableSpeakerInches (speakerSizeIn) * kConeMmAt12In / kReferenceSizeIn * 100.0 + 0.000001) / 100.0;
}

std::string zoneOf (double radiusMm, double speakerSizeIn)
{
    const double size = usableSpeakerInches (speakerSizeIn);
    const double radius = std::isfinite (radiusMm) ? radiusMm : 0.0;
    // The limits below are for a 12-inch speaker: 50 mm on a 15-inch one scales to 40, Cap Edge,
    // but on a 10-inch one to 60, Center Cone.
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
    // Zero stands first because std::max returns its first argument when the second is NaN, so NaN
    // gives 0. In inches, 38.1 mm gives 1.5.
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
        out.axisText = *place.aimDeg == 0 ? "On-axis" : "Off-axis";
    // A missing radius is judged as the centre, although radiusMm stays -1.
    if (out.kind == "grille")
        out.zone = zoneOf (place.radiusMm.value_or (0.0), speakerSizeIn);

    const bool inches = place.distanceUnit ? *place.distanceUnit == "in" : inchesWhenNoUnit;
    out.unitText = inches ? "in" : "cm";
    if (place.distanceMm)
    {
        // Qualified because the member distanceText hides the function inside the class.
        out.distanceText = vesk::distanceText (inches, *place.distanceMm);
        out.distanceMm = wholeMillimetres (*place.distanceMm);
    }
    return out;
}

MicPlacement MicPlacement::fromSlot (const MicSlot& slot, int place, int input, bool inches, double speakerSizeIn)
{
    MicPlacement out;
    out.model = slot.model;
    // A place outside 0 to 4 counts as rear.
    out.kind = place >= 0 && place <= 3 ? "grille" : place == 4 ? "room" : "rear";
    if (place >= 0 && place < static_cast<int> (kPlaceCodes.size()))
        out.slot = std::string (kPlaceCodes[static_cast<std::size_t> (place)]);
    out.axisText = "On-axis";

    if (out.kind == "grille")
    {
        // std::min would turn NaN into the cone's edge, as comparisons with NaN are false. Kept as
        // NaN, it leaves radiusMm at -1 and the zone at the centre.
        const double radius = std::isnan (slot.radiusMm) ? slot.radiusMm : std::min (coneRadiusMm (speakerSizeIn), slot.radiusMm);
        out.zone = zoneOf (radius, speakerSizeIn);
        constexpr double kLargestRadiusMm = 10000.0;
        if (std::isfinite (radius) && radius >= 0 && radius <= kLargestRadiusMm)
            out.radiusMm = std::round (radius * 100.0) / 100.0;

        // Adding 360 and folding again brings negatives into range: -90 becomes 270, while 359.6
        // rounds to 360 and ends as 0.
        out.angleDeg = std::isfinite (slot.angleDeg) ? std::fmod (std::fmod (std::round (slot.angleDeg), 360.0) + 360.0, 360.0) : 0.0;
        out.aimDeg = std::isfinite (slot.aimDeg) && slot.aimDeg > 0 ? std::min (slot.aimDeg, 90.0) : 0.0;
        if (out.aimDeg > 0)
            out.axisText = "Off-axis";
    }

    out.distanceText = vesk::distanceText (inches, slot.distanceMm);
    out.unitText = inches ? "in" : "cm";
    out.distanceMm = wholeMillimetres (slot.distanceMm);
    out.input = input + 1;
    out.placeIndex = place;
    return out;
}
}
