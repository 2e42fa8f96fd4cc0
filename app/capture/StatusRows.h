#pragma once

#include <juce_graphics/juce_graphics.h>

// Lines laid out in rows of a given width, broken only at word breaks: the status line under the
// Capture page and the reasons panel. Message thread.
namespace vesk::capture
{
// The line in rows that each fit the width at word breaks; a word wider than the width stands on
// a row of its own.
juce::StringArray wrappedRows (const juce::String& line, const juce::Font& font, float width);

// The rows all the lines take, each wrapped on its own.
int rowCount (const juce::StringArray& lines, const juce::Font& font, float width);

struct StatusFit
{
    juce::String text; // the rows, one a line
    float fontHeight = 0;
    bool cut = false; // some lines are not shown: the note at the end says how many
};

// The lines in at most `most` rows: the font gives way first, from `largest` down to `smallest`;
// when the lines need more rows even so, only whole lines are shown, as many as any of those
// fonts shows, in the largest that does, and the last row ends with "(+{n} more: click to see
// all)". A first line too long for the rows shows its first words and "... (click to see all)".
StatusFit fitStatusRows (const juce::StringArray& lines, float width, int most, float largest, float smallest);
}
