/*
 * Stretches a series of dB values over the component as one curve, built afresh from points at
 * each paint, so new points or a new colour show only after a repaint.
 */
#include "app/capture/MiniResponse.h"

#include <algorithm>

MiniResponse::~MiniResponse() = default;

juce::Path MiniResponse::linePath (const std::vector<double>& points, float w, float h)
{
    juce::Path path;
    const auto n = points.size();
    if (n < 2)
        return path;
    constexpr double kTopDb = 3, kSpanDb = 39; // +3 dB down to -36 dB
    for (std::size_t i = 0; i < n; ++i)
    {
        const double v = std::clamp (points[i], kTopDb - kSpanDb, kTopDb);
        // The n - 1 gaps share the width inside a 1 px margin: w = 102 and n = 5 put the points at
        // x = 1, 26, 51, 76 and 101.
        const auto x = static_cast<float> (1 + static_cast<double> (i) * std::max (w - 2.0f, 0.0f) / static_cast<double> (n - 1));
        const auto y = static_cast<float> (2 + (kTopDb - v) * std::max (h - 4.0f, 0.0f) / kSpanDb);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void MiniResponse::paint (juce::Graphics& g)
{
    const auto path = linePath (points, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    if (path.isEmpty())
        return;
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
