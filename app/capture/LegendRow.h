#pragma once

#include "app/capture/NumberEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// The scan row of one grille place under the picture: a dot in the place colour, its title and
// summary, the "Scan" switch and, while the scan is on, its step and end editors. Message thread.
class LegendRow final : public juce::Component
{
public:
    LegendRow();
    ~LegendRow() override;

    juce::Colour colour;
    std::string title, summary;
    juce::ToggleButton scanSwitch;
    juce::Label stepLabel, stepUnit, toLabel, endUnit, caption;
    EveryKeyEditor stepEditor, endEditor;
    bool expanded = false; // the place's scan is on

    void paint (juce::Graphics&) override;
    void resized() override;
};
