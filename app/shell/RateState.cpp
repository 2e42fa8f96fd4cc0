#include "app/shell/RateState.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <cmath>
#include <limits>

std::string khzText (double rateHz)
{
    const auto tenths = std::lround (rateHz / 100.0);
    auto text = std::to_string (tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string (std::abs (tenths % 10));
    return text;
}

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
    if (offers96k)
        best = kPreferredRate;

    const auto* note = rule.findNote (rule.current());
    const bool refused = note != nullptr && note->refused;
    const bool accepted = note != nullptr && note->accepted;
    const bool atBest = std::abs (current - best) < kRateTolerance;

    if (! atBest && refused)
        return RateState::refused;
    if (isSharedModeType (rule) && std::abs (current - kPreferredRate) >= kRateTolerance)
        return RateState::sharedMode;
    if (atBest)
        return std::abs (best - kPreferredRate) >= kRateTolerance ? RateState::no96k : RateState::noAdvice;
    return accepted ? RateState::setElsewhere : RateState::noAdvice;
}

RateAdvice rateAdvice (const DeviceRule& rule)
{
    const auto rate = khzText (currentRate (rule));
    const auto* note = rule.findNote (rule.current());
    const auto asked = khzText (note != nullptr ? note->rate : 0.0);
    const auto fill = [&] (const char* text) {
        return korvell::appkit::i18n::fill (vesk::tr (text), { { "rate", juce::String (rate) }, { "asked", juce::String (asked) } })
            .toStdString();
    };

    switch (rateState (rule))
    {
        case RateState::sharedMode:
            return { fill ("The system's shared mode runs at {rate} kHz: choose Exclusive Mode or ASIO in Setup for 96 kHz."), true };
        case RateState::no96k:
            return { fill ("This device offers no 96 kHz: the app gets the audio at {rate} kHz."), false };
        case RateState::refused:
            return { fill ("The device refused {asked} kHz: the app gets the audio at {rate} kHz."), true };
        case RateState::setElsewhere:
            return { fill ("The device was set to {rate} kHz outside the app (another program): Ask again in Setup."), true };
        case RateState::noAdvice:
        case RateState::notRemembered:
            break;
    }
    return {};
}
}
