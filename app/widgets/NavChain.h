#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vesk::ui
{
// The four numbered steps Session, Capture, Mix, Export: the current one highlighted, a disabled
// one telling why in its tooltip. A click on an enabled step is reported; the chain never switches
// pages itself. Message thread.
class NavChain final : public juce::Component,
                       public juce::TooltipClient
{
public:
    static constexpr int kSteps = 4;

    struct Step
    {
        bool current = false;
        bool enabled = true;
        int page = 0;

        bool operator== (const Step&) const = default;
    };

    struct Metrics
    {
        double labelGap = 0; // from the number disc's area to the label
        double endPad = 0;   // after the label
        double stepGap = 0;  // between two steps
        double width = 0;    // the chain's total width
        bool fits = false;
    };

    NavChain();

    // Called with the index of an enabled step that was clicked.
    std::function<void (int)> onStep;

    std::array<juce::String, kSteps> labels, tooltips, reasons;
    std::array<Step, kSteps> steps;

    int hoveredStep() const noexcept { return hover; }

    // The label widths in the plain font of height 14, rounded up to whole pixels.
    std::array<double, kSteps> stepWidth() const;
    Metrics metrics() const;
    std::array<juce::Rectangle<float>, kSteps> stepBoxes() const;
    // Left and top edges inside, right and bottom outside; -1 over no step.
    int stepAt (juce::Point<float> point) const;

    // The spacing for a chain of the given width whose labels measure labelWidths.
    static Metrics metricsFor (double width, const std::array<double, kSteps>& labelWidths);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

private:
    void setHover (int step);

    int hover = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavChain)
};
}
