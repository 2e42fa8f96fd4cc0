#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A strip's vertical gain fader: a slim dark track with marks at every fifth of its travel and a
// raised thumb whose centre line carries the strip's accent. Other slider styles draw as the
// base look does. Message thread.
class FaderLNF final : public juce::LookAndFeel_V4
{
public:
    ~FaderLNF() override;

    // The thumb's centre line; the owning strip sets its own colour.
    juce::Colour accent { 0xffff8a3du };

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
};
