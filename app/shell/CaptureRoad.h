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
    bool hasSession = false;    // a library is open and a session is current
    bool deviceRunning = false; // an audio device is open and playing
    bool unsaved = false;       // the last capture is kept or offered, not saved
    bool exporting = false;     // a copy of the library is being written: no take could be saved
};

struct Refusal
{
    juce::String text;
    bool warning = false;
};

// The first reason that holds, in the order of Facts; none when the capture may start.
std::optional<Refusal> refusal (const Facts& facts);

// Why the engine did not arm a capture the gate let through: a sweep already running, or no
// sweep made ready for it. Always a refusal, so a press of Capture never passes in silence.
Refusal startRefusal (bool sweepRunning);

// The places a capture records, in place order: those switched on with an input no earlier armed
// place has, at most `maxRecordings`. The rear place takes part only while the cabinet's back is
// open. With none armed, the first place switched on (else the first place) records the first input.
std::vector<int> armedPlaces (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, bool backOpen,
                              std::size_t maxRecordings);

// What the user must fix in the places before a capture, in place order: a missing model before
// a missing input, then every pair sharing an input. An input beyond deviceInputs counts as none.
juce::StringArray captureProblems (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, int deviceInputs,
                                   bool backOpen);

// The problems dialog's panel height for that many problems; its width is kProblemsWidth.
inline constexpr int kProblemsWidth = 480;
int problemsHeight (int count);

// The sweep length a capture plays: the chooser's item id in seconds when it names one of the
// lengths offered, else the length the engine holds.
double sweepSecondsFor (int chosenId, double currentSeconds);

// Whether the engine's sweep must be built again for this rate and length.
bool sweepIsStale (bool hasSweep, double sweepRate, double sweepSeconds, double deviceRate, double wantedSeconds);

// The device input each armed place records, counted from 0: a place without one records input 0.
std::vector<int> recordedInputs (const std::vector<int>& armed, const std::array<int, 6>& inputs);
}
