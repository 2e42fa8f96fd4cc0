#pragma once

#include "kit/appkit/ChromeTheme.h"
#include "kit/appkit/HeaderMetrics.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit::chrome
{
// The one-pixel hairline along the bottom of the header's band that dips around the blister it
// follows. It takes no clicks at all. Message thread.
class ChromeUnderline : public juce::Component, private juce::ComponentListener
{
public:
    ChromeUnderline (juce::Component* followed, const HeaderMetrics& metrics, const ChromeTheme& theme);
    ~ChromeUnderline() override;

    // The hairline's course in this component's coordinates; empty without a followed component.
    juce::Path course() const;
    void paint (juce::Graphics& g) override;

private:
    juce::Component* followed;
    HeaderMetrics metrics;
    ChromeTheme theme;

    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentBeingDeleted (juce::Component& component) override;
};
}
