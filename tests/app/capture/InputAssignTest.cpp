/*
 * Checks what happens when a microphone place asks for an input that another place holds. One
 * function works out the effect on the holder, a second words the question for the user, and a
 * third carries out the move, after which a report is made from the inputs before and after.
 * Places and inputs are indexes from 0, with -1 for no input, while the texts count inputs from 1.
 */
#include "app/capture/InputAssign.h"

#include <gtest/gtest.h>

namespace
{
// The tests bring their own templates, so the expected sentences depend on the filling of the
// braces and on placeNames, not on the program's wording.
constexpr const char* kTitle = "In {input} is on {holder}. Give it to {place}?";
constexpr const char* kLose = "{holder} will have no input.";
constexpr const char* kSwap = "{holder} gets In {other}.";
constexpr const char* kMoved = "In {input} moved from {from} to {to}";
constexpr const char* kSwapped = "In {input} moved from {from} to {to}; {from} now has In {other}";

// Switches on the listed places and leaves the rest at their defaults. The index is not checked,
// so the numbers must be 0 to 5; here 0 is Mic A, 4 the room and 5 the rear.
std::array<vesk::MicSlot, 6> on (std::initializer_list<int> which)
{
    std::array<vesk::MicSlot, 6> places {};
    for (const int p : which)
        places[static_cast<std::size_t> (p)].on = true;
    return places;
}
}

