/*
 * Paints a rotary slider back to front in one pass: disc, full arc, value arc, pointer, then the
 * slider's text on top. Every radius comes from the largest circle that fits the bounds inside a 3
 * px margin, and nothing is kept between calls, so sliders of different sizes can share it.
 */
#include "app/mix/KnobLNF.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kBody { 0xff262a33u };
const juce::Colour kTrack { 0x33ffffffu };
constexpr float kArcThickness = 2.6f;
constexpr float kPointerThickness = 2.2f;
constexpr float kValueFont = 11.0f, kSmallestValueFont = 8.0f;

// Angles run clockwise from the top, as in JUCE's arcs: 0 gives (0, -1), straight up, and a
// quarter turn gives (1, 0), to the right.
juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angle)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
}
}

KnobLNF::~KnobLNF() = default;

void KnobLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float startAngle, float endAngle, juce::Slider& slider)
{
    // Clamped at zero so that a slider under 6 px never gives a negative radius.
    const juce::Rectangle<float> b (static_cast<float> (x + 3), static_cast<float> (y + 3),
                                    std::max (0.0f, static_cast<float> (width - 6)),
                                    std::max (0.0f, static_cast<float> (height - 6)));
    const auto c = b.getCentre();
    const float r = 0.5f * std::min (b.getWidth(), b.getHeight());
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (kBody);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    const juce::PathStrokeType stroke (kArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float arcRadius = std::max (0.0f, r - 2.0f);
    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (kTrack);
    g.strokePath (track, stroke);

    // Linear between the end angles: from 4 to 9 radians, a position of 0.5 points at 6.5.
    const float a = startAngle + sliderPos * (endAngle - startAngle);
    if (sliderPos > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, a, true);
        g.setColour (fill);
        g.strokePath (value, stroke);
    }

    g.setColour (fill);
    g.drawLine (juce::Line<float> (onCircle (c, 0.35f * r, a), onCircle (c, r - 4.0f, a)), kPointerThickness);

    g.setColour (juce::Colour (0xffffffffu).withAlpha (0.92f));
    // The whole value with its unit: the font gives way on a small knob rather than cut the text.
    const auto text = slider.getTextFromValue (slider.getValue());
    // Tries 11, 10.5 and so on down to 8; text still too wide there may be squeezed to 75 % of its
    // width.
    float size = kValueFont;
    while (size > kSmallestValueFont && juce::Font (size, juce::Font::bold).getStringWidthFloat (text) > b.getWidth())
        size -= 0.5f;
    g.setFont (juce::Font (size, juce::Font::bold));
    g.drawFittedText (text, b.toNearestInt(), juce::Justification::centred, 1, 0.75f);
}
