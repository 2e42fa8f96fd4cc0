/*
 * Turns the results of a finished capture into what the page shows and does next. placeOf ties
 * each placement to one of the six places; captureLevels uses it to put a levelNote on each card
 * and collect the clipping warnings, and nextPositions uses it to find the scanning places that
 * should move on. Nothing is changed here: the moves and texts are returned for the caller to
 * apply.
 */
#include "app/capture/CaptureVerdicts.h"

#include "app/capture/CaptureTexts.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"
#include "report/PlacementScene.h"

#include <algorithm>
#include <cmath>

namespace vesk::capture
{
namespace
{
// Above this a peak is hot: less than 1 dB of headroom.
constexpr double kHotDbfs = -1.0;
// Levels are shown for the first eight channels: the engine records at most eight inputs.
constexpr std::size_t kMostLevelChannels = 8;
// Places 0 to 3, Mic A to Mic D; nextPositions passes over the room and rear mics.
constexpr int kGrillePlaces = 4;
constexpr double kMostScanMm = 10000.0;

std::string trText (const char* english)
{
    return vesk::tr (english).toStdString();
}
}

// A valid index wins; the slot's id is looked up only without one. -1 means neither names a place,
// and both callers below then skip the placement.
int placeOf (const MicPlacement& placement)
{
    if (placement.placeIndex >= 0 && placement.placeIndex < static_cast<int> (kSlotIds.size()))
        return placement.placeIndex;
    const auto found = std::find (kSlotIds.begin(), kSlotIds.end(), placement.slot);
    return found == kSlotIds.end() ? -1 : static_cast<int> (found - kSlotIds.begin());
}

LevelNote levelNote (const qz::GateReport& report)
{
    // Clipping is tested first, since such a peak would pass as merely hot below.
    if (report.clipped || report.peakDbfs >= peaks::fullDbfs())
        return { trText ("OVERLOAD - clipped"), StatusLine::clipRed, true };
    // Exactly -1.0 is not hot yet; -0.5 gives "peak -0.5 dBFS hot" in amber.
    const bool hot = report.peakDbfs > kHotDbfs;
    auto text = fillText (trText ("peak {db} dBFS"), { { "db", juce::String (report.peakDbfs, 1).toStdString() } });
    if (hot)
        text += " " + trText ("hot");
    return { text, hot ? StatusLine::amber : StatusLine::dim, false };
}

CaptureLevels captureLevels (const std::vector<qz::GateReport>& reports, const std::vector<MicPlacement>& placements)
{
    CaptureLevels levels;
    std::vector<std::string> warnings;
    // Report and placement belong together by their position in the two lists, so the shorter list
    // sets the end.
    for (std::size_t i = 0; i < std::min ({ reports.size(), placements.size(), kMostLevelChannels }); ++i)
    {
        const int place = placeOf (placements[i]);
        if (place < 0)
            continue;
        auto note = levelNote (reports[i]);
        if (note.overload)
            warnings.push_back (fillText (trText ("Input {input} ({place}) clipped: this take is spoiled - turn the gain down "
                                                  "and capture again."),
                                          { { "input", std::to_string (placements[i].input) }, { "place", trText (placeName (place).c_str()) } }));
        // If two inputs name the same place, the later note replaces the earlier one on the card,
        // while the warnings of both stay.
        levels.cards[static_cast<std::size_t> (place)] = std::move (note);
    }
    for (std::size_t i = 0; i < warnings.size(); ++i)
        levels.warnings += (i == 0 ? "" : " ") + warnings[i];
    return levels;
}

double scanRadius (double mm)
{
    // The negated range test also catches a value that is not a number; -1 stands for no usable
    // radius.
    if (! (mm >= 0.0 && mm <= kMostScanMm))
        return -1.0;
    // To hundredths of a millimetre, so 25.004 and 25.0 count as the same position.
    return std::round (mm * 100.0) / 100.0;
}

NextPositions nextPositions (const std::array<MicSlot, 6>& places, const std::vector<MicPlacement>& placements,
                             double speakerInches)
{
    NextPositions next;
    for (const auto& placement : placements)
    {
        const int place = placeOf (placement);
        if (place < 0 || place >= kGrillePlaces || placement.radiusMm < 0)
            continue;
        const auto& slot = places[static_cast<std::size_t> (place)];
        // Only a place still where the capture had it moves on: one moved meanwhile stays put.
        if (! slot.scan.on || ! (slot.scan.stepMm >= 1.0)
            || std::abs (scanRadius (slot.radiusMm) - scanRadius (placement.radiusMm)) > 1e-6)
            continue;
        const auto steps = placement::scanSteps ({ slot.scan.on, slot.scan.stepMm, slot.scan.endMm }, slot.radiusMm, speakerInches);
        if (steps.empty())
            continue;
        const double radius = scanRadius (steps.front());
        next.moves.emplace_back (place, radius);
        // Each hint starts with a line break, so it can follow another sentence and still stand on
        // its own line.
        next.hint += "\n" + fillText (trText ("Next: move {place} ({model}) to {radius} mm from the centre."),
                                      { { "place", trText (placeName (place).c_str()) }, { "model", slot.model }, { "radius", mmText (radius) } });
    }
    return next;
}
}
