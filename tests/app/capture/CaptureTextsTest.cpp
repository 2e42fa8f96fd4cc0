/*
 * Checks the functions that turn numbers, names and scan settings into the short texts of the
 * capture screen. Plain formatting of rates, radii, names and distances comes first, then the
 * capture button's caption, which combines a shortened model name, a radius and a position counted
 * from the scan's settings. The level readout and the noise caption come last. The functions are
 * called with plain values and need no window, and many cases sit on a limit or carry unusable
 * input such as NaN or a negative radius.
 */
#include "app/capture/CaptureTexts.h"

#include "app/capture/CaptureAdvice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (CaptureTexts, KhzRadiusAndMillimetres)
{
    // Rates are rounded to one decimal of a kilohertz and a zero decimal is dropped: 22050 is
    // 22.05 and becomes 22.1, while 48000 is just 48.
    const struct
    {
        double rate;
        const char* khz;
    } rates[] { { 44100, "44.1" }, { 48000, "48" }, { 96000, "96" }, { 88200, "88.2" }, { 22050, "22.1" }, { 0, "0" }, { 44149, "44.1" } };
    for (const auto& c : rates)
        EXPECT_EQ (khzText (c.rate), c.khz) << c.rate;

    // Radii keep at most two decimals without trailing zeros. Negative and NaN values give an
    // empty token but still read as 0 in mmText, so a file name can leave the radius out while a
    // label shows a number.
    const struct
    {
        double value;
        const char* token;
        const char* mm;
    } radii[] { { 35, "r35", "35" },          { 12.5, "r12.5", "12.5" },   { 0, "r0", "0" },       { 100, "r100", "100" },
                { 12.346, "r12.35", "12.35" }, { 0.004, "r0", "0" },       { -3, "", "0" },        { 10.10, "r10.1", "10.1" },
                { std::numeric_limits<double>::quiet_NaN(), "", "0" } };
    for (const auto& c : radii)
    {
        EXPECT_EQ (radiusToken (c.value), c.token) << c.value;
        EXPECT_EQ (mmText (c.value), c.mm) << c.value;
    }

    EXPECT_EQ (withRadius ("Cap Edge", 35), "Cap Edge r35");
    EXPECT_EQ (withRadius ("room", -1), "room");
    // No blank is put before the token when the name is empty.
    EXPECT_EQ (withRadius ("", 35), "r35");
}

TEST (CaptureTexts, ModelNamesPlacesAndPlaceholders)
{
    EXPECT_EQ (shortModelName ("Shure SM57"), "SM57");
    EXPECT_EQ (shortModelName ("  Groove Tubes MD1b FET "), "MD1b FET");
    // A maker of two words goes as a whole only when a model follows it. Here none does, so just
    // the first word goes.
    EXPECT_EQ (shortModelName ("Groove Tubes "), "Tubes");
    EXPECT_EQ (shortModelName ("R121"), "R121");
    EXPECT_EQ (shortModelName ("   "), "");

    EXPECT_EQ (vesk::placeName (0), "Mic A");
    EXPECT_EQ (vesk::placeName (3), "Mic D");
    EXPECT_EQ (vesk::placeName (4), "Room mic");
    EXPECT_EQ (vesk::placeName (5), "Rear mic");
    // An index of -1 gets the last name, not an empty text.
    EXPECT_EQ (vesk::placeName (-1), "Rear mic");

    // A value holding a placeholder is not filled again; an unknown key stays as written.
    EXPECT_EQ (fillText ("{a} and {b} {c}", { { "a", "{b}" }, { "b", "2" } }), "{b} and 2 {c}");
    // A brace that is never closed is plain text, even when its key is known.
    EXPECT_EQ (fillText ("{open", { { "open", "x" } }), "{open");
}

TEST (CaptureTexts, BlanksAreTrimmedAtBothEndsOnlyAndDistancesCarryTheirUnit)
{
    EXPECT_EQ (trimBlanks (" \t12 5\r\n"), "12 5");
    EXPECT_EQ (trimBlanks ("\n\n"), "");
    EXPECT_FALSE (differsTrimmed ("12", " 12\n"));
    EXPECT_TRUE (differsTrimmed ("12", "1 2"));

    // The distance comes in millimetres and the flag chooses inches: 25 mm is 2.5 cm and 254 mm is
    // 10 in. A negative distance counts as 0.
    EXPECT_EQ (distanceWithUnit (false, 25), "2.5 cm");
    EXPECT_EQ (distanceWithUnit (true, 254), "10 in");
    EXPECT_EQ (distanceWithUnit (true, -3), "0 in");
}

TEST (CaptureTexts, DeviceNamesLongerThan26AreCut)
{
    EXPECT_EQ (vesk::capture::deviceLineName ("Scarlett 2i2"), "Scarlett 2i2");
    EXPECT_EQ (vesk::capture::deviceLineName (std::string (26, 'a')), std::string (26, 'a'));
    EXPECT_EQ (vesk::capture::deviceLineName (std::string (27, 'a')), std::string (25, 'a') + "...");
    // The cut ends on a word: the blank before it goes.
    EXPECT_EQ (vesk::capture::deviceLineName ("Focusrite USB Audio Inter face 4"), "Focusrite USB Audio Inter...");
    // The cut keeps 25 characters, and here the 25th is the blank after "Inte", so it is dropped
    // and 24 stay before the dots.
    EXPECT_EQ (vesk::capture::deviceLineName ("Focusrite USB Audio Inte rface"), "Focusrite USB Audio Inte...");
}

