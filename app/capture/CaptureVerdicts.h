#pragma once

#include "app/capture/CaptureAdvice.h"
#include "app/shell/MicSlot.h"
#include "audio/RecordingGate.h"
#include "export/MicPlacement.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// What the Capture page says about one finished capture: each microphone's level line and the
// clipped-input warnings, and where a radius scan goes next. No window; message thread.
namespace vesk::capture
{
// The place (0 to 5) a capture's placement stood at; -1 for none.
int placeOf (const MicPlacement& placement);

// One card's level line: "OVERLOAD - clipped" in red for a clipped input or a peak at full
// scale, "peak {db} dBFS" with " hot" in amber above -1 dBFS, else in the dim colour.
struct LevelNote
{
    std::string text;
    StatusLine::Tone tone = StatusLine::dim;
    bool overload = false;
};
LevelNote levelNote (const qz::GateReport& report);

// The level lines of a capture's first eight channels on their places' cards (a place without a
// channel keeps an empty line), and the warning of every clipped input joined by blanks.
struct CaptureLevels
{
    std::array<LevelNote, 6> cards;
    std::string warnings;
};
CaptureLevels captureLevels (const std::vector<qz::GateReport>& reports, const std::vector<MicPlacement>& placements);

// A radius in hundredths of a millimetre, halves away from zero; -1 outside 0 to 10000 mm.
double scanRadius (double mm);

// Where the scanning places that took part in the capture move next: each place with its new
// radius, and one "Next: ..." line per move, each after a line break.
struct NextPositions
{
    std::vector<std::pair<int, double>> moves;
    std::string hint;
};
NextPositions nextPositions (const std::array<MicSlot, 6>& places, const std::vector<MicPlacement>& placements,
                             double speakerInches);
}
