#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk::ui
{
// The card over the dimmed window while a pack opens: its name, a running bar and Cancel. It
// takes the mouse, so nothing beneath can be clicked while it shows. Message thread.
class PackOpenPanel : public juce::Component
{
public:
    PackOpenPanel();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void visibilityChanged() override;

    // Called by Cancel (and Escape) once per opening.
    std::function<void()> onCancel;

    juce::Label title, fileName;
    // Stays -1: the bar runs without a known fraction.
    double progress = -1.0;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton;

    static constexpr int kCardWidth = 460, kCardHeight = 136;

private:
    void cancelNow();
    juce::Point<int> cardOrigin() const noexcept;
};
}
