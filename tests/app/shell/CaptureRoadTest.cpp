/*
 * Checks the rules that stand between the Capture button and a running sweep, as free functions
 * fed with plain values, so neither an engine nor a device is needed. They decide whether a
 * capture is refused and in which words, which places are armed and from which inputs they record,
 * which problems are listed, and whether the sweep has to be built again. Nearly all tests are
 * tables whose rows differ in the one fact that matters.
 */
#include "app/shell/CaptureRoad.h"

#include <gtest/gtest.h>

using namespace vesk::captureroad;

// The reasons are tried in a fixed order: a session from a pack, a running capture, no session, no
// device, an unsaved capture, an export. The first rows leave later reasons true as well: the pack
// row also has a capture running, no session, no device and an unsaved take, yet gives only the
// pack's text.
TEST (CaptureRoad, RefusesForTheFirstReasonThatHolds)
{
    struct Case
    {
        Facts facts;
        const char* text; // null: the capture may start
        bool warning;
    };
    // The flags are, in order: from a pack, running, session open, device running, capture
    // unsaved. The sixth, for an export, is left to its default, and ready must not be refused.
    const Facts ready { false, false, true, true, false };
    // A library open with no current session is refused as no session at all.
    const Case cases[] = {
        { ready, nullptr, false },
        { { true, true, false, false, true }, "This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own.", false },
        { { false, true, false, false, true }, "A capture is still running.", false },
        { { false, false, false, false, true }, "No session is open: create or open one in the header first.", true },
        { { false, false, true, false, true }, "No audio device is running.", true },
        { { false, false, true, true, true, true }, "The last capture is not saved yet: Retry saving it, or Discard it.", false },
        { { false, false, true, true, false, true }, "The library is being exported: wait for it to finish, or cancel it.", false },
        { { false, false, false, true, false, true }, "No session is open: create or open one in the header first.", true },
    };
    for (const auto& c : cases)
    {
        const auto refused = refusal (c.facts);
        if (c.text == nullptr)
        {
            // gtest evaluates the message only when the check fails, which is just when refused
            // holds a text to read.
            EXPECT_FALSE (refused.has_value()) << refused->text;
            continue;
        }
        ASSERT_TRUE (refused.has_value()) << c.text;
        EXPECT_EQ (refused->text, c.text);
        EXPECT_EQ (refused->warning, c.warning) << c.text;
    }
}

// The argument tells whether a capture is running. That case is plain news; a sweep that was not
// ready is a warning and asks for another press.
TEST (CaptureRoad, AnEngineThatDoesNotArmTheCaptureSaysWhy)
{
    const auto running = startRefusal (true);
    EXPECT_EQ (running.text, "A capture is still running.");
    EXPECT_FALSE (running.warning);
    const auto notReady = startRefusal (false);
    EXPECT_EQ (notReady.text, "The capture did not start: the sweep was not ready. Press Capture again.");
    EXPECT_TRUE (notReady.warning);
}

namespace
{
// Turns on just the given places, by index from 0 to 5, and gives all six the same model, so a row
// about inputs is not disturbed by a missing model. The indexes are not checked.
std::array<vesk::MicSlot, 6> on (std::initializer_list<int> which, const char* model = "SM57")
{
    auto places = vesk::defaultMicSlots();
    for (auto& place : places)
    {
        place.on = false;
        place.model = model;
    }
    for (const int p : which)
        places[static_cast<std::size_t> (p)].on = true;
    return places;
}
}

