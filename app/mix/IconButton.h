#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Mix page's small glyph button: kind 0 draws a plus, any other kind a bin. Message thread.
class IconButton final : public juce::Button
{
public:
    explicit IconButton (int glyphKind);
    ~IconButton() override;

    int kind = 0;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
