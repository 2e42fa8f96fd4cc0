#pragma once

#include "app/shell/MicSlot.h"
#include "app/shell/RateState.h"

#include <array>
#include <string>

// What the Capture page says about readiness: the first place problem, the level and rate
// advice, and which sentence the status line shows. No window; message thread.
namespace vesk::capture
{
// The first thing about the switched-on places that keeps a capture from starting.
struct PlaceProblem
{
    enum Kind : int
    {
        none = 0,
        noModel = 1,
        noInput = 2,
        sharedInput = 3,
        noLevel = 4,
        tooQuiet = 5,
        tooHot = 6,
    };

    int kind = none;
    int place = -1; // 0 to 5 in the order of kSlotIds; -1 for none
    int other = -1; // the second place of a shared input

    bool operator== (const PlaceProblem&) const = default;
};

// Level states the meters give a place.
inline constexpr int kNoLevel = 0, kTooQuiet = 1, kGreen = 2, kTooHot = 3;

// usableInputs: each place's input when the open device offers it, else -1.
PlaceProblem firstPlaceProblem (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& usableInputs,
                                const std::array<int, 6>& levelStates);

std::string levelAdvice (const PlaceProblem& problem, bool noisePlaying);

// The sample-rate advice of a rate state; empty when there is nothing to say.
std::string rateAdvice (RateState state, double currentRateHz, double askedRateHz);

// What the status line is made from, in the order its sentences take precedence.
struct StatusFacts
{
    bool packSession = false;
    bool deviceHasInputs = false;
    bool deviceMatches = false; // a device is remembered and it is the open one
    bool rigComplete = false;
    PlaceProblem problem;
    bool noisePlaying = false;
    std::string rateAdvice;
    std::string message; // the last sentence given to the page
    bool amber = false;
    std::string levelLine; // the last capture's levels, shown in red above the message
};

struct StatusLine
{
    enum Tone
    {
        dim,
        amber,
        clipRed,
    };

    std::string text;
    Tone tone = dim;

    bool operator== (const StatusLine&) const = default;
};

StatusLine statusLine (const StatusFacts& facts);
}
