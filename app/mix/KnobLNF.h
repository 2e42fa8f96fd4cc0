#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The mixer's rotary knobs: a dark body, a faint track, the value arc and pointer in the knob's
// fill colour, and the knob's own value text in its middle. One instance serves every knob.
// Message thread.
class KnobLNF final : public juce::LookAndFeel_V4
{
public:
    ~KnobLNF() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider& slider) override;
};
