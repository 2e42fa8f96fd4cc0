/*
 * Turns the state of the six mic places, the device rate and the session into one line of advice.
 * firstPlaceProblem picks the most basic problem, levelAdvice and rateAdvice word their findings,
 * and statusLine chooses which text wins and in what colour. The functions keep no state, so the
 * caller gathers fresh facts and passes the earlier results in through StatusFacts.
 */
#include "app/capture/CaptureAdvice.h"

#include "app/capture/CaptureTexts.h"
#include "model/Tr.h"

namespace vesk::capture
{
namespace
{
constexpr int kRearPlace = 5;

std::string tr (const char* text)
{
    return vesk::tr (text).toStdString();
}
}

// The kind of problem outranks the place number: a missing model on place 4 is reported before a
// missing input on place 0. Within one kind the lowest place wins.
PlaceProblem firstPlaceProblem (const std::array<MicSlot, 6>& places, bool backOpen, const std::array<int, 6>& usableInputs,
                                const std::array<int, 6>& levelStates)
{
    // The rear mic hears the cabinet only through an open back.
    const auto counts = [&] (int i) { return places[static_cast<std::size_t> (i)].on && (i != kRearPlace || backOpen); };
    // Returns the lowest counted place that meets the test, or -1; places that are off, and the
    // rear one behind a closed back, never reach the test.
    const auto first = [&] (auto test) -> int
    {
        for (int i = 0; i < 6; ++i)
            if (counts (i) && test (static_cast<std::size_t> (i)))
                return i;
        return -1;
    };

    if (const int i = first ([&] (std::size_t p) { return isBlank (places[p].model); }); i >= 0)
        return { PlaceProblem::noModel, i, -1 };
    if (const int i = first ([&] (std::size_t p) { return usableInputs[p] < 0; }); i >= 0)
        return { PlaceProblem::noInput, i, -1 };
    // Must follow the missing-input check: by now every counted place has an input of 0 or more,
    // so two places at -1 cannot pass for a shared input.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            if (counts (i) && counts (j) && usableInputs[static_cast<std::size_t> (i)] == usableInputs[static_cast<std::size_t> (j)])
                return { PlaceProblem::sharedInput, i, j };
    if (const int i = first ([&] (std::size_t p) { return levelStates[p] == kNoLevel; }); i >= 0)
        return { PlaceProblem::noLevel, i, -1 };
    // Quiet and hot rank equally: with place 1 too hot and place 3 too quiet, the answer is tooHot
    // for place 1.
    if (const int i = first ([&] (std::size_t p) { return levelStates[p] == kTooQuiet || levelStates[p] == kTooHot; }); i >= 0)
        return { levelStates[static_cast<std::size_t> (i)] == kTooQuiet ? PlaceProblem::tooQuiet : PlaceProblem::tooHot, i, -1 };
    return {};
}

std::string levelAdvice (const PlaceProblem& problem, bool noisePlaying)
{
    // Both names are looked up for every text, so placeName must accept the -1 that other holds
    // when only one place is concerned.
    const auto filled = [&] (const char* text)
    { return fillText (tr (text), { { "place", placeName (problem.place) }, { "other", placeName (problem.other) } }); };

    switch (problem.kind)
    {
        case PlaceProblem::noModel: return filled ("{place}: choose a model to capture.");
        case PlaceProblem::noInput: return filled ("{place}: choose its input on its card.");
        case PlaceProblem::sharedInput: return filled ("{place} and {other} share an input: give each its own on its card.");
        case PlaceProblem::noLevel:
            return noisePlaying ? filled ("{place}: no level yet - check its input and its gain.")
                                : tr ("Play the noise and bring every mic into the green zone.");
        // Without the noise the meters hear nothing: the level is what it was when the noise stopped.
        case PlaceProblem::tooQuiet:
            return noisePlaying ? filled ("{place} is too quiet: raise its gain into the green zone.")
                                : filled ("{place} was too quiet: raise its gain and play the noise again.");
        case PlaceProblem::tooHot:
            return noisePlaying ? filled ("{place} is too hot: lower its gain into the green zone.")
                                : filled ("{place} was too hot: lower its gain and play the noise again.");
        // Reached when no place has a problem.
        default: return noisePlaying ? tr ("Every mic is in the green zone.") : tr ("Ready to capture.");
    }
}

std::string rateAdvice (RateState state, double currentRateHz, double askedRateHz)
{
    const auto filled = [&] (const char* text)
    { return fillText (tr (text), { { "rate", khzText (currentRateHz) }, { "asked", khzText (askedRateHz) } }); };

    switch (state)
    {
        case RateState::sharedMode:
            return filled ("The system's shared mode runs at {rate} kHz: choose Exclusive Mode or ASIO in Setup for 96 kHz.");
        case RateState::no96k: return filled ("This device offers no 96 kHz: the app gets the audio at {rate} kHz.");
        case RateState::refused: return filled ("The device refused {asked} kHz: the app gets the audio at {rate} kHz.");
        case RateState::setElsewhere:
            return filled ("The device was set to {rate} kHz outside the app (another program): Ask again in Setup.");
        // These states give an empty string, which statusLine takes as nothing to say about the
        // rate.
        case RateState::noAdvice:
        case RateState::notRemembered: break;
    }
    return {};
}

// The order of the tests is the priority: a pack session hides everything else, and missing inputs
// hide even a current message.
StatusLine statusLine (const StatusFacts& facts)
{
    if (facts.packSession)
        return { tr ("This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own."),
                 StatusLine::dim };
    if (! facts.deviceHasInputs)
        return { tr ("No audio input: choose a device in Setup (the gear)."), StatusLine::amber };
    // Standing advice shows only while there is no message; a message therefore also covers the
    // device, rig and level hints.
    if (facts.message.empty())
    {
        if (! facts.deviceMatches)
            return { tr ("No device chosen: open Setup to pick your audio interface"), StatusLine::amber };
        if (! facts.rigComplete)
            return { tr ("The rig is not fully described: fill in the cabinet form on the Session page."), StatusLine::amber };
        // Rate advice waits until no place has a problem, and then replaces the all-clear text of
        // levelAdvice.
        if (facts.problem.kind == PlaceProblem::none && ! facts.rateAdvice.empty())
            return { facts.rateAdvice, StatusLine::dim };
        return { levelAdvice (facts.problem, facts.noisePlaying),
                 facts.problem.kind != PlaceProblem::none ? StatusLine::amber : StatusLine::dim };
    }
    if (facts.levelLine.empty())
        return { facts.message, facts.amber ? StatusLine::amber : StatusLine::dim };
    // The level line goes above the message and turns both red, whatever the amber flag says.
    return { facts.levelLine + "\n" + facts.message, StatusLine::clipRed };
}
}
