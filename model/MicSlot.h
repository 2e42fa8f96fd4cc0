#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vesk
{
// The six microphone places in their fixed order, the codes of the library's mic_slot lookup.
inline constexpr std::array<std::string_view, 6> kSlotIds { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };

// One microphone place as the main component holds it; lengths in millimetres, angles in degrees.
struct MicSlot
{
    bool on = false;
    std::string model;
    double radiusMm = 0;
    double aimDeg = 0;
    double angleDeg = 0;
    double distanceMm = 0;

    struct Scan
    {
        bool on = false;
        double stepMm = 5;
        double endMm = -1; // -1: none
        double startMm = 0;
    } scan;
};

// The places as a new session starts them: only the first grille mic on, every one on-axis.
inline std::array<MicSlot, 6> defaultMicSlots()
{
    return { {
        { true, {}, 42, 0, 50, 20, {} },
        { false, {}, 95, 0, 240, 20, {} },
        { false, {}, 25, 0, 140, 20, {} },
        { false, {}, 115, 0, 320, 20, {} },
        { false, {}, 0, 0, 0, 1000, {} },
        { false, {}, 0, 0, 0, 300, {} },
    } };
}
}
