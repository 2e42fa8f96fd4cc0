#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A strip's high-pass or low-pass switch, drawn as the shape of the filter's response. Its toggle
// state is the filter's on flag; a click toggles it. Message thread.
class FilterIconButton final : public juce::Button
{
public:
    enum class Kind
    {
        highPass,
        lowPass
    };

    FilterIconButton (const juce::String& name, Kind kind);
    ~FilterIconButton() override;

    Kind kind() const noexcept { return filterKind; }

    // The fill while on; the strip sets its own colour.
    juce::Colour colour { 0xffff8a3du };

    // The response line in its box, for the given bounds.
    static juce::Path iconPath (juce::Rectangle<float> bounds, Kind kind);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Kind filterKind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterIconButton)
};
