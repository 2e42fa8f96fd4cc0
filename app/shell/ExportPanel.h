#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk::ui
{
// The card that shows a library export under way: its target, a bar with the share written and
// Cancel. It covers only its own corner of the window, which goes on being used beneath and
// beside it. Message thread.
class ExportPanel : public juce::Component
{
public:
    ExportPanel();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // Shows the panel for a new export to the file named.
    void begin (const juce::String& fileName);
    // The share written, 0 to 1.
    void setFraction (double fraction);

    // Called by Cancel, once per export.
    std::function<void()> onCancel;

    juce::Label title, fileName;
    double progress = 0.0;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton;

    static constexpr int kCardWidth = 420, kCardHeight = 112;

private:
    void cancelNow();
};
}
