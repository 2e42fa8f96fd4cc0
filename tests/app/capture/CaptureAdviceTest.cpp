/*
 * Pins down the sentences that guide a user towards a capture, and which one wins when several
 * apply. firstPlaceProblem() reduces the six places to one problem, levelAdvice() and rateAdvice()
 * put a problem or a rate state into words, and statusLine() picks the final text and colour from
 * all the facts. The tests call these functions with plain values, so they need no device or
 * window. The two tests about precedence are tables whose rows often break several conditions at
 * once, which is what shows the order.
 */
#include "app/capture/CaptureAdvice.h"

#include <gtest/gtest.h>

using vesk::capture::PlaceProblem;
using vesk::capture::StatusLine;

namespace
{
// Switches on the listed places and gives each the same model; the others stay as
// value-initialised. An index must be 0 to 5, because the array access is unchecked. Pass an empty
// or whitespace-only model to get the missing-model problem.
std::array<vesk::MicSlot, 6> placesOn (std::initializer_list<int> on, const char* model = "SM57")
{
    std::array<vesk::MicSlot, 6> places {};
    for (const int i : on)
    {
        places[static_cast<std::size_t> (i)].on = true;
        places[static_cast<std::size_t> (i)].model = model;
    }
    return places;
}
}

// The order shown is model, input, shared input, missing level, then a level that is too hot or
// too quiet. Rows that expect a late problem therefore have to satisfy the earlier checks.
TEST (PlaceProblems, TheFirstProblemInItsOrderOfChecks)
{
    // Level 2 is the green zone; the rows below use 0 for no level yet, 1 for too quiet and 3 for
    // too hot.
    const std::array<int, 6> green { 2, 2, 2, 2, 2, 2 };
    const struct Case
    {
        const char* name;
        std::array<vesk::MicSlot, 6> places;
        bool backOpen;
        // The device input of each place, counted from 0, with -1 for none. Two places without an
        // input do not count as sharing one.
        std::array<int, 6> inputs;
        // A check covers all the places before the next check starts: with levels 3 and 0 on
        // places 0 and 1, the missing level of place 1 is reported although place 0 is too hot.
        std::array<int, 6> levels;
        // The kind, the place and, for a shared input, the second place, otherwise -1. A
        // default-built value means no problem. Three places on one input report only the first
        // pair, 0 and 1.
        PlaceProblem expected;
    } cases[] {
        { "ready", placesOn ({ 0, 1 }), false, { 0, 1, -1, -1, -1, -1 }, green, {} },
        { "a blank model beats a missing input", placesOn ({ 0, 1 }, " \t"), false, { -1, -1, -1, -1, -1, -1 }, green,
          { PlaceProblem::noModel, 0, -1 } },
        { "an input beyond the device is no input, not a shared one", placesOn ({ 0, 1 }), false, { 0, -1, -1, -1, -1, -1 }, green,
          { PlaceProblem::noInput, 1, -1 } },
        { "three places on one input: the first pair", placesOn ({ 0, 1, 2 }), false, { 3, 3, 3, -1, -1, -1 }, green,
          { PlaceProblem::sharedInput, 0, 1 } },
        { "the rear counts only with an open back", placesOn ({ 0, 5 }, ""), false, { 0, -1, -1, -1, -1, -1 }, green,
          { PlaceProblem::noModel, 0, -1 } },
        { "a rear place with an open back", placesOn ({ 0, 5 }), true, { 0, -1, -1, -1, -1, 0 }, green,
          { PlaceProblem::sharedInput, 0, 5 } },
        { "no level yet comes before a wrong one", placesOn ({ 0, 1 }), false, { 0, 1, -1, -1, -1, -1 }, { 3, 0, 2, 2, 2, 2 },
          { PlaceProblem::noLevel, 1, -1 } },
        { "too hot", placesOn ({ 0, 1 }), false, { 0, 1, -1, -1, -1, -1 }, { 2, 3, 1, 2, 2, 2 }, { PlaceProblem::tooHot, 1, -1 } },
        { "too quiet", placesOn ({ 2 }), false, { -1, -1, 4, -1, -1, -1 }, { 3, 3, 1, 2, 2, 2 }, { PlaceProblem::tooQuiet, 2, -1 } },
    };
    // The rows share this one assertion, so the name is what identifies a failing row.
    for (const auto& c : cases)
        EXPECT_EQ (vesk::capture::firstPlaceProblem (c.places, c.backOpen, c.inputs, c.levels), c.expected) << c.name;
}

