#pragma once

#include "kit/blend/BlendParams.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The mixer controls' ranges, steps and the filter handles' bounds, shared by the strips, the
// spectrum view and whatever stores a mix. Any thread.
namespace vesk::mixer
{
inline constexpr double kGainDbMin = -24.0;
inline constexpr double kGainDbMax = 6.0;
inline constexpr double kGainDbStep = 0.1;
inline constexpr double kPhaseDegStep = 1.0;
inline constexpr double kShiftMsStep = 0.01;

// The slopes in step order; the handles and the wheel move through them one step at a time.
inline constexpr auto& kSlopeSteps = korvell::blend::kSlopesDb;
// A slope outside the list counts as 24 dB per octave.
inline constexpr int kDefaultSlopeStep = 2;

constexpr int slopeStepIndex (std::int32_t slopeDb) noexcept
{
    for (std::size_t i = 0; i < kSlopeSteps.size(); ++i)
        if (kSlopeSteps[i] == slopeDb)
            return static_cast<int> (i);
    return kDefaultSlopeStep;
}

// The slope a step index names, the index held to the list.
constexpr std::int32_t slopeAtStep (int index) noexcept
{
    return kSlopeSteps[static_cast<std::size_t> (std::clamp (index, 0, static_cast<int> (kSlopeSteps.size()) - 1))];
}

// Where a dragged high-pass cut-off may go: never above 2 kHz nor above half the low-pass, so the
// two filters keep an octave between them.
constexpr double heldHighPassHz (double hz, double lowPassHz) noexcept
{
    if (! (hz >= korvell::blend::kHpfLo))
        return korvell::blend::kHpfLo;
    return std::min ({ hz, 0.5 * lowPassHz, korvell::blend::kHpfHi });
}

// Where a dragged low-pass cut-off may go: never below 500 Hz nor below twice the high-pass.
constexpr double heldLowPassHz (double hz, double highPassHz) noexcept
{
    const double lower = std::max (2.0 * highPassHz, korvell::blend::kLpfLo);
    if (! (hz >= lower))
        return lower;
    return std::min (hz, korvell::blend::kLpfHi);
}
}
