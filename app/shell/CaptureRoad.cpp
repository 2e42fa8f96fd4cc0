/*
 * Settles, from values handed in by the caller, whether a capture may start, which places it
 * records and from which inputs, and how long its sweep is. Nothing is kept between calls. The
 * list from armedPlaces is what recordedInputs takes, so places and inputs run in parallel. Both
 * armedPlaces and captureProblems ask the same helper which places take part, so they agree on
 * that.
 */
#include "app/shell/CaptureRoad.h"

#include "app/capture/CaptureTexts.h"
#include "app/shell/LibraryWords.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"

#include <algorithm>
#include <cmath>

namespace vesk::captureroad
{
namespace
{
// Indexes the six-entry arrays, so this is the last place.
constexpr std::size_t kRearPlace = 5;
constexpr double kSameSeconds = 0.000001;

bool counts (const std::array<MicSlot, 6>& places, std::size_t place, bool backOpen)
{
    return places[place].on && (place != kRearPlace || backOpen);
}

juce::String nameOf (std::size_t place)
{
    return korvell::appkit::fromUtf8 (vesk::placeName (static_cast<int> (place)));
}
}

// The checks run from top to bottom and the first match returns, so their order decides which text
// wins when several hold. The warning flag is true only for a missing session or device.
std::optional<Refusal> refusal (const Facts& facts)
{
    if (facts.packSession)
        return Refusal { vesk::tr ("This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own."),
                         false };
    if (facts.busy)
        return Refusal { vesk::tr ("A capture is still running."), false };
    if (! facts.hasSession)
        return Refusal { vesk::tr ("No session is open: create or open one in the header first."), true };
    if (! facts.deviceRunning)
        return Refusal { vesk::tr ("No audio device is running."), true };
    if (facts.unsaved)
        return Refusal { vesk::tr ("The last capture is not saved yet: Retry saving it, or Discard it."), false };
    if (facts.exporting)
        return Refusal { vesk::tr (librarywords::kExportRuns), false };
    return std::nullopt;
}

Refusal startRefusal (bool sweepRunning)
{
    // The braces fill Facts in its declared order: not a pack, busy, session open, device running,
    // nothing unsaved. The busy check therefore always matches and the dereference has a value;
    // reordering the fields would break this.
    if (sweepRunning)
        return *refusal ({ false, true, true, true, false });
    return { vesk::tr ("The capture did not start: the sweep was not ready. Press Capture again."), true };
}

// The lowest place wins a shared input: with places 0, 1 and 2 on and inputs 0, 0 and 1, places 0
// and 2 are armed. The result is never empty.
std::vector<int> armedPlaces (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, bool backOpen,
                              std::size_t maxRecordings)
{
    std::vector<int> armed, armedInputs;
    for (std::size_t place = 0; place < places.size() && armedInputs.size() < maxRecordings; ++place)
    {
        const int input = inputs[place];
        if (counts (places, place, backOpen) && input >= 0 && std::find (armedInputs.begin(), armedInputs.end(), input) == armedInputs.end())
        {
            armedInputs.push_back (input);
            armed.push_back (static_cast<int> (place));
        }
    }
    if (armed.empty())
    {
        int first = 0;
        for (std::size_t place = 0; place < places.size(); ++place)
            if (counts (places, place, backOpen))
            {
                first = static_cast<int> (place);
                break;
            }
        armed.push_back (first);
    }
    return armed;
}

// Keeps the length and order of armed, whose entries must be valid indexes from 0 to 5. An input
// of -1, possible for the fallback place, becomes 0.
std::vector<int> recordedInputs (const std::vector<int>& armed, const std::array<int, 6>& inputs)
{
    std::vector<int> recorded;
    for (const int place : armed)
        recorded.push_back (std::max (0, inputs[static_cast<std::size_t> (place)]));
    return recorded;
}

juce::StringArray captureProblems (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, int deviceInputs,
                                   bool backOpen)
{
    std::array<int, 6> effective {};
    // With two device inputs, 0 and 1 stay as they are, while 2 or -1 becomes -1.
    for (std::size_t p = 0; p < places.size(); ++p)
        effective[p] = inputs[p] >= 0 && inputs[p] < deviceInputs ? inputs[p] : -1;

    using korvell::appkit::i18n::fill;
    juce::StringArray problems;
    for (std::size_t p = 0; p < places.size(); ++p)
    {
        if (! counts (places, p, backOpen))
            continue;
        if (isBlank (places[p].model))
            problems.add (fill (vesk::tr ("{place}: no model chosen"), { { "place", nameOf (p) } }));
        if (effective[p] < 0)
            problems.add (fill (vesk::tr ("{place}: no input chosen"), { { "place", nameOf (p) } }));
    }
    for (std::size_t p = 0; p < places.size(); ++p)
        for (std::size_t q = p + 1; q < places.size(); ++q)
            if (counts (places, p, backOpen) && counts (places, q, backOpen) && effective[p] >= 0 && effective[p] == effective[q])
                problems.add (fill (vesk::tr ("{place} and {other} share input {n}: give each its own"),
                                    { { "place", nameOf (p) }, { "other", nameOf (q) }, { "n", juce::String (effective[p] + 1) } }));
    return problems;
}

int problemsHeight (int count)
{
    // Title, gaps and buttons take 96; each line 22, the list at most 384 high.
    constexpr int kFewHeight = 150, kFrame = 96, kLine = 22, kLongestList = 384;
    // Two problems give 150, three give 96 + 66 = 162, and from eighteen on the list stops at 384,
    // giving 480.
    return count < 3 ? kFewHeight : kFrame + std::min (kLine * count, kLongestList);
}

double sweepSecondsFor (int chosenId, double currentSeconds)
{
    for (const double offered : { 5.0, 10.0, 15.0, 20.0 })
        if (std::abs (chosenId - offered) < kSameSeconds)
            return offered;
    return currentSeconds;
}

bool sweepIsStale (bool hasSweep, double sweepRate, double sweepSeconds, double deviceRate, double wantedSeconds)
{
    // Each comparison is written as "not close" so that a NaN rate or length also counts as stale.
    return ! hasSweep || ! (std::abs (sweepRate - deviceRate) < kSameSeconds) || ! (std::abs (sweepSeconds - wantedSeconds) < kSameSeconds);
}
}
