#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The page's round-cornered button with its own fill, text and disabled colours. Message thread.
class BigButton final : public juce::Button
{
public:
    BigButton();
    ~BigButton() override;

    juce::Colour fill, text, disabledFill { 0xff3a2c24u }, disabledText { 0xffb98a6au };
    float fontHeight = 16, cornerRadius = 10;

    // The fill for a state: brightened when hovered (0.12) or pressed (0.05) while enabled.
    juce::Colour fillFor (bool enabled, bool highlighted, bool down) const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
