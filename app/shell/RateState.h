#pragma once

#include "audio/DeviceRule.h"

#include <string>

namespace vesk
{
// How the open device's rate stands against the best it offers (96 kHz when offered, else its
// highest rate). Message thread.
enum class RateState
{
    noAdvice = 0,
    notRemembered = 1, // a device runs that is not the remembered one, or none is remembered
    sharedMode = 2,    // a shared-mode device type runs below 96 kHz
    no96k = 3,         // the device offers no 96 kHz
    refused = 4,       // the device refused the rate that was asked
    setElsewhere = 5,  // the rate was changed outside the application since it was asked
};

RateState rateState (const DeviceRule& rule);

// True for the device types through which the system mixes and converts every stream.
bool isSharedModeType (const DeviceRule& rule);

// What the device rule noted when it last asked the open device for a rate; both flags clear and
// rate 0 without a note. Message thread.
struct OpenDeviceRateNote
{
    bool refused = false;
    bool accepted = false;
    double askedRateHz = 0;
};

OpenDeviceRateNote openDeviceRateNote (const DeviceRule& rule);

// The open device's current rate, 0 when none is open. Message thread.
double openDeviceRate (const DeviceRule& rule);

struct RateAdvice
{
    std::string text; // empty when there is nothing to say
    bool warning = false;
};
}
