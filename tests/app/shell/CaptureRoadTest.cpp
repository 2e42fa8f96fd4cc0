#include "app/shell/CaptureRoad.h"

#include <gtest/gtest.h>

using namespace vesk::captureroad;

TEST (CaptureRoad, RefusesForTheFirstReasonThatHolds)
{
    struct Case
    {
        Facts facts;
        const char* text; // null: the capture may start
        bool warning;
    };
    const Facts ready { false, false, true, true, false };
    const Case cases[] = {
        { ready, nullptr, false },
        { { true, true, false, false, true }, "This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own.", false },
        { { false, true, false, false, true }, "A capture is still running.", false },
        { { false, false, false, false, true }, "No session is open: create or open one in the header first.", true },
        { { false, false, true, false, true }, "No audio device is running.", true },
        { { false, false, true, true, true }, "The last capture is not saved yet: Retry saving it, or Discard it.", false },
    };
    for (const auto& c : cases)
    {
        const auto refused = refusal (c.facts);
        if (c.text == nullptr)
        {
            EXPECT_FALSE (refused.has_value()) << refused->text;
            continue;
        }
        ASSERT_TRUE (refused.has_value()) << c.text;
        EXPECT_EQ (refused->text, c.text);
        EXPECT_EQ (refused->warning, c.warning) << c.text;
    }
}

TEST (CaptureRoad, ArmsThePlacesThatAreOnWithAnInputOfTheirOwn)
{
    const auto on = [] (std::initializer_list<int> which)
    {
        auto places = vesk::defaultMicSlots();
        for (auto& place : places)
            place.on = false;
        for (const int p : which)
            places[static_cast<std::size_t> (p)].on = true;
        return places;
    };
    struct Case
    {
        const char* what;
        std::array<vesk::MicSlot, 6> places;
        std::array<int, 6> inputs;
        std::size_t maxRecordings;
        std::vector<int> armed, recorded;
    };
    const Case cases[] = {
        { "two places, two inputs", on ({ 0, 2 }), { 3, -1, 1, -1, -1, -1 }, 8, { 0, 2 }, { 3, 1 } },
        { "a later place sharing an input stays out", on ({ 0, 1, 4 }), { 1, 1, 2, -1, 0, -1 }, 8, { 0, 4 }, { 1, 0 } },
        { "a place without an input stays out", on ({ 0, 1 }), { -1, 2, -1, -1, -1, -1 }, 8, { 1 }, { 2 } },
        { "the rear place waits for an open back", on ({ 5 }), { -1, -1, -1, -1, -1, 0 }, 8, { 0 }, { 0 } },
        { "none armed: the first place on records the first input", on ({ 3 }), { -1, -1, -1, -1, -1, -1 }, 8, { 3 }, { 0 } },
        { "no more than the engine records", on ({ 0, 1, 2 }), { 0, 1, 2, -1, -1, -1 }, 2, { 0, 1 }, { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto armed = armedPlaces (c.places, c.inputs, c.maxRecordings);
        EXPECT_EQ (armed, c.armed) << c.what;
        EXPECT_EQ (recordedInputs (armed, c.inputs), c.recorded) << c.what;
    }
}
