#pragma once

#include "app/shell/MicSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// The Capture button's rules before the engine is asked: when a capture is refused, and which
// places it records. No window, no device. Message thread.
namespace vesk::captureroad
{
// What the Capture button's road reads of the window's state.
struct Facts
{
    bool packSession = false;   // the session in view came from a pack
    bool busy = false;          // a capture runs or its hand-back is pending
    bool hasLibrary = false;
    bool deviceRunning = false; // an audio device is open and playing
    bool unsaved = false;       // the last capture is kept or offered, not saved
};

struct Refusal
{
    juce::String text;
    bool warning = false;
};

// The first reason that holds, in the order of Facts; none when the capture may start.
std::optional<Refusal> refusal (const Facts& facts);

// The places a capture records, in place order: those switched on with an input no earlier armed
// place has, at most `maxRecordings`. The rear place takes part only while the cabinet's back is
// open, which the cabinet form will say; until it exists the back counts as closed. With none
// armed, the first place switched on (else the first place) records the first input.
std::vector<int> armedPlaces (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, std::size_t maxRecordings);

// The device input each armed place records, counted from 0: a place without one records input 0.
std::vector<int> recordedInputs (const std::vector<int>& armed, const std::array<int, 6>& inputs);
}
