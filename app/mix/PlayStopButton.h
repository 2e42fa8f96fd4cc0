#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Play (a green button with a triangle) or stop (red with a square) for the DI clip. Message
// thread.
class PlayStopButton final : public juce::Button
{
public:
    PlayStopButton();
    ~PlayStopButton() override;

    // Set by the owner whenever a clip starts or stops playing through the mix; it repaints then.
    bool playing = false;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayStopButton)
};
