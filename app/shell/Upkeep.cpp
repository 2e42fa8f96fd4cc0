/*
 * Computes meter levels, input assignments, a pulse and a recording text from plain values. The
 * caller owns each MeterState and array, and nothing is kept between calls. placeInputsFrom()
 * produces the two arrays that assignFreeInputs() takes and completes.
 */
#include "app/shell/Upkeep.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::upkeep
{
namespace
{
// The meter's ballistics at 20 ticks a second.
constexpr float kRise = 0.6f;        // share of the gap closed per tick when louder
constexpr float kFall = 0.18f;       // and when quieter
constexpr int kHoldTicks = 30;       // 1.5 s
constexpr float kHeldFallDb = 0.8f;  // per tick once the hold is over
}

float peakDb (float linearPeak)
{
    // Written as a negated comparison so that NaN is caught too. 0.5 gives about -6 dB; 0.0000001
    // would be -140 and is raised to -120.
    if (! (linearPeak > 0.0f) || ! std::isfinite (linearPeak))
        return kSilentDb;
    return std::max (20.0f * std::log10 (linearPeak), kSilentDb);
}

void stepMeter (MeterState& meter, float levelDb)
{
    const float factor = levelDb > meter.levelDb ? kRise : kFall;
    meter.levelDb += factor * (levelDb - meter.levelDb);

    if (levelDb >= meter.heldDb)
    {
        meter.heldDb = levelDb;
        meter.ticksSinceHeld = 0;
        return;
    }
    // The count is tested before it goes up, so 30 quieter ticks pass unchanged and the 31st is
    // the first to fall.
    if (meter.ticksSinceHeld++ >= kHoldTicks)
        meter.heldDb = std::max (meter.heldDb - kHeldFallDb, levelDb);
}

void assignFreeInputs (std::array<int, kPlaces>& inputs, const std::array<bool, kPlaces>& noInputChosen, int count)
{
    if (count <= 0)
        return;
    for (std::size_t place = 0; place < inputs.size(); ++place)
    {
        if (inputs[place] >= 0 || noInputChosen[place])
            continue;
        for (int channel = 0; channel < count; ++channel)
        {
            // The whole array is searched, so a channel held by a later place is not given away:
            // {-1, 0, -1, ...} with 3 channels becomes {1, 0, 2, ...}.
            if (std::find (inputs.begin(), inputs.end(), channel) == inputs.end())
            {
                inputs[place] = channel;
                break;
            }
        }
    }
}

PlaceInputs placeInputsFrom (const std::array<settings::PlaceInput, kPlaces>& stored)
{
    PlaceInputs out;
    for (std::size_t place = 0; place < stored.size(); ++place)
    {
        out.inputs[place] = -1;
        if (! stored[place].chosen)
            continue;
        if (stored[place].input > 0)
            out.inputs[place] = stored[place].input - 1;
        else
            out.noInputChosen[place] = true;
    }
    // A repeated input keeps noInputChosen false, so assignFreeInputs() may still fill that place:
    // stored 3, 3 gives 2, -1.
    for (std::size_t place = 1; place < out.inputs.size(); ++place)
        if (out.inputs[place] >= 0
            && std::find (out.inputs.begin(), out.inputs.begin() + static_cast<std::ptrdiff_t> (place), out.inputs[place])
                   != out.inputs.begin() + static_cast<std::ptrdiff_t> (place))
            out.inputs[place] = -1;
    return out;
}

double pulseLevel (double milliseconds)
{
    const double t = milliseconds / 1000.0;
    if (! std::isfinite (t))
        return 1.0;
    // 0 ms gives 1, a sixth of a second 0.5, a third 0.
    const double c = std::cos (3.0 * std::numbers::pi * t);
    return std::round ((0.5 * c + 0.5) * 2.0) * 0.5;
}

int usableInputCount (const std::array<bool, kMaxInputs>& active, int names)
{
    const int limit = std::min (names, static_cast<int> (active.size()));
    int count = 0;
    while (count < limit && active[static_cast<std::size_t> (count)])
        ++count;
    return count;
}

juce::String recordingReadout (std::int32_t recordedSamples, double deviceRateHz)
{
    // The floor of 1 Hz keeps a rate of 0 from dividing by zero.
    return korvell::appkit::i18n::fill (vesk::tr ("REC {seconds} s - press Rec again to save."),
                                        { { "seconds", juce::String (recordedSamples / std::max (deviceRateHz, 1.0), 1) } });
}
}
