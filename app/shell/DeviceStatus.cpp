/*
 * Builds the status line in layers: a base sentence for the device, a note on shared mode if one
 * is open, then any failed attempt placed in front. The warning flag starts from the advice and
 * later steps may override it.
 */
#include "app/shell/DeviceStatus.h"

#include "app/capture/CaptureTexts.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk
{
DeviceStatus deviceStatus (const DeviceFacts& facts)
{
    using korvell::appkit::i18n::fill;
    const auto khz = juce::String (khzText (facts.rateHz));

    DeviceStatus status;
    status.warning = facts.advice.warning;
    if (! facts.open)
    {
        status.text = vesk::tr ("No audio device is open: choose one above.");
        status.warning = true;
    }
    else
    {
        // This state is tested before the advice, so its sentence replaces any advice text.
        if (facts.state == RateState::notRemembered)
        {
            status.text = fill (vesk::tr ("The system's default device, at its own {rate} kHz: pick your interface above, "
                                          "or use this one, to capture at 96 kHz."),
                                { { "rate", khz } });
            status.warning = true;
        }
        else if (facts.advice.text.empty())
        {
            status.text = fill (vesk::tr ("The app gets the audio at {rate} kHz."), { { "rate", khz } });
            // Without advice text the plain rate line is never a warning, whatever flag the advice
            // carried.
            status.warning = false;
        }
        else
            status.text = juce::String::fromUTF8 (facts.advice.text.c_str());

        if (facts.sharedMode)
            status.text += " " + vesk::tr ("The system converts it: the hardware may run at another rate.");
    }

    if (! facts.failure.empty())
    {
        // The earlier text stays on a second line, so a failed attempt still shows what the open
        // device gives.
        status.text = fill (vesk::tr ("{device} could not be opened: {error}"),
                            { { "device", juce::String::fromUTF8 (facts.failedDevice.c_str()) },
                              { "error", juce::String::fromUTF8 (facts.failure.c_str()) } })
                      + "\n" + status.text;
        status.warning = true;
    }
    return status;
}
}