TEST (InputAssign, TheQuestionNamesTheHolderAndWhatItKeeps)
{
    struct Case
    {
        const char* what;
        std::array<vesk::MicSlot, 6> places;
        std::array<int, 6> inputs;
        int deviceInputs;
        bool backOpen;
        int place, wanted;
        const char* title; // null: no question
        const char* message;
    };
    // In the first case Mic B (place 1) has input 1 and wants input 0, which Mic A holds, so A is
    // offered B's old input, shown as In 2. An input can be handed on only if the device has it:
    // with 2 device inputs, index 5 cannot, and A ends up without one. In the case named "its own
    // input" both places hold input 0, yet asking for what the place already has raises no
    // question.
    const Case cases[] = {
        { "B on In 2 asks for A's In 1", on ({ 0, 1 }), { 0, 1, -1, -1, -1, -1 }, 4, false, 1, 0, "In 1 is on Mic A. Give it to Mic B?",
          "Mic A gets In 2." },
        { "B without an input", on ({ 0, 1 }), { 0, -1, -1, -1, -1, -1 }, 4, false, 1, 0, "In 1 is on Mic A. Give it to Mic B?",
          "Mic A will have no input." },
        { "no device: the holder is left without", on ({ 0, 1 }), { 0, 1, -1, -1, -1, -1 }, 0, false, 1, 0,
          "In 1 is on Mic A. Give it to Mic B?", "Mic A will have no input." },
        { "B's own input is not on the device", on ({ 0, 1 }), { 0, 5, -1, -1, -1, -1 }, 2, false, 1, 0,
          "In 1 is on Mic A. Give it to Mic B?", "Mic A will have no input." },
        { "the room holds it", on ({ 0, 4 }), { 1, -1, -1, -1, 2, -1 }, 4, false, 0, 2, "In 3 is on Room mic. Give it to Mic A?",
          "Room mic gets In 2." },
        { "a switched-off holder needs no question", on ({ 1 }), { 0, 1, -1, -1, -1, -1 }, 4, false, 1, 0, nullptr, nullptr },
        { "a closed back's rear needs no question", on ({ 0, 5 }), { -1, -1, -1, -1, -1, 0 }, 4, false, 0, 0, nullptr, nullptr },
        { "an open back's rear asks", on ({ 0, 5 }), { -1, -1, -1, -1, -1, 0 }, 4, true, 0, 0, "In 1 is on Rear mic. Give it to Mic A?",
          "Rear mic will have no input." },
        { "its own input", on ({ 0, 1 }), { 0, 0, -1, -1, -1, -1 }, 4, false, 0, 0, nullptr, nullptr },
        { "no input", on ({ 0, 1 }), { 0, 1, -1, -1, -1, -1 }, 4, false, 0, -1, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto swap = vesk::inputSwapFor (c.places, c.backOpen, c.inputs, c.deviceInputs, c.place, c.wanted);
        const auto question = vesk::inputQuestion (swap, vesk::placeNames(), kTitle, kLose, kSwap);
        // A null title or message in the table stands for an empty text, as a null pointer could
        // not be compared here.
        EXPECT_EQ (question.title, c.title != nullptr ? c.title : "") << c.what;
        EXPECT_EQ (question.message, c.message != nullptr ? c.message : "") << c.what;
        // Kind 0 means nobody loses anything, so it must go together with an empty question.
        EXPECT_EQ (swap.kind == 0, c.title == nullptr) << c.what;
    }
}

TEST (InputAssign, AMoveSwapsOrEmptiesTheHolderAndReportsIt)
{
    // The setting is the form in which a choice is remembered: the input counted from 1, 0 for no
    // input chosen or left, and no value for a place that was never set. The noInput mark tells
    // the last two apart, since both have input -1.
    struct Case
    {
        const char* what;
        std::array<vesk::MicSlot, 6> places;
        std::array<int, 6> inputs;
        std::array<bool, 6> noInput;
        int deviceInputs, place, input;
        std::array<int, 6> inputsAfter;
        std::array<bool, 6> noInputAfter;
        std::array<std::optional<int>, 6> settings;
        const char* report;
    };
    const std::array<bool, 6> none {};
    constexpr auto no = std::nullopt;
    // In the swap, inputs 0, 1 become 1, 0 and the settings 2, 1. A switched-off holder is swapped
    // in the same way, but the report stays empty. With no device inputs the holder gets -1 and
    // the noInput mark, because nothing can be handed on.
    const Case cases[] = {
        { "a swap", on ({ 0, 1 }), { 0, 1, -1, -1, -1, -1 }, none, 4, 1, 0, { 1, 0, -1, -1, -1, -1 }, none,
          { 2, 1, no, no, no, no }, "In 1 moved from Mic A to Mic B; Mic A now has In 2" },
        { "the holder is left without", on ({ 0, 1 }), { 0, -1, -1, -1, -1, -1 }, none, 4, 1, 0, { -1, 0, -1, -1, -1, -1 },
          { true, false, false, false, false, false }, { 0, 1, no, no, no, no }, "In 1 moved from Mic A to Mic B" },
        { "a switched-off holder is not reported", on ({ 1 }), { 0, 1, -1, -1, -1, -1 }, none, 4, 1, 0, { 1, 0, -1, -1, -1, -1 }, none,
          { 2, 1, no, no, no, no }, "" },
        { "no input is remembered as chosen", on ({ 0 }), { 2, -1, -1, -1, -1, -1 }, none, 4, 0, -1, { -1, -1, -1, -1, -1, -1 },
          { true, false, false, false, false, false }, { 0, no, no, no, no, no }, "" },
        { "no device hands nothing on", on ({ 0, 1 }), { 0, 1, -1, -1, -1, -1 }, none, 0, 1, 0, { -1, 0, -1, -1, -1, -1 },
          { true, false, false, false, false, false }, { 0, 1, no, no, no, no }, "In 1 moved from Mic A to Mic B" },
        { "an input gained clears the no-input mark", on ({ 2 }), { -1, -1, -1, -1, -1, -1 }, { false, false, true, false, false, false },
          4, 2, 3, { -1, -1, 3, -1, -1, -1 }, none, { no, no, 4, no, no, no }, "" },
    };
    for (const auto& c : cases)
    {
        // assignInput changes both arrays in place, so it works on copies; the report below needs
        // the untouched inputs to compare with.
        auto inputs = c.inputs;
        auto noInput = c.noInput;
        vesk::assignInput (inputs, noInput, c.place, c.input, c.deviceInputs);
        EXPECT_EQ (inputs, c.inputsAfter) << c.what;
        EXPECT_EQ (noInput, c.noInputAfter) << c.what;
        for (std::size_t p = 0; p < 6; ++p)
            EXPECT_EQ (vesk::inputSetting (inputs[p], noInput[p]), c.settings[p]) << c.what << " place " << p;
        EXPECT_EQ (vesk::inputMoveReport (c.places, false, c.inputs, inputs, c.place, vesk::placeNames(), kMoved, kSwapped), c.report)
            << c.what;
    }

    auto inputs = std::array<int, 6> { 0, 1, -1, -1, -1, -1 };
    auto noInput = std::array<bool, 6> {};
    vesk::assignInput (inputs, noInput, 6, 0, 4);
    EXPECT_EQ (inputs, (std::array<int, 6> { 0, 1, -1, -1, -1, -1 })) << "a place beyond the six changes nothing";
}

TEST (InputAssign, AStaleQuestionNoLongerMatches)
{
    auto places = on ({ 0, 1 });
    const std::array<int, 6> inputs { 0, 1, -1, -1, -1, -1 };
    // The result can be compared, so a question still open on screen can be checked against the
    // present state before its answer is carried out.
    const auto asked = vesk::inputSwapFor (places, false, inputs, 4, 1, 0);
    ASSERT_EQ (asked.kind, vesk::InputSwap::holderSwaps);
    places[0].on = false;
    EXPECT_NE (vesk::inputSwapFor (places, false, inputs, 4, 1, 0), asked) << "the holder was switched off";
    places[0].on = true;
    EXPECT_EQ (vesk::inputSwapFor (places, false, inputs, 4, 1, 0), asked);
    // Without an input of its own the place has nothing to give back, so the swap turns into a
    // plain loss for the holder and differs from what was asked.
    EXPECT_NE (vesk::inputSwapFor (places, false, { 0, -1, -1, -1, -1, -1 }, 4, 1, 0), asked) << "the place lost its input meanwhile";
}
