#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the small number editors of the scan rows and value rows: chip colours, centred
// plain 13, any characters up to 40. Message thread.
void styleNumberEditor (juce::TextEditor& editor);

// A label that draws one fixed text: plain at the height, in the colour, with no border and no
// mouse clicks of its own.
void styleQuietLabel (juce::Label& label, float height, juce::Colour colour, bool bold = false);
