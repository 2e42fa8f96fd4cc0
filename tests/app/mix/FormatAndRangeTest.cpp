/*
 * Checks the mixer's number formatting, its typed-number reading and the limits on filter
 * frequencies and slopes. Nearly all of it runs from tables of input and expected result, with the
 * input streamed into the failure message so that a failing row can be found. The functions are
 * called directly, without a window or an engine, and no test depends on another.
 */
#include "app/mix/FormatFrequency.h"
#include "app/mix/MixStrip.h"
#include "model/MixerRange.h"

#include <gtest/gtest.h>

#include <limits>

TEST (FormatFrequency, WholeHertzBelowOneKilohertzThenKilohertzWithFewerDigits)
{
    // The unit follows the rounded value: 999.4 gives 999 Hz, but 999.5 rounds to 1000 and so
    // becomes 1 kHz. Rounding can also use up the decimals, as 9996 gives 10 kHz. 1005 must give
    // 1.01, although the double nearest 1.005 lies just below it and would print as 1.00 to two
    // places. Negative and NaN input reads as 0 Hz.
    const struct
    {
        double hz;
        const char* text;
    } cases[] {
        { 0.0, "0 Hz" },         { -5.0, "0 Hz" },      { std::numeric_limits<double>::quiet_NaN(), "0 Hz" },
        { 80.0, "80 Hz" },       { 999.4, "999 Hz" },   { 999.5, "1 kHz" },
        { 1234.0, "1.23 kHz" },  { 2500.0, "2.5 kHz" }, { 8000.0, "8 kHz" },
        { 9996.0, "10 kHz" },    { 12345.0, "12.3 kHz" }, { 20000.0, "20 kHz" },
        { 1005.0, "1.01 kHz" },  { 19960.0, "20 kHz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz), c.text) << c.hz;
}

TEST (MixerRange, HandleBoundsKeepAnOctaveAndTheRanges)
{
    struct Case
    {
        double dragged, other, held;
    };
    // A high-pass dragged to `dragged` beside a low-pass at `other`.
    const Case highPass[] {
        { 10.0, 8000.0, 20.0 },   { 150.0, 8000.0, 150.0 }, { 3000.0, 20000.0, 2000.0 },
        { 1500.0, 2400.0, 1200.0 }, { 30000.0, 500.0, 250.0 },
    };
    // The high-pass stays within 20 to 2000 Hz and at most at half the low-pass: 1500 beside 2400
    // is held to 1200, and 30000 beside 500 to 250.
    for (const auto& c : highPass)
        EXPECT_DOUBLE_EQ (vesk::mixer::heldHighPassHz (c.dragged, c.other), c.held) << c.dragged << " " << c.other;

    // A low-pass dragged to `dragged` beside a high-pass at `other`.
    const Case lowPass[] {
        { 100.0, 80.0, 500.0 },    { 1000.0, 900.0, 1800.0 }, { 30000.0, 80.0, 20000.0 },
        { 3000.0, 2000.0, 4000.0 }, { 6000.0, 100.0, 6000.0 },
    };
    // The mirror case stays within 500 to 20000 Hz and at least at double the high-pass. 1000
    // beside 900 rises to 1800; 100 beside 80 rises to 500, since the floor is above the octave at
    // 160.
    for (const auto& c : lowPass)
        EXPECT_DOUBLE_EQ (vesk::mixer::heldLowPassHz (c.dragged, c.other), c.held) << c.dragged << " " << c.other;
}

TEST (MixerRange, SlopeStepsAndTheirIndexes)
{
    EXPECT_EQ (vesk::mixer::slopeStepIndex (6), 0);
    EXPECT_EQ (vesk::mixer::slopeStepIndex (36), 3);
    EXPECT_EQ (vesk::mixer::slopeStepIndex (96), 6);
    EXPECT_EQ (vesk::mixer::slopeStepIndex (18), 2);
    // Indexes run from 0 to 6; one outside is held to the nearer end, so -3 gives the slope of
    // step 0 and 9 that of step 6.
    EXPECT_EQ (vesk::mixer::slopeAtStep (-3), 6);
    EXPECT_EQ (vesk::mixer::slopeAtStep (9), 96);
    EXPECT_EQ (vesk::mixer::slopeAtStep (5), 72);
}

TEST (StripTexts, PhaseShownAsSignedWholeDegrees)
{
    // The sign is chosen after rounding: 0.4 and -0.4 both show a plain 0, and 179.6 shows +180.
    const struct
    {
        double degrees;
        const char* text;
    } cases[] {
        { 45.0, "+45\xc2\xb0" }, { 0.0, "0\xc2\xb0" }, { -90.0, "-90\xc2\xb0" }, { 0.4, "0\xc2\xb0" },
        { -0.4, "0\xc2\xb0" },   { 179.6, "+180\xc2\xb0" }, { -180.0, "-180\xc2\xb0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MixStrip::phaseText (c.degrees), c.text) << c.degrees;
}

TEST (StripTexts, TypedPhaseReadsItsLeadingNumberRounded)
{
    // Reading stops at the first character that does not continue the number, so "90-5" is 90 and
    // "1e3" is 1, with no exponent. Halves round away from zero (12.5 to 13, -12.5 to -13), the
    // result is held to -180 to 180, and text without a number gives 0.
    const struct
    {
        const char* typed;
        double degrees;
    } cases[] {
        { "12.5", 13.0 },    // once read as 125 and held to 180, a polarity flip
        { "+30\xc2\xb0", 30.0 }, { "-200", -180.0 }, { "", 0.0 },      { "  -45 deg", -45.0 },
        { "abc", 0.0 },      { "-", 0.0 },       { ".", 0.0 },      { "-12.5", -13.0 },
        { "90-5", 90.0 },    { "1e3", 1.0 },     { "99999999999999999999999999", 180.0 },
        { "12,5", 13.0 },    { "-0,4", 0.0 },    { ",5", 1.0 }, // a comma is the decimal mark
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (MixStrip::phaseFromText (c.typed), c.degrees) << c.typed;
}

TEST (StripTexts, ShiftShownInMillisecondsAndTypedHeldToTheRange)
{
    // A value that rounds to zero at two decimals loses its sign and its decimals.
    const struct
    {
        double ms;
        const char* text;
    } shown[] {
        { 0.0, "0 ms" }, { 0.004, "0 ms" }, { -0.004, "0 ms" }, { 0.25, "+0.25 ms" }, { -1.5, "-1.50 ms" }, { 2.0, "+2.00 ms" },
    };
    for (const auto& c : shown)
        EXPECT_EQ (MixStrip::shiftText (c.ms), c.text) << c.ms;

    // Typed values are held to -2 to 2 but not rounded to the two decimals shown: 0.004 is kept,
    // though it would be displayed as "0 ms".
    const struct
    {
        const char* typed;
        double ms;
    } typed[] {
        { "3", 2.0 }, { "-7", -2.0 }, { "", 0.0 }, { "+0.25 ms", 0.25 }, { "0.004", 0.004 }, { "-1.50 ms", -1.5 },
        { "0,25", 0.25 }, { "-1,5 ms", -1.5 },
    };
    for (const auto& c : typed)
        EXPECT_DOUBLE_EQ (MixStrip::shiftFromText (c.typed), c.ms) << c.typed;
}

TEST (StripTexts, GainWithOneDecimalAndNoNegativeZero)
{
    // Gain carries no plus sign, unlike phase and shift.
    EXPECT_EQ (MixStrip::gainText (-3.26), "-3.3 dB");
    EXPECT_EQ (MixStrip::gainText (-0.0), "0.0 dB");
    EXPECT_EQ (MixStrip::gainText (6.0), "6.0 dB");
}

TEST (StripTexts, TooltipNamesTheChannelAndWhereItStood)
{
    EXPECT_EQ (stripTooltipText ("mic1 SM57 (in3)", "Cap Edge r35 2in"),
               "mic1 SM57 (in3)  -  Cap Edge r35 2in\n(double-click / right-click: edit; x: delete)");
    // With no position given, the separator goes as well as the text.
    EXPECT_EQ (stripTooltipText ("mic2", ""), "mic2\n(double-click / right-click: edit; x: delete)");
}
