/*
 * Weighs the open device's current rate against the best it offers, together with the rule's note
 * of the last request, and reduces them to one state. The order of the tests in rateState decides
 * which state wins when several apply.
 */
#include "app/shell/RateState.h"


#include <cmath>
#include <limits>

namespace vesk
{
namespace
{
constexpr double kPreferredRate = 96000.0;
constexpr double kRateTolerance = 0.5; // Hz: rates within half a hertz are the same rate

double currentRate (const DeviceRule& rule)
{
    auto* device = rule.manager.getCurrentAudioDevice();
    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
}
}

bool isSharedModeType (const DeviceRule& rule)
{
    const auto type = rule.manager.getCurrentAudioDeviceType();
    return type == "DirectSound" || type == "Windows Audio";
}

RateState rateState (const DeviceRule& rule)
{
    const double current = currentRate (rule);
    // The negated comparison also catches NaN. A running device that does not match gives
    // notRemembered; no usable rate gives noAdvice.
    if (! rule.matches() || ! (current > 0))
        return current > 0 ? RateState::notRemembered : RateState::noAdvice;

    double best = 0;
    bool offers96k = false;
    for (const double rate : rule.availableRates())
    {
        if (std::abs (rate - kPreferredRate) < kRateTolerance)
            offers96k = true;
        if (std::isfinite (rate) && rate > best)
            best = rate;
    }
    // 96 kHz wins even over higher rates: 48000, 96000 and 192000 give 96000, while 44100 and
    // 48000 give 48000.
    if (offers96k)
        best = kPreferredRate;

    const auto note = openDeviceRateNote (rule);
    const bool refused = note.refused;
    const bool accepted = note.accepted;
    const bool atBest = std::abs (current - best) < kRateTolerance;

    if (! atBest && refused)
        return RateState::refused;
    // Must precede the atBest test: a shared-mode device at 48000, its highest rate, would
    // otherwise report no96k.
    if (isSharedModeType (rule) && std::abs (current - kPreferredRate) >= kRateTolerance)
        return RateState::sharedMode;
    if (atBest)
        return std::abs (best - kPreferredRate) >= kRateTolerance ? RateState::no96k : RateState::noAdvice;
    return accepted ? RateState::setElsewhere : RateState::noAdvice;
}

OpenDeviceRateNote openDeviceRateNote (const DeviceRule& rule)
{
    const auto* note = rule.findNote (rule.current());
    if (note == nullptr)
        return {};
    return { note->refused, note->accepted, note->rate };
}

double openDeviceRate (const DeviceRule& rule)
{
    return currentRate (rule);
}
}
