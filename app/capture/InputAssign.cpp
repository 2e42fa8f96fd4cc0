/*
 * Decides who holds an input, what must be asked before it moves, and how the arrays change when
 * it does. inputSwapFor finds the conflict, inputQuestion words it, assignInput carries out the
 * move, and inputMoveReport compares the arrays from before and after. The functions keep no
 * state; the caller owns the arrays.
 */
#include "app/capture/InputAssign.h"

#include "app/capture/CaptureTexts.h"

namespace vesk
{
namespace
{
constexpr int kPlaces = 6;
constexpr int kRearPlace = 5;
}

int inputHolder (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& inputs, int place, int input)
{
    for (int q = 0; q < kPlaces; ++q)
    {
        const auto i = static_cast<std::size_t> (q);
        // A switched-off place, or the rear behind a closed back, may still have the input stored
        // but does not count as its holder.
        if (q != place && places[i].on && (q != kRearPlace || backOpen) && inputs[i] == input)
            return q;
    }
    return -1;
}

InputSwap inputSwapFor (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& inputs, int deviceInputs,
                        int place, int wanted)
{
    if (wanted < 0 || place < 0 || place >= kPlaces)
        return {};
    const int current = inputs[static_cast<std::size_t> (place)];
    const int holder = inputHolder (places, backOpen, inputs, place, wanted);
    if (wanted == current || holder < 0)
        return {};
    // The holder can only be offered an input the open device has. With 2 device inputs, a place
    // on input 0 or 1 can swap; one on input 2 or on none cannot.
    const bool onDevice = current >= 0 && current < deviceInputs;
    return { place, wanted, onDevice ? InputSwap::holderSwaps : InputSwap::holderLosesIt, holder, current };
}

InputQuestion inputQuestion (const InputSwap& swap, const std::array<std::string, 6>& names, std::string_view titleTemplate,
                             std::string_view loseTemplate, std::string_view swapTemplate)
{
    if (swap.kind == 0 || swap.place < 0 || swap.place >= kPlaces || swap.holder < 0 || swap.holder >= kPlaces)
        return {};
    // Inputs count from 0 inside and from 1 in the sentences, hence the + 1.
    const std::vector<std::pair<std::string, std::string>> values {
        { "input", std::to_string (swap.wanted + 1) },
        { "holder", names[static_cast<std::size_t> (swap.holder)] },
        { "place", names[static_cast<std::size_t> (swap.place)] },
        { "other", std::to_string (swap.placeInput + 1) },
    };
    return { fillText (titleTemplate, values), fillText (swap.kind == InputSwap::holderSwaps ? swapTemplate : loseTemplate, values) };
}

void assignInput (std::array<int, 6>& inputs, std::array<bool, 6>& noInputChosen, int place, int input, int deviceInputs)
{
    if (place < 0 || place >= kPlaces)
        return;
    // Kept so the loop below can tell a place that lost its input in this move from one that never
    // had any.
    const auto before = inputs;
    const auto self = static_cast<std::size_t> (place);
    if (input >= 0)
    {
        // An input the open device lacks is never handed on.
        const int former = inputs[self] < deviceInputs ? inputs[self] : -1;
        // Switched-off places are included, so no other place keeps the input. From {0, 1, 2},
        // giving input 1 to place 0 leaves {1, 0, 2}.
        for (std::size_t q = 0; q < inputs.size(); ++q)
            if (q != self && inputs[q] == input)
                inputs[q] = former;
    }
    // Any negative input is stored as -1, the one value for none.
    inputs[self] = std::max (input, -1);
    for (std::size_t q = 0; q < inputs.size(); ++q)
    {
        // A place that had no input before and is not the target keeps its flag, so "never given
        // one" stays distinct from "no input".
        if (inputs[q] >= 0)
            noInputChosen[q] = false;
        else if (before[q] >= 0 || q == self)
            noInputChosen[q] = true;
    }
}

std::string inputMoveReport (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& before,
                             const std::array<int, 6>& after, int place, const std::array<std::string, 6>& names,
                             std::string_view movedTemplate, std::string_view swappedTemplate)
{
    if (place < 0 || place >= kPlaces)
        return {};
    for (int q = 0; q < kPlaces; ++q)
    {
        const auto i = static_cast<std::size_t> (q);
        if (q == place || ! places[i].on || (q == kRearPlace && ! backOpen) || before[i] < 0 || after[i] == before[i])
            continue;
        const std::vector<std::pair<std::string, std::string>> values {
            { "input", std::to_string (before[i] + 1) },
            { "from", names[i] },
            { "to", names[static_cast<std::size_t> (place)] },
            { "other", std::to_string (after[i] + 1) },
        };
        // A place left at -1 lost its input outright; any other change means it received a
        // different one, named by {other}.
        return fillText (after[i] == -1 ? movedTemplate : swappedTemplate, values);
    }
    return {};
}

std::array<std::string, 6> placeNames()
{
    std::array<std::string, 6> names;
    for (int p = 0; p < kPlaces; ++p)
        names[static_cast<std::size_t> (p)] = placeName (p);
    return names;
}

std::optional<int> inputSetting (int input, bool noInputChosen)
{
    if (input >= 0)
        return input + 1;
    if (noInputChosen)
        return 0;
    return std::nullopt;
}
}
