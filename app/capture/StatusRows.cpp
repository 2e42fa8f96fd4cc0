/*
 * Wraps lines at blanks and searches for the font and the number of lines that fit a limited
 * number of rows. fitStatusRows() tries font heights from large to small, and layoutAt() lays the
 * lines out at each, cutting whole lines from the end and adding a note when they don't fit. The
 * first height without a cut wins at once; otherwise the count of whole lines decides.
 */
#include "app/capture/StatusRows.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk::capture
{
namespace
{
constexpr float kFontStep = 0.5f;

juce::String moreNote (int hidden)
{
    return korvell::appkit::i18n::fill (vesk::tr ("(+{n} more: click to see all)"), { { "n", juce::String (hidden) } });
}

juce::String joinRows (const juce::StringArray& rows)
{
    return rows.joinIntoString ("\n");
}
}

juce::StringArray wrappedRows (const juce::String& line, const juce::Font& font, float width)
{
    juce::StringArray rows;
    juce::String row;
    // A flag rather than a test for an empty row, because a leading blank yields an empty first
    // word.
    bool started = false;
    for (const auto& word : juce::StringArray::fromTokens (line, " ", {}))
    {
        const auto longer = started ? row + " " + word : word;
        // The first word of a row is taken unmeasured, so a word that is too wide is never split
        // or dropped.
        if (started && font.getStringWidthFloat (longer) > width)
        {
            rows.add (row);
            row = word;
        }
        else
            row = longer;
        started = true;
    }
    if (started)
        rows.add (row);
    return rows;
}

int rowCount (const juce::StringArray& lines, const juce::Font& font, float width)
{
    int rows = 0;
    // An empty line wraps to no rows but still counts as one.
    for (const auto& line : lines)
        rows += std::max (1, wrappedRows (line, font, width).size());
    return rows;
}

namespace
{
struct Layout
{
    juce::String text;
    int wholeLines = 0;
    bool cut = false;
};

// Lays the lines out at one font; wholeLines is the score by which fitStatusRows() compares cut
// layouts.
Layout layoutAt (const juce::StringArray& lines, const juce::Font& font, float width, int most)
{
    Layout out;
    juce::StringArray shown;
    for (const auto& line : lines)
        shown.addArray (wrappedRows (line, font, width));
    if (shown.size() <= most)
        return { joinRows (shown), lines.size(), false };

    // The most leading lines that fit whole with the note on their last row or on a row of its own.
    out.cut = true;
    // At least one line must go, so the count starts one below all. With five one-row lines and
    // three rows, three lines show if the note "+2" fits behind the third; otherwise two lines
    // show and "+3" takes the third row.
    for (int whole = lines.size() - 1; whole >= 1; --whole)
    {
        juce::StringArray rows;
        for (int k = 0; k < whole; ++k)
            rows.addArray (wrappedRows (lines[k], font, width));
        const auto note = moreNote (lines.size() - whole);
        out.wholeLines = whole;
        if (rows.size() <= most && font.getStringWidthFloat (rows[rows.size() - 1] + "  " + note) <= width)
        {
            rows.set (rows.size() - 1, rows[rows.size() - 1] + "  " + note);
            out.text = joinRows (rows);
            return out;
        }
        if (rows.size() < most)
        {
            rows.add (note);
            out.text = joinRows (rows);
            return out;
        }
    }

    // Not even the first line fits whole: its first rows, the last one ending with the note.
    out.wholeLines = 0;
    // A single line too long for the rows skips the loop above and comes straight here.
    auto rows = wrappedRows (lines[0], font, width);
    rows.removeRange (most, rows.size());
    const auto note = "... " + vesk::tr ("(click to see all)");
    auto words = juce::StringArray::fromTokens (rows[rows.size() - 1], " ", {});
    // Words leave from the end until the note fits behind them; the last remaining word stays even
    // if it is too wide.
    while (words.size() > 1 && font.getStringWidthFloat (words.joinIntoString (" ") + note) > width)
        words.remove (words.size() - 1);
    rows.set (rows.size() - 1, words.joinIntoString (" ") + note);
    out.text = joinRows (rows);
    return out;
}
}

StatusFit fitStatusRows (const juce::StringArray& lines, float width, int most, float largest, float smallest)
{
    // The largest font that shows every line; when none does, the largest of those that show the
    // most whole lines.
    StatusFit best;
    // Below zero, so that a layout without a single whole line is still kept as a result.
    int bestWhole = -1;
    // The small tolerance keeps rounding in the repeated subtraction from skipping the smallest
    // height.
    for (float height = largest; height >= smallest - 1e-3f; height -= kFontStep)
    {
        const auto layout = layoutAt (lines, juce::Font (height), width, most);
        if (! layout.cut)
            return { layout.text, height, false };
        // Strictly more, so a tie keeps the larger font: 2, 3 and 3 whole lines at 14, 13.5 and 13
        // give 13.5.
        if (layout.wholeLines > bestWhole)
        {
            best = { layout.text, height, true };
            bestWhole = layout.wholeLines;
        }
    }
    return best;
}
}
