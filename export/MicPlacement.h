#pragma once

#include "model/MicSlot.h"
#include "persist/Records.h"

#include <array>
#include <string>
#include <string_view>

namespace vesk
{
// The microphone places of the library's mic_slot lookup in their fixed order.
inline constexpr const auto& kPlaceCodes = kSlotIds;

// One microphone's position as channel names, file names and reports describe it. Lengths in
// millimetres, angles in degrees; -1 where the channel states nothing.
struct MicPlacement
{
    std::string model;
    std::string kind;     // "grille", "room", "rear"; empty without a known place
    std::string axisText; // "On-axis" or "Off-axis"; empty when a stored channel states no aim
    std::string zone;     // grille places only: "Center Cap", "Cap Edge", "Center Cone", "Cone Edge"
    std::string distanceText;
    std::string unitText; // "in" or "cm"
    int distanceMm = 0;   // whole millimetres, never negative
    int input = -1;       // from 1; -1 for an imported IR
    int placeIndex = -1;  // into kPlaceCodes
    double radiusMm = -1;
    std::string slot;
    double angleDeg = -1;
    double aimDeg = -1;

    // Never fails. A distance stored without a unit is shown in inches when asked; the zone is
    // judged on a 12-inch speaker, so the radius is scaled by the speaker's own size.
    // A place of the Capture page as a capture describes it: a grille radius limited to the cone,
    // the position folded into 0 to 359, the turn into 0 to 90. Input counted from 0. Never fails.
    static MicPlacement fromSlot (const MicSlot& slot, int place, int input, bool inches, double speakerSizeIn);

    static MicPlacement fromChannel (const library::Channel& channel, const std::string& modelName,
                                     bool inchesWhenNoUnit, double speakerSizeIn);
};

// A speaker size that is not a positive finite number counts as 12 inches; others are held to 6 to 18.
double usableSpeakerInches (double speakerSizeIn);

// The cone's radius of a speaker of that size, to 0.01 mm: 141 mm for 12 inches.
double coneRadiusMm (double speakerSizeIn);

// The zone of a radius on a speaker of the given size (clamped to 6 to 18 inches, 12 when unknown).
std::string zoneOf (double radiusMm, double speakerSizeIn);

// The distance in inches or centimetres, one decimal, halves away from zero, a whole value bare.
std::string distanceText (bool inches, double millimetres);
}
