#pragma once

#include "kit/appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit::chrome
{
// A chevron that steps to the previous (0) or next (1) entry of a preset slot. Message thread.
class StepArrow : public juce::Button
{
public:
    StepArrow (const ChromeTheme& theme, int direction);

    int direction() const noexcept { return towards; }
    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    ChromeTheme theme;
    int towards;
};
}
