#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// One labelled value of a place card: label, slider, number editor and unit. Message thread.
class ValueRow final : public juce::Component
{
public:
    ValueRow();
    ~ValueRow() override;

    juce::Label label, unit;
    juce::Slider slider;
    juce::TextEditor editor;
    std::string shownText; // what the last refresh put into the editor

    // The editor holds something other than what was last shown: someone typed in it.
    bool isEdited() const;

    void resized() override;
};