TEST (CaptureTexts, TheCaptureButtonNamesEveryScanningPlace)
{
    // An end of -1 stands for the edge of the cone. The scan's fields are filled in the order on,
    // step, end, start.
    const auto scanning = [] (std::string model, double radius, double step, double end = -1, double start = 0)
    {
        vesk::MicSlot slot;
        slot.on = true;
        slot.model = std::move (model);
        slot.radiusMm = radius;
        slot.scan = { true, step, end, start };
        return slot;
    };
    const auto pattern = "{model} @ {radius} mm ({index} of {total})";

    std::array<vesk::MicSlot, 6> places {};
    // With no place scanning, the leading text stands alone, without the dot.
    EXPECT_EQ (vesk::capture::captureButtonText (places, "Capture again", pattern, "mic", 12), "Capture again");

    places[0] = scanning ("Shure SM57", 35, 10);
    // A 10 inch cone has a radius of 117.5 mm, so steps of 10 from 0 give 0 to 110, which is 12
    // positions. 35 / 10 = 3.5 rounds to 4, and counting from 1 makes it 5.
    EXPECT_EQ (vesk::capture::captureButtonText (places, "Capture", pattern, "mic", 10),
               "Capture \xc2\xb7 SM57 @ 35 mm (5 of 12)");

    // A second scanning place and a blank model; the index never passes the total.
    places[2] = scanning ("", 500, 20, 60);
    // The blank model takes the word "mic". Steps of 20 up to 60 give 4 positions, and 500 / 20
    // would be far past them, so the index is held at 4.
    EXPECT_EQ (vesk::capture::captureButtonText (places, "Capture", pattern, "mic", 12),
               "Capture \xc2\xb7 SM57 @ 35 mm (5 of 15), mic @ 500 mm (4 of 4)");

    // A step below 1 mm, a place that is off and room places never give a piece.
    places[2].scan.stepMm = 0.5;
    places[1] = scanning ("Shure SM57", 35, 10);
    places[1].on = false;
    places[4] = scanning ("U87", 35, 10);
    EXPECT_EQ (vesk::capture::captureButtonText (places, "Capture", pattern, "mic", 12),
               "Capture \xc2\xb7 SM57 @ 35 mm (5 of 15)");

    // An end beyond the cone counts as the cone; an unknown size as 12 inches; a huge radius as 1.
    places = {};
    places[0] = scanning ("SM57", 1e300, 10, 400);
    EXPECT_EQ (vesk::capture::captureButtonText (places, "Capture", pattern, "mic", std::nan ("")),
               "Capture \xc2\xb7 SM57 @ " + mmText (1e300) + " mm (1 of 15)");

    // The radius grows by 11.75 mm per inch within limits: 5 gives what 6 inches would, 24 gives
    // what 18 would, and 0 falls back to 12.
    EXPECT_DOUBLE_EQ (vesk::capture::coneRadiusMm (12), 141);
    EXPECT_DOUBLE_EQ (vesk::capture::coneRadiusMm (5), 70.5);
    EXPECT_DOUBLE_EQ (vesk::capture::coneRadiusMm (24), 211.5);
    EXPECT_DOUBLE_EQ (vesk::capture::coneRadiusMm (0), 141);
}

TEST (LevelReadout, ShowsTheHeldPeakInWholeDecibelsGreenInRange)
{
    struct Case
    {
        bool hasInput;
        float heldDb;
        const char* text;
        bool green;
        int levelClass;
    };
    const char* dash = "\xe2\x80\x94";
    // Only the text is rounded, half to even: -12.5 reads -12 and -13.5 reads -14. The colour uses
    // the exact value, so -11.9 reads -12 yet is too hot, and -26.1 reads -26 yet is too quiet.
    // From -60 down a dash is shown.
    const Case cases[] = {
        { true, -60.0f, dash, false, vesk::capture::kTooQuiet },   { true, -59.6f, "-60 dB", false, vesk::capture::kTooQuiet },
        { true, -12.5f, "-12 dB", true, vesk::capture::kGreen },   { true, -11.9f, "-12 dB", false, vesk::capture::kTooHot },
        { true, -26.0f, "-26 dB", true, vesk::capture::kGreen },   { true, -26.1f, "-26 dB", false, vesk::capture::kTooQuiet },
        { true, -13.5f, "-14 dB", true, vesk::capture::kGreen },   { false, -20.0f, dash, false, vesk::capture::kGreen },
        { true, -120.0f, dash, false, vesk::capture::kTooQuiet },
    };
    for (const auto& c : cases)
    {
        const auto readout = vesk::capture::levelReadout (c.hasInput, c.heldDb);
        EXPECT_EQ (readout.text, c.text) << c.heldDb;
        EXPECT_EQ (readout.green, c.green) << c.heldDb;
        // levelClass sees the level alone, so the row without an input is still kGreen here while
        // its readout is not green.
        EXPECT_EQ (vesk::capture::levelClass (c.heldDb), c.levelClass) << c.heldDb;
    }
}

TEST (LevelReadout, TheNoiseCaptionSaysWhatAClickDoes)
{
    const auto off = vesk::capture::noiseCaption (false);
    EXPECT_EQ (off.glyph + off.words, "\xe2\x96\xb6  Play noise");
    EXPECT_EQ (off.fill, 0xff9778ffu);
    const auto on = vesk::capture::noiseCaption (true);
    EXPECT_EQ (on.glyph + on.words, "\xe2\x96\xa0  Stop the noise");
    EXPECT_EQ (on.fill, 0xff6f58c9u);
}
