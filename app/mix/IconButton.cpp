/*
 * Draws a flat icon button: a plus sign for kind 0 and a lidded bin for any other kind, over a
 * light box that shows hover and press.
 */
#include "app/mix/IconButton.h"

namespace
{
const juce::Colour kIdleGlyph { 0xff808080u };
}

IconButton::IconButton (int glyphKind) : juce::Button ("icon"), kind (glyphKind) {}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (2.0f);
    const float cx = r.getCentreX(), cy = r.getCentreY();

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.16f : 0.09f));
        g.fillRoundedRectangle (r, 3.0f);
    }
    g.setColour (highlighted ? juce::Colours::white : kIdleGlyph);

    if (kind == 0)
    {
        g.drawLine (cx - 5.0f, cy, cx + 5.0f, cy, 1.6f);
        g.drawLine (cx, cy - 5.0f, cx, cy + 5.0f, 1.6f);
        return;
    }

    // The bin is placed around this line, one pixel below the centre: its body reaches 4.5 px up
    // and down, and the lid's handle sits 6.48 px above.
    const float b = cy + 1.0f;
    g.drawLine (cx - 5.4f, b - 4.5f, cx + 5.4f, b - 4.5f, 1.4f);
    g.drawLine (cx - 1.98f, b - 6.48f, cx + 1.98f, b - 6.48f, 1.4f);
    // Left open at the top, because the lid line drawn at the same height closes it.
    juce::Path can;
    can.startNewSubPath (cx - 4.05f, b - 4.5f);
    can.lineTo (cx - 3.24f, b + 4.5f);
    can.lineTo (cx + 3.24f, b + 4.5f);
    can.lineTo (cx + 4.05f, b - 4.5f);
    g.strokePath (can, juce::PathStrokeType (1.3f));
    g.drawLine (cx - 1.35f, b - 2.52f, cx - 1.35f, b + 2.88f, 1.0f);
    g.drawLine (cx + 1.35f, b - 2.52f, cx + 1.35f, b + 2.88f, 1.0f);
}
