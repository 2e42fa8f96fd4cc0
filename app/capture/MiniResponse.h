#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A small response line in dB at equally spaced positions, +3 dB at the top and -36 dB at the
// bottom. Message thread.
class MiniResponse final : public juce::Component
{
public:
    MiniResponse() = default;
    ~MiniResponse() override;

    std::vector<double> points;
    juce::Colour colour { 0xff81c784u };

    // The line through the points in a w x h area; empty for fewer than two points.
    static juce::Path linePath (const std::vector<double>& points, float w, float h);

    void paint (juce::Graphics&) override;
};
