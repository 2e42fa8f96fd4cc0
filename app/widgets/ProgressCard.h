#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The parts of a card that shows long work under way (a pack opening, a library export): its
// title, the file's name, a bar and Cancel, in one look. Message thread.
namespace vesk::ui::progresscard
{
// Styles the parts, adds them to the card and wires Cancel to cancel. The bar is added hidden:
// it animates on a timer of its own while visible, so the card shows it only while it shows.
void setUp (juce::Component& card, juce::Label& title, const juce::String& titleText, float titleHeight, juce::Label& fileName,
            float nameHeight, juce::ProgressBar& bar, juce::TextButton& cancel, std::function<void()> cancelNow);

// The card's rounded panel with its edge, within the area.
void paint (juce::Graphics& g, juce::Rectangle<float> area);

// Cancel once clicked: dimmed, saying the work is stopping.
void showStopping (juce::TextButton& cancel);
// Cancel ready for new work.
void showReady (juce::TextButton& cancel);
}
