#pragma once

#include "kit/appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::ui
{
// The header's audio-device button: the device's name and rate in a rounded outline, orange
// while no remembered device is open. Message thread.
class DeviceButton final : public juce::Button
{
public:
    DeviceButton();

    // Takes the header's colours, typeface and tracking.
    void setTheme (const korvell::appkit::chrome::ChromeTheme& theme);
    const korvell::appkit::chrome::ChromeTheme& chromeTheme() const noexcept { return theme; }

    void setLabel (const juce::String& text, bool needsAttention);
    const juce::String& labelText() const noexcept { return label; }
    bool needsAttention() const noexcept { return attention; }

    juce::Font font() const;
    // The label's width in the button's font with its tracking, rounded up, plus 20 of outline room.
    int preferredWidth() const;

    void paintButton (juce::Graphics& g, bool over, bool down) override;

private:
    korvell::appkit::chrome::ChromeTheme theme;
    juce::String label;
    bool attention = false;
};
}
