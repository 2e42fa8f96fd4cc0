#pragma once

#include "kit/appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit
{
// The running version in the header, with an orange dot while a newer release is known; calls
// its owner when clicked. It learns of a newer release by reading the settings twice a second.
// Message thread.
class VersionStamp : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    // format: what the build is, shown after the version when there is room ("App").
    VersionStamp (const UpdateChecker& checker, const juce::String& format);
    ~VersionStamp() override;

    std::function<void()> onClick;
    juce::Typeface::Ptr typeface;
    float tracking = 0.0f;
    juce::Colour normalColour { 0x6bffffffu };
    juce::Colour hoverColour { 0xffd8d8d8u };
    juce::Colour badgeColour { 0xffff8a3du };

    const juce::String& shortLabel() const noexcept { return shortText; }
    const juce::String& fullLabel() const noexcept { return fullText; }
    bool showsNewer() const noexcept { return newer; }
    juce::Font font() const;
    // The text drawn at the present width.
    juce::String shownText() const;

    // "v1.4.2" from 1.4.2 or V1.4.2, "v1.4.2+" from 1.4.2-beta.3, "v0.0.0+" from nothing.
    static juce::String shortTextOf (const juce::String& version);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Reads the settings again; the timer calls it.
    void refresh();

    static constexpr int kBadgeRoomPx = 13;

private:
    const UpdateChecker& checker;
    juce::String shortText, fullText;
    bool newer = false;

    void timerCallback() override;
    void showTooltip();
};

namespace chrome
{
// The width of a text in the stamp's font, with its tracking.
float textWidth (const VersionStamp& stamp, const juce::String& text);
}
}
