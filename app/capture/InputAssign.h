#pragma once

#include "app/shell/MicSlot.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Which input each microphone place records from, and the question and sentence of a move. No
// window; message thread. Inputs count from 0, -1 for none.
namespace vesk
{
// What a pending "give it" question remembers, looked at again when the answer arrives.
struct InputSwap
{
    enum Kind
    {
        holderLosesIt = 1, // the holder will have no input
        holderSwaps = 2,   // the holder gets the place's former input
    };
    int place = -1;
    int wanted = -1;
    int kind = 0;
    int holder = -1;
    int placeInput = -1;

    bool operator== (const InputSwap&) const = default;
};

// The first other switched-on place holding the input, the rear only while the back is open; -1 for none.
int inputHolder (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& inputs, int place, int input);

// The question a choice needs, as things stand now; kind 0 when none is needed.
InputSwap inputSwapFor (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& inputs, int deviceInputs,
                        int place, int wanted);

struct InputQuestion
{
    std::string title, message; // both empty when nothing is asked
};

// The templates take {input}, {holder}, {place} and {other}.
InputQuestion inputQuestion (const InputSwap& swap, const std::array<std::string, 6>& names, std::string_view titleTemplate,
                             std::string_view loseTemplate, std::string_view swapTemplate);

// Gives the input to the place; another place holding it gets the place's former input when the
// device has it, else none. Both ends of the move remember an explicit "no input".
void assignInput (std::array<int, 6>& inputs, std::array<bool, 6>& noInputChosen, int place, int input, int deviceInputs);

// The sentence of a move for the first switched-on place that lost its input; empty when none did.
std::string inputMoveReport (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& before,
                             const std::array<int, 6>& after, int place, const std::array<std::string, 6>& names,
                             std::string_view movedTemplate, std::string_view swappedTemplate);

// The six place names, "Mic A" to "Rear mic".
std::array<std::string, 6> placeNames();

// What the place's "input.<id>" setting holds: input + 1, 0 for an explicit "no input", none
// (key removed) for a place never given one.
std::optional<int> inputSetting (int input, bool noInputChosen);
}
