/*
 * Checks the status line for the audio device: plain facts go in, a text and a warning flag come
 * out, with no device opened. Each row compares the whole text, so the order of the parts and the
 * break between them count too.
 */
#include "app/shell/DeviceStatus.h"

#include <gtest/gtest.h>

using vesk::DeviceFacts;
using vesk::RateState;

TEST (DeviceStatus, WordsTheOpenDeviceAndLetsAFailedAttemptLead)
{
    const std::string no96k = "This device offers no 96 kHz: the app gets the audio at 48 kHz.";
    // Starts with a blank because it is appended to the advice when the system converts the audio.
    const std::string shared = " The system converts it: the hardware may run at another rate.";
    struct Case
    {
        const char* what;
        DeviceFacts facts;
        std::string text;
        bool warning;
    };
    // Without advice the advice's own warning flag is ignored: the third row sets it and still
    // expects none. A failed attempt puts its line first and always warns, even before advice that
    // does not.
    const Case cases[] = {
        { "no device", { false, 0.0, RateState::noAdvice, {}, false, "", "" }, "No audio device is open: choose one above.", true },
        { "not remembered", { true, 44100.0, RateState::notRemembered, {}, false, "", "" },
          "The system's default device, at its own 44.1 kHz: pick your interface above, or use this one, to capture at 96 kHz.", true },
        { "nothing to advise", { true, 96000.0, RateState::noAdvice, { "", true }, false, "", "" }, "The app gets the audio at 96 kHz.", false },
        { "advice", { true, 48000.0, RateState::no96k, { no96k, false }, false, "", "" }, no96k, false },
        { "advice that warns, converted by the system", { true, 48000.0, RateState::sharedMode, { "Shared.", true }, true, "", "" },
          "Shared." + shared, true },
        { "a failed attempt leads", { true, 48000.0, RateState::no96k, { no96k, false }, false, "Device is busy", "Scarlett" },
          "Scarlett could not be opened: Device is busy\n" + no96k, true },
        { "a failed attempt without a device", { false, 0.0, RateState::noAdvice, {}, false, "No such device", "hw:2" },
          "hw:2 could not be opened: No such device\nNo audio device is open: choose one above.", true },
    };
    for (const auto& c : cases)
    {
        const auto status = vesk::deviceStatus (c.facts);
        EXPECT_EQ (status.text.toStdString(), c.text) << c.what;
        EXPECT_EQ (status.warning, c.warning) << c.what;
    }
}