// Places are taken in order. One is armed if it is on, has an input, and no earlier armed place
// has that input; the rear also needs an open back. With inputs 1, 1 and 0 at places 0, 1 and 4,
// place 1 stays out and 0 and 4 record inputs 1 and 0. If none is armed, the first place that is
// on and usable stands in, or else place 0, and records input 0.
TEST (CaptureRoad, ArmsThePlacesThatAreOnWithAnInputOfTheirOwn)
{
    struct Case
    {
        const char* what;
        std::array<vesk::MicSlot, 6> places;
        std::array<int, 6> inputs;
        bool backOpen;
        std::size_t maxRecordings;
        std::vector<int> armed, recorded;
    };
    const Case cases[] = {
        { "two places, two inputs", on ({ 0, 2 }), { 3, -1, 1, -1, -1, -1 }, false, 8, { 0, 2 }, { 3, 1 } },
        { "a later place sharing an input stays out", on ({ 0, 1, 4 }), { 1, 1, 2, -1, 0, -1 }, false, 8, { 0, 4 }, { 1, 0 } },
        { "a place without an input stays out", on ({ 0, 1 }), { -1, 2, -1, -1, -1, -1 }, false, 8, { 1 }, { 2 } },
        { "the rear place waits for an open back", on ({ 5 }), { -1, -1, -1, -1, -1, 0 }, false, 8, { 0 }, { 0 } },
        { "with an open back the rear comes after the room", on ({ 4, 5 }), { -1, -1, -1, -1, 1, 0 }, true, 8, { 4, 5 }, { 1, 0 } },
        { "a closed back's rear is not the first place on", on ({ 3, 5 }), { -1, -1, -1, -1, -1, -1 }, false, 8, { 3 }, { 0 } },
        { "nothing on: place A records the first input", on ({}), { -1, -1, -1, -1, -1, -1 }, false, 8, { 0 }, { 0 } },
        { "none armed: the first place on records the first input", on ({ 3 }), { -1, -1, -1, -1, -1, -1 }, false, 8, { 3 }, { 0 } },
        { "no more than the engine records", on ({ 0, 1, 2 }), { 0, 1, 2, -1, -1, -1 }, false, 2, { 0, 1 }, { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto armed = armedPlaces (c.places, c.inputs, c.backOpen, c.maxRecordings);
        EXPECT_EQ (armed, c.armed) << c.what;
        // Takes the armed places as they came out above: the k-th input belongs to the k-th armed
        // place.
        EXPECT_EQ (recordedInputs (armed, c.inputs), c.recorded) << c.what;
    }
}

// Input indexes count from 0 and the texts from 1, so a shared index 1 reads "input 2". An index
// at or past the device's count is no input: 2 on a device with two, or any index with no device.
// Such places get the line about a missing input and no line about sharing, even if their indexes
// are equal.
TEST (CaptureRoad, ListsThePlaceProblemsInTheirOrder)
{
    struct Case
    {
        const char* what;
        std::array<vesk::MicSlot, 6> places;
        std::array<int, 6> inputs;
        int deviceInputs;
        bool backOpen;
        std::vector<std::string> problems;
    };
    auto blankA = on ({ 0 });
    blankA[0].model = "  ";
    auto tabbed = on ({ 0, 1 });
    tabbed[1].model = "\t\r\n";
    const Case cases[] = {
        { "ready", on ({ 0, 4 }), { 0, -1, -1, -1, 1, -1 }, 2, false, {} },
        { "an input the device lacks counts as none", on ({ 0 }), { 2, -1, -1, -1, -1, -1 }, 2, false, { "Mic A: no input chosen" } },
        { "A and the room share input 2", on ({ 0, 4 }), { 1, -1, -1, -1, 1, -1 }, 4, false,
          { "Mic A and Room mic share input 2: give each its own" } },
        { "the model line comes first", blankA, { -1, -1, -1, -1, -1, -1 }, 2, false,
          { "Mic A: no model chosen", "Mic A: no input chosen" } },
        { "a model of blanks, tabs and line ends is none", tabbed, { 0, 1, -1, -1, -1, -1 }, 2, false, { "Mic B: no model chosen" } },
        { "three on one input give three pairs", on ({ 0, 1, 2 }), { 0, 0, 0, -1, -1, -1 }, 2, false,
          { "Mic A and Mic B share input 1: give each its own", "Mic A and Mic C share input 1: give each its own",
            "Mic B and Mic C share input 1: give each its own" } },
        { "a closed back's rear has no problems", on ({ 0, 5 }, ""), { 0, -1, -1, -1, -1, -1 }, 2, false, { "Mic A: no model chosen" } },
        { "an open back's rear is checked", on ({ 0, 5 }), { 0, -1, -1, -1, -1, 0 }, 2, true,
          { "Mic A and Rear mic share input 1: give each its own" } },
        { "a place that is off is not checked", on ({ 1 }), { 0, 0, -1, -1, -1, -1 }, 2, false, {} },
        { "no device: every place lacks an input", on ({ 0, 1 }), { 0, 0, -1, -1, -1, -1 }, 0, false,
          { "Mic A: no input chosen", "Mic B: no input chosen" } },
    };
    for (const auto& c : cases)
    {
        const auto problems = captureProblems (c.places, c.inputs, c.deviceInputs, c.backOpen);
        std::vector<std::string> got;
        for (const auto& p : problems)
            got.push_back (p.toStdString());
        EXPECT_EQ (got, c.problems) << c.what;
    }
}

// Each line adds 22 to a base of 96, held between 150 and 480: 3 lines give 66 + 96 = 162, 2 would
// give 140 and are raised to 150, and 18 would give 492 and are cut to 480.
TEST (CaptureRoad, TheProblemsPanelGrowsWithItsLinesUpToItsWidth)
{
    const std::pair<int, int> cases[] = { { 1, 150 }, { 2, 150 }, { 3, 162 }, { 10, 316 }, { 17, 470 }, { 18, 480 }, { 40, 480 } };
    for (const auto& [count, height] : cases)
        EXPECT_EQ (problemsHeight (count), height) << count;
    EXPECT_EQ (kProblemsWidth, 480);
}

// A chosen length counts only if it is one of those offered; otherwise the engine's own is kept. A
// sweep is stale if there is none, or if rate or length differ. Rates are compared with a
// tolerance: a double near 48000 can hold the 1e-7 apart, yet it must not cause a rebuild.
TEST (CaptureRoad, TheSweepIsBuiltAgainOnlyForANewRateOrLength)
{
    EXPECT_EQ (sweepSecondsFor (10, 5.0), 10.0);
    EXPECT_EQ (sweepSecondsFor (20, 5.0), 20.0);
    EXPECT_EQ (sweepSecondsFor (0, 15.0), 15.0) << "no choice keeps the engine's length";
    EXPECT_EQ (sweepSecondsFor (7, 10.0), 10.0) << "a length not offered keeps the engine's";

    EXPECT_TRUE (sweepIsStale (false, 48000, 5, 48000, 5)) << "no sweep yet";
    EXPECT_FALSE (sweepIsStale (true, 48000, 5, 48000, 5));
    EXPECT_TRUE (sweepIsStale (true, 48000, 5, 48000, 10));
    EXPECT_TRUE (sweepIsStale (true, 48000, 10, 96000, 10));
    EXPECT_FALSE (sweepIsStale (true, 48000, 10, 48000 + 1e-7, 10));
}
