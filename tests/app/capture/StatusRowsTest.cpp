#include "app/capture/StatusRows.h"

#include <gtest/gtest.h>

// The status's rows: whole lines only, the font giving way first, and one wording for what is
// left out.
namespace
{
using vesk::capture::fitStatusRows;

constexpr float kWidth = 700, kLargest = 14.5f, kSmallest = 11.5f;

juce::StringArray lines (std::initializer_list<const char*> texts)
{
    juce::StringArray out;
    for (const auto* t : texts)
        out.add (t);
    return out;
}

// A line as long as n copies of a word.
juce::String wordsLine (int n, const char* word = "figure")
{
    juce::StringArray words;
    for (int i = 0; i < n; ++i)
        words.add (word);
    return words.joinIntoString (" ");
}
}

TEST (StatusRows, ShowsOnlyWholeLinesAndSaysHowManyMore)
{
    const juce::String take = "Take 2 saved to Cab day (6 mics, one sweep)";
    juce::StringArray six { take };
    for (int k = 1; k <= 6; ++k)
        six.add ("in" + juce::String (k) + " peak -12.0 dB, SNR 61.2 dB, dly +" + juce::String (k));

    struct Case
    {
        juce::StringArray lines;
        juce::String expected;
        bool cut;
    };
    const Case cases[] = {
        { lines ({ "REJECTED - whole set (retake is cheap):", "mic1 (in1): sweep not detected (peak -120.0 dBFS, snr 0)" }),
          "REJECTED - whole set (retake is cheap):\nmic1 (in1): sweep not detected (peak -120.0 dBFS, snr 0)", false },
        { lines ({ "REJECTED - whole set (retake is cheap):", "mic1 (in1): sweep not detected", "mic2 (in2): sweep not detected" }),
          "REJECTED - whole set (retake is cheap):\nmic1 (in1): sweep not detected  (+1 more: click to see all)", true },
        { six, take + "\nin1 peak -12.0 dB, SNR 61.2 dB, dly +1  (+5 more: click to see all)", true },
        // A first line that takes both rows leaves the note a row of its own only when it has one.
        { juce::StringArray { wordsLine (40), "second" }, {}, true },
    };
    for (const auto& c : cases)
    {
        const auto fit = fitStatusRows (c.lines, kWidth, 2, kLargest, kSmallest);
        if (c.expected.isNotEmpty())
        {
            EXPECT_EQ (fit.text, c.expected);
        }
        EXPECT_EQ (fit.cut, c.cut) << fit.text;
        juce::StringArray rows;
        rows.addLines (fit.text);
        EXPECT_LE (rows.size(), 2) << fit.text;
        const juce::Font font (fit.fontHeight);
        for (const auto& row : rows)
            EXPECT_LE (font.getStringWidthFloat (row), kWidth) << row;
        // No row ends in a piece of a line: every line shown is shown whole.
        for (const auto& row : rows)
            EXPECT_FALSE (row.trimEnd().endsWith ("|")) << row;
    }
    // Six inputs' lines show no more of themselves whole in a smaller font: the font stays.
    EXPECT_EQ (fitStatusRows (six, kWidth, 2, kLargest, kSmallest).fontHeight, kLargest);
}

TEST (StatusRows, TheFontGivesWayBeforeALineIsLeftOut)
{
    // Two lines that need three rows at the largest font fit two rows at a smaller one.
    const juce::Font largest (kLargest);
    juce::String line = "words";
    while (largest.getStringWidthFloat (line) <= kWidth * 1.08f)
        line += " words";
    const auto fit = fitStatusRows ({ line, "short" }, kWidth, 2, kLargest, kSmallest);
    EXPECT_FALSE (fit.cut);
    EXPECT_LT (fit.fontHeight, kLargest);
    EXPECT_GE (fit.fontHeight, kSmallest);
    EXPECT_EQ (fit.text, line + "\nshort");
}

TEST (StatusRows, AFirstLineTooLongForTheRowsShowsItsFirstWords)
{
    const auto fit = fitStatusRows ({ wordsLine (200) }, kWidth, 2, kLargest, kSmallest);
    EXPECT_TRUE (fit.cut);
    EXPECT_EQ (fit.fontHeight, kLargest) << "a smaller font shows no more of it whole";
    juce::StringArray rows;
    rows.addLines (fit.text);
    ASSERT_EQ (rows.size(), 2);
    EXPECT_TRUE (rows[1].endsWith ("figure... (click to see all)")) << rows[1];
    EXPECT_LE (juce::Font (kLargest).getStringWidthFloat (rows[1]), kWidth);
}
