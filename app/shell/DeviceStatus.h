#pragma once

#include "app/shell/RateState.h"

#include <juce_core/juce_core.h>

#include <string>

namespace vesk
{
// What the device status line says of the open device and the device rule. No window. Message thread.
struct DeviceFacts
{
    bool open = false;          // a device is open and reports a rate
    double rateHz = 0.0;
    RateState state = RateState::noAdvice;
    RateAdvice advice;
    bool sharedMode = false;    // the system converts the stream
    std::string failure;        // the last failed attempt's message, or empty
    std::string failedDevice;   // the device that attempt named
};

struct DeviceStatus
{
    juce::String text;
    bool warning = false;
};

// The Setup panel's and the Capture page's device line: a failed attempt leads, then what the
// open device gives.
DeviceStatus deviceStatus (const DeviceFacts& facts);
}
