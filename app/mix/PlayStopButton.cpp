/*
 * Paints a rounded button whose fill and symbol both follow the public playing flag, which is read
 * at each paint, so setting it shows nothing until a repaint.
 */
#include "app/mix/PlayStopButton.h"

namespace
{
const juce::Colour kStopFill { 0xffb63a34u };
const juce::Colour kPlayFill { 0xff2f7d43u };
}

PlayStopButton::PlayStopButton() : juce::Button ("playstop") {}

PlayStopButton::~PlayStopButton() = default;

void PlayStopButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const float cx = r.getCentreX(), cy = r.getCentreY();

    auto fill = playing ? kStopFill : kPlayFill;
    if (down)
        fill = fill.darker (0.25f);
    else if (highlighted)
        fill = fill.brighter (0.12f);
    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    g.setColour (juce::Colours::white);
    if (playing)
    {
        g.fillRect (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
        return;
    }
    juce::Path triangle;
    // The tip reaches 9 px right and the base 6 px left, which puts the centroid, (-6 - 6 + 9) /
    // 3, just 1 px off centre.
    triangle.addTriangle (cx - 6.0f, cy - 7.5f, cx - 6.0f, cy + 7.5f, cx + 9.0f, cy);
    g.fillPath (triangle);
}
