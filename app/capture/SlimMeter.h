#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A thin level bar from -60 dB to 0 dB with the green target zone of -26 to -12 dB. Message thread.
class SlimMeter final : public juce::Component
{
public:
    SlimMeter() = default;
    ~SlimMeter() override;

    float level = -120; // dB
    bool active = false;

    // The bar's colour at a level: green inside the zone, red above, grey below.
    static juce::Colour barColour (float levelDb);

    void paint (juce::Graphics&) override;
};
