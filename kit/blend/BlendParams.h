#pragma once

#include <array>
#include <cstdint>

namespace korvell::blend
{
// One high-pass or low-pass of a strip or of the master.
struct FilterParams
{
    bool on = false;
    double hz = 80.0;
    std::int32_t slopeDb = 24;

    bool operator== (const FilterParams&) const = default;
};

// Defaults of a new mix: high-pass off at 80 Hz, 24 dB per octave; low-pass off at 8 kHz, 12 dB.
inline constexpr FilterParams kDefaultHighPass { false, 80.0, 24 };
inline constexpr FilterParams kDefaultLowPass { false, 8000.0, 12 };

// One mixer strip. The kernel does not clamp: the bounds below are for the controls and schemas.
struct StripParams
{
    double gainDb = 0.0;
    double phaseDeg = 0.0;
    // Positive moves the IR later.
    double shiftMs = 0.0;
    bool solo = false;
    bool mute = false;
    FilterParams hpf = kDefaultHighPass;
    FilterParams lpf = kDefaultLowPass;

    bool operator== (const StripParams&) const = default;
};

// The master of a mix; these defaults stand in when a mix has no master settings.
struct MasterParams
{
    double gainDb = 0.0;
    FilterParams hpf = kDefaultHighPass;
    FilterParams lpf = kDefaultLowPass;

    bool operator== (const MasterParams&) const = default;
};

inline constexpr double kHpfLo = 20.0;
inline constexpr double kHpfHi = 2000.0;
inline constexpr double kLpfLo = 500.0;
inline constexpr double kLpfHi = 20000.0;
// The shift runs this far either way.
inline constexpr double kShiftMsMax = 2.0;
// The phase runs from -kPhaseDegMax to +kPhaseDegMax.
inline constexpr double kPhaseDegMax = 180.0;
// The slopes offered, in dB per octave: 6 is the one-pole filter, the others Butterworth sections.
inline constexpr std::array<std::int32_t, 7> kSlopesDb { 6, 12, 24, 36, 48, 72, 96 };
}
