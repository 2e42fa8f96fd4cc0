/*
 * Draws a toggle button whose icon is a small response curve. paintButton() takes its colours from
 * the toggle state and has iconPath() build the curve for the full bounds; both inset those bounds
 * by 1 px, which keeps the line aligned with the rounded box.
 */
#include "app/mix/FilterIconButton.h"

#include <algorithm>

namespace
{
const juce::Colour kOffFill { 0xff2b2f36u };
const juce::Colour kOffInk { 0xff808080u };
constexpr float kCorner = 3.0f;
}

FilterIconButton::FilterIconButton (const juce::String& name, Kind kind) : juce::Button (name), filterKind (kind)
{
    setClickingTogglesState (true);
}

FilterIconButton::~FilterIconButton() = default;

juce::Path FilterIconButton::iconPath (juce::Rectangle<float> bounds, Kind kind)
{
    const auto r = bounds.reduced (1.0f);
    const float x0 = r.getX() + 4.0f;
    const float y0 = r.getY() + 3.0f;
    // A 28 x 20 box gives w 18 and h 12, with the flat line at y 10 and the low end at y 15. The
    // floor of 0 stops a tiny button from turning the curve back on itself.
    const float w = std::max (0.0f, r.getWidth() - 8.0f);
    const float h = std::max (0.0f, r.getHeight() - 6.0f);
    const float yb = y0 + h - 1.0f;
    const float ym = y0 + h / 2.0f;
    const float xr = x0 + w;

    juce::Path p;
    if (kind == Kind::highPass)
    {
        // The curve climbs over the first 26 % of the width and then runs level; the other branch
        // is its mirror image.
        p.startNewSubPath (x0, yb);
        p.cubicTo (x0 + 0.10f * w, yb, x0 + 0.12f * w, ym, x0 + 0.26f * w, ym);
        p.lineTo (xr, ym);
    }
    else
    {
        p.startNewSubPath (x0, ym);
        p.lineTo (xr - 0.26f * w, ym);
        p.cubicTo (xr - 0.12f * w, ym, xr - 0.10f * w, yb, xr, yb);
    }
    return p;
}

void FilterIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const bool on = getToggleState();

    g.setColour (on ? colour.withAlpha (0.9f) : kOffFill);
    g.fillRoundedRectangle (r, kCorner);
    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.14f : 0.08f));
        g.fillRoundedRectangle (r, kCorner);
    }

    g.setColour (on ? juce::Colours::black : kOffInk.brighter (0.1f));
    g.strokePath (iconPath (getLocalBounds().toFloat(), filterKind),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
