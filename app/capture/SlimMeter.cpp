/*
 * Paints three layers, back to front: the empty track, the target zone over it, and the level bar
 * on top when the meter is active.
 */
#include "app/capture/SlimMeter.h"

#include "app/widgets/CaptureUi.h"

#include <algorithm>

namespace
{
// paint() holds the zone's edges as literals, (60 - 26) / 60 = 0.56667 and (60 - 12) / 60 = 0.8,
// so a changed limit must be changed there too.
constexpr float kFloorDb = -60, kZoneLowDb = -26, kZoneHighDb = -12;
}

SlimMeter::~SlimMeter() = default;

juce::Colour SlimMeter::barColour (float levelDb)
{
    if (levelDb >= kZoneLowDb && levelDb <= kZoneHighDb)
        return captureui::kGreen;
    return levelDb > kZoneHighDb ? juce::Colour (0xffef5350u) : juce::Colour (0xff5a5a66u);
}

void SlimMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float y0 = (h - 8) / 2;
    g.setColour (juce::Colour (0xff24242du));
    g.fillRoundedRectangle (0, y0, w, 8, 4);

    // The zone's edges sit where -26 dB and -12 dB fall on the -60 to 0 dB scale.
    const juce::Rectangle<float> zone (0.56667f * w, y0 - 3, (0.8f - 0.56667f) * w, 14);
    g.setColour (captureui::kGreen.withAlpha (0.14f));
    g.fillRoundedRectangle (zone, 4);
    g.setColour (juce::Colour (0xff4d7a50u));
    g.drawRoundedRectangle (zone, 4, 1);

    // Written as a negation so that a NaN level also draws no bar.
    if (! active || ! (level > kFloorDb))
        return;
    g.setColour (barColour (level));
    // A level of -15 fills 45 / 60 = 0.75 of the width; above 0 dB the bar stays full.
    g.fillRoundedRectangle (0, y0, w * (std::min (level, 0.0f) - kFloorDb) / -kFloorDb, 8, 4);
}
