/*
 * Checks the two readers of typed numbers, the decision on what a field kept and the wording of
 * the note about it. readNumber accepts a sign, a comma and the units passed to it; readPlain is
 * stricter and also limits the digits. Text that cannot be read gives an empty optional rather
 * than zero, which keptOf turns into Kept::notANumber.
 */
#include "model/TypedNumber.h"

#include <gtest/gtest.h>

#include <optional>

// One reading and one wording for every number field.
using namespace vesk::typed;

TEST (TypedNumber, ReadsASignDigitsOneMarkAndAUnitGivenAndNothingElse)
{
    // A comma works as the decimal mark, and the unit matches in either case, so "-2.5DB" is -2.5.
    // Exponents, hex and the words inf and nan are refused, though strtod would take them.
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] {
        { "10", 10.0 },        { " 12.5 ", 12.5 },   { "0", 0.0 },         { ".5", 0.5 },          { "7.", 7.0 },
        { "-3,5", -3.5 },      { "+2,25", 2.25 },    { "-6.0", -6.0 },     { "- 1", {} },          { "1.2.3", {} },
        { "", {} },            { ".", {} },          { "-", {} },          { "1e3", {} },          { "1e9", {} },
        { "abc", {} },         { "12 3", {} },       { "3 dB", 3.0 },      { "-2.5DB", -2.5 },     { "4 mm", {} },
        { "0x10", {} },        { "inf", {} },        { "nan", {} },        { "1234567890123456789012345", 1234567890123456789012345.0 },
        { "123456789012", 123456789012.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readNumber (c.text, { "dB" }), c.value) << '"' << c.text << '"';
    EXPECT_EQ (readNumber ("4 mm", { "dB", "mm" }), 4.0);
    EXPECT_EQ (readNumber ("3 dB"), std::nullopt) << "a unit reads only where the field has it";
}

TEST (TypedNumber, APlainNumberIsDigitsWithAtMostOnePointAndTwelveDigitsAtMost)
{
    // The limit counts digits as typed, not the size of the value: the point is left out, so
    // "12345678901.2" passes, while leading zeros count, so "0000000000005" with thirteen digits
    // is refused.
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] {
        { "150", 150.0 },         { " 12.5\t", 12.5 },  { "\n7\r\n", 7.0 },     { "0", 0.0 },          { ".5", 0.5 },
        { "5.", 5.0 },            { "123456789012", 123456789012.0 },                 { "000000000005", 5.0 },
        { "12345678901.2", 12345678901.2 }, { "1234567890.123", {} }, { "0000000000005", {} }, { "1234567890123456789012345", {} },
        { "-5", {} },             { "+20", {} },        { "12,5", {} },          { "1e3", {} },         { "30.5 mm", {} },
        { "1.2.3", {} },          { "2 5", {} },        { "", {} },              { " ", {} },           { ".", {} },
        { "abc", {} },            { "\xd9\xa3", {} }, // an Arabic-Indic three is no digit 0-9
    };
    for (const auto& c : cases)
        EXPECT_EQ (readPlain (c.text), c.value) << '"' << c.text << '"';
}

TEST (TypedNumber, SaysWhatTheFieldKeptAndQuotesALongEntryShortened)
{
    EXPECT_EQ (keptOf (std::nullopt, 0, 10), Kept::notANumber);
    // -0.04 lies within 0.05 of the lower end 0, so it counts as typed; -1 below is raised.
    EXPECT_EQ (keptOf (-0.04, 0, 10, 0.05), Kept::asTyped) << "within the half step that rounds to the end";
    EXPECT_EQ (keptOf (-1, 0, 10), Kept::raised);
    EXPECT_EQ (keptOf (11, 0, 10), Kept::lowered);
    EXPECT_EQ (keptOf (5, 0, 10), Kept::asTyped);

    EXPECT_EQ (note ("Radius", "-5", Kept::raised, "0 mm"), "Radius: -5 is below what it allows - set to 0 mm.");
    EXPECT_EQ (note ("Gain", "99", Kept::lowered, "6.0 dB"), "Gain: 99 is more than it allows - set to 6.0 dB.");
    // An entry that is not a number is trimmed and quoted; the raised and lowered notes show it
    // bare.
    EXPECT_EQ (note ("Gain", " abc ", Kept::notANumber, "0.0 dB"), "Gain: \"abc\" is not a number - it stays 0.0 dB.");
    EXPECT_EQ (note ("Gain", "1", Kept::asTyped, "1.0 dB"), "");
    EXPECT_EQ (note ("Scan step", "51", Kept::notTaken, "5 mm"), "Scan step: \"51\" is not taken - it holds 5 mm.");
    EXPECT_EQ (quoted ("1234567890123456"), "1234567890123456");
    // Sixteen characters stay whole; at seventeen, the first twelve and three dots remain.
    EXPECT_EQ (quoted ("12345678901234567"), "123456789012...");
    // A typed text that looks like a placeholder stays as typed.
    EXPECT_EQ (note ("Gain", "{value}", Kept::notANumber, "0.0 dB"), "Gain: \"{value}\" is not a number - it stays 0.0 dB.");
}