// Places 0 to 3 are written as Mic A to Mic D, 4 as the room mic and 5 as the rear mic. The second
// argument tells whether the noise is playing.
TEST (PlaceProblems, LevelAdviceNamesThePlaces)
{
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::noModel, 4, -1 }, false), "Room mic: choose a model to capture.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::noInput, 1, -1 }, false), "Mic B: choose its input on its card.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::sharedInput, 0, 5 }, false),
               "Mic A and Rear mic share an input: give each its own on its card.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::noLevel, 2, -1 }, true), "Mic C: no level yet - check its input and its gain.");
    // Without the noise no level can be expected, so the advice is to play it and names no place.
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::noLevel, 2, -1 }, false), "Play the noise and bring every mic into the green zone.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::tooQuiet, 3, -1 }, true), "Mic D is too quiet: raise its gain into the green zone.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::tooHot, 0, -1 }, true), "Mic A is too hot: lower its gain into the green zone.");
    // Once the noise stops, the level is the last one heard.
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::tooQuiet, 0, -1 }, false), "Mic A was too quiet: raise its gain and play the noise again.");
    EXPECT_EQ (vesk::capture::levelAdvice ({ PlaceProblem::tooHot, 4, -1 }, false), "Room mic was too hot: lower its gain and play the noise again.");
    // With no problem the flag still matters: green levels are reported while the noise plays,
    // readiness once it is off.
    EXPECT_EQ (vesk::capture::levelAdvice ({}, true), "Every mic is in the green zone.");
    EXPECT_EQ (vesk::capture::levelAdvice ({}, false), "Ready to capture.");
}

// The second argument is a rate in hertz, written in kHz with a decimal only when needed: 44100
// gives 44.1 and 48000 gives 48.
TEST (PlaceProblems, RateAdviceByState)
{
    using vesk::RateState;
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::sharedMode, 48000, 0),
               "The system's shared mode runs at 48 kHz: choose Exclusive Mode or ASIO in Setup for 96 kHz.");
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::no96k, 44100, 0), "This device offers no 96 kHz: the app gets the audio at 44.1 kHz.");
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::refused, 48000, 96000), "The device refused 96 kHz: the app gets the audio at 48 kHz.");
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::setElsewhere, 88200, 96000),
               "The device was set to 88.2 kHz outside the app (another program): Ask again in Setup.");
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::noAdvice, 96000, 0), "");
    // Empty even though the rate is not 96 kHz. statusLine() treats an empty rate advice as
    // nothing to say.
    EXPECT_EQ (vesk::capture::rateAdvice (RateState::notRemembered, 44100, 0), "");
}

// A pack session comes before everything, then a missing input, an unmatched device and an
// incomplete rig. A message replaces a place problem, and a place problem hides the rate advice.
TEST (StatusLines, TheFirstMatchingSentenceWins)
{
    // The baseline from which no warning follows. With any of these three flags false, the line
    // would be about the device or the rig instead.
    vesk::capture::StatusFacts ready;
    ready.deviceHasInputs = true;
    ready.deviceMatches = true;
    ready.rigComplete = true;

    // Works on a copy, so a row's change cannot leak into the baseline or into another row.
    const auto with = [&ready] (auto change)
    {
        auto facts = ready;
        change (facts);
        return facts;
    };
    using Facts = vesk::capture::StatusFacts;
    const struct Case
    {
        const char* name;
        Facts facts;
        // Text and colour are compared together. A level line goes on its own row above the
        // message and turns the whole status red, even where the message alone would be amber.
        StatusLine expected;
    } cases[] {
        { "ready", ready, { "Ready to capture.", StatusLine::dim } },
        { "noise playing, every level green", with ([] (Facts& f) { f.noisePlaying = true; }), { "Every mic is in the green zone.", StatusLine::dim } },
        { "a pack session before everything",
          with ([] (Facts& f) { f.packSession = true; f.deviceHasInputs = false; f.message = "Saved."; }),
          { "This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own.", StatusLine::dim } },
        { "no input before a message", with ([] (Facts& f) { f.deviceHasInputs = false; f.message = "Saved."; }),
          { "No audio input: choose a device in Setup (the gear).", StatusLine::amber } },
        { "no remembered device", with ([] (Facts& f) { f.deviceMatches = false; f.rigComplete = false; }),
          { "No device chosen: open Setup to pick your audio interface", StatusLine::amber } },
        { "the rig before the places", with ([] (Facts& f) { f.rigComplete = false; f.problem = { PlaceProblem::noModel, 0, -1 }; }),
          { "The rig is not fully described: fill in the cabinet form on the Session page.", StatusLine::amber } },
        { "rate advice once the places are ready", with ([] (Facts& f) { f.rateAdvice = "Refused."; }), { "Refused.", StatusLine::dim } },
        { "a place problem hides the rate advice",
          with ([] (Facts& f) { f.rateAdvice = "Refused."; f.problem = { PlaceProblem::sharedInput, 0, 1 }; }),
          { "Mic A and Mic B share an input: give each its own on its card.", StatusLine::amber } },
        { "a noise advice", with ([] (Facts& f) { f.problem = { PlaceProblem::noLevel, 0, -1 }; }),
          { "Play the noise and bring every mic into the green zone.", StatusLine::amber } },
        { "a message replaces the advice", with ([] (Facts& f) { f.message = "Saved."; f.problem = { PlaceProblem::noLevel, 0, -1 }; }),
          { "Saved.", StatusLine::dim } },
        { "an amber message", with ([] (Facts& f) { f.message = "Clipped."; f.amber = true; }), { "Clipped.", StatusLine::amber } },
        { "the level line above the message", with ([] (Facts& f) { f.message = "Saved."; f.amber = true; f.levelLine = "A -3 dB"; }),
          { "A -3 dB\nSaved.", StatusLine::clipRed } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::capture::statusLine (c.facts), c.expected) << c.name;
}
