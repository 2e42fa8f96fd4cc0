/*
 * Feeds hand-made gate reports and mic placements to the functions that judge a finished capture.
 * Levels come first: a report becomes a note with a text and a tone, and captureLevels then
 * spreads the notes over the cards by place and gathers the warnings. The last test covers the
 * step after a capture, where scanning places get their next radius and a hint. Reports and
 * placements are matched by their position in the lists, so the two must be in the same order.
 */
#include "app/capture/CaptureVerdicts.h"

#include <gtest/gtest.h>

#include <cmath>

using vesk::capture::StatusLine;

namespace
{
qz::GateReport report (double peakDbfs, bool clipped = false, std::int32_t clipRun = 0)
{
    qz::GateReport r;
    r.peakDbfs = peakDbfs;
    r.clipped = clipped;
    r.clipRun = clipRun;
    return r;
}

// A radius of -1 stands for a placement captured without one.
vesk::MicPlacement at (int place, int input, double radiusMm = -1)
{
    vesk::MicPlacement p;
    p.placeIndex = place;
    p.input = input;
    p.radiusMm = radiusMm;
    return p;
}
}

TEST (CaptureVerdicts, ALevelLineSaysOverloadHotOrThePeak)
{
    struct Case
    {
        double peak;
        bool clipped;
        const char* text;
        StatusLine::Tone tone;
    };
    // The limit of full scale lies very close to 0: -0.0088 dBFS is an amplitude of 0.9990 and
    // only hot, while -0.005 is 0.9994 and already an overload, though both would round to -0.0.
    const Case cases[] = {
        { -0.5, false, "peak -0.5 dBFS hot", StatusLine::amber },
        { -0.99, false, "peak -1.0 dBFS hot", StatusLine::amber }, // hot by the peak, not by its rounding
        { -1.0, false, "peak -1.0 dBFS", StatusLine::dim },
        { -120.0, false, "peak -120.0 dBFS", StatusLine::dim },
        { -0.0088, false, "peak -0.0 dBFS hot", StatusLine::amber },
        { -0.005, false, "OVERLOAD - clipped", StatusLine::clipRed }, // full scale without a clipped run
        { 20.0 * std::log10 (0.9995), false, "OVERLOAD - clipped", StatusLine::clipRed },
        { -30.0, true, "OVERLOAD - clipped", StatusLine::clipRed }, // a clipped run, whatever the peak
    };
    for (const auto& c : cases)
    {
        const auto note = vesk::capture::levelNote (report (c.peak, c.clipped, c.clipped ? 3 : 0));
        EXPECT_EQ (note.text, c.text) << c.peak;
        EXPECT_EQ (note.tone, c.tone) << c.peak;
        EXPECT_EQ (note.overload, c.tone == StatusLine::clipRed) << c.peak;
    }
}

TEST (CaptureVerdicts, ClippedInputsAreWarnedOnOneLineAndOnlyEightChannelsShow)
{
    // The third report goes to card 2, because its placement names place 2. It has no clipped run,
    // but its peak of 0.0 is enough for a warning.
    const auto levels = vesk::capture::captureLevels ({ report (-6.0), report (-2.0, true, 4), report (0.0) },
                                                      { at (0, 1), at (4, 3), at (2, 7) });
    EXPECT_EQ (levels.cards[0].text, "peak -6.0 dBFS");
    EXPECT_EQ (levels.cards[4].text, "OVERLOAD - clipped");
    EXPECT_EQ (levels.cards[2].text, "OVERLOAD - clipped");
    EXPECT_TRUE (levels.cards[1].text.empty()) << "a place without a channel shows nothing";
    // Warnings follow the order of the channels, not of the cards, and take the input number from
    // the placement.
    EXPECT_EQ (levels.warnings,
               "Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again. "
               "Input 7 (Mic C) clipped: this take is spoiled - turn the gain down and capture again.");

    // A ninth channel is past what the cards show; a placement of no place is passed over.
    std::vector<qz::GateReport> nine (9, report (-6.0));
    // The ninth report clips and has a valid place, so only the limit of eight channels can keep
    // it from the card and the warnings.
    nine[8] = report (0.0, true, 9);
    std::vector<vesk::MicPlacement> placements (9, at (-1, 1));
    placements[8] = at (5, 9);
    placements[0].slot = "grille_b"; // no place index: the slot code names the place
    const auto capped = vesk::capture::captureLevels (nine, placements);
    EXPECT_TRUE (capped.cards[5].text.empty());
    EXPECT_TRUE (capped.warnings.empty());
    EXPECT_EQ (capped.cards[1].text, "peak -6.0 dBFS");
}

TEST (CaptureVerdicts, AScanningPlaceWhereTheCaptureHadItMovesOneStep)
{
    std::array<vesk::MicSlot, 6> places = vesk::defaultMicSlots();
    // A reference, so the changes made through it below reach the array that is passed on.
    auto& a = places[0];
    a.model = "SM57";
    a.radiusMm = 20.0;
    a.scan = { true, 5.0, 30.0, 0.0 };
    places[1].radiusMm = 12.5;
    places[1].model = "R121";
    places[1].scan = { true, 2.25, -1, 0.0 };

    // Place 0 goes from 20 to 25, within its end of 30. Place 1 goes from 12.5 to 14.75, and its
    // end of -1 means the edge of the 12 inch cone. Place 4 was captured but does not scan, so it
    // gets no move.
    const auto next = vesk::capture::nextPositions (places, { at (0, 1, 20.0), at (1, 2, 12.5), at (4, 3) }, 12.0);
    ASSERT_EQ (next.moves, (std::vector<std::pair<int, double>> { { 0, 25.0 }, { 1, 14.75 } }));
    EXPECT_EQ (next.hint, "\nNext: move Mic A (SM57) to 25 mm from the centre.\nNext: move Mic B (R121) to 14.75 mm from the centre.");

    struct Case
    {
        const char* what;
        double placeRadius, capturedRadius, step;
        bool on;
    };
    // Each row breaks one condition for a move. In the first, 30 + 5 = 35 would pass the end of
    // 30.
    const Case still[] = {
        { "at the scan's end", 30.0, 30.0, 5.0, true },
        { "moved since the capture", 21.0, 20.0, 5.0, true },
        { "scan off", 20.0, 20.0, 5.0, false },
        { "step below a millimetre", 20.0, 20.0, 0.5, true },
    };
    for (const auto& c : still)
    {
        a.radiusMm = c.placeRadius;
        a.scan.on = c.on;
        a.scan.stepMm = c.step;
        // Place 1 still scans, but it is not among these placements, so it cannot add a move of
        // its own.
        const auto none = vesk::capture::nextPositions (places, { at (0, 1, c.capturedRadius) }, 12.0);
        EXPECT_TRUE (none.moves.empty()) << c.what;
        EXPECT_TRUE (none.hint.empty()) << c.what;
    }
    // Radii equal to the hundredth count as where the capture had the place.
    a = places[0];
    a.radiusMm = 20.004;
    a.scan = { true, 5.0, 30.0, 0.0 };
    // 20.004 and 19.996 both round to 20.00, so the place counts as unmoved and gets its step.
    EXPECT_EQ (vesk::capture::nextPositions (places, { at (0, 1, 19.996) }, 12.0).moves.size(), 1u);
}
