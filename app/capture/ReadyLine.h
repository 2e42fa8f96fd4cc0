#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string>

// The four ready checks in one line ("✓ Device (Setup) · ✗ Rig described ..."), or one message in
// their place; an unticked item is a link. Message thread.
class ReadyLine final : public juce::Component
{
public:
    ReadyLine();
    ~ReadyLine() override;

    std::array<std::string, 4> labels;
    std::array<bool, 4> ok {};
    std::string message; // when not empty it replaces the four items
    std::function<void (int)> onClick;
    int hover = -1;

    // The width the line needs at its largest font, rounded up, plus 4.
    int preferredWidth() const;
    // The largest of 14.5 down to 11.5 in half steps at which the items fit the width; 11 when none does.
    float fittedHeight (float width) const;
    // The item under a point: -1 with a message or on a ticked item.
    int hitItem (juce::Point<float> point) const;
    // Each item's rectangle at the fitted font.
    std::array<juce::Rectangle<float>, 4> itemRects() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String itemText (int i) const;
    float itemsWidth (const juce::Font& font) const;
};
