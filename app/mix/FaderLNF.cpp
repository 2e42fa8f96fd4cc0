/*
 * Paints a vertical slider from back to front: the track, the marks, then the thumb with its
 * shadow and accent line. Any other style goes straight to the JUCE base class. Nothing is kept
 * between calls; the geometry comes from the slider's bounds and from sliderPos, the thumb's
 * centre in pixels.
 */
#include "app/mix/FaderLNF.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kTrack { 0xff0e1013u };
const juce::Colour kThumbTop { 0xff3d434cu };
const juce::Colour kThumbBottom { 0xff22262cu };
constexpr float kThumbHeight = 17.0f;
constexpr float kThumbCorner = 3.5f;
// Marks at every fifth of the travel; on the mixer's -24..+6 dB faders that is every 6 dB, and
// the brighter mark at 24/30 of the travel sits at 0 dB.
constexpr int kMarkSpan = 30;
constexpr int kMarkStep = 6;
// Has to be a multiple of kMarkStep within kMarkSpan, or the drawing loop never meets it and no
// mark is bright.
constexpr int kUnityMark = 24;
}

FaderLNF::~FaderLNF() = default;

void FaderLNF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                 juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const float cx = static_cast<float> (x) + 0.5f * static_cast<float> (width);
    const float top = static_cast<float> (y);
    const float h = static_cast<float> (height);
    const float bottom = top + h;

    const juce::Rectangle<float> track (cx - 3.0f, top, 6.0f, h);
    g.setColour (kTrack);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (track, 3.0f, 1.0f);

    for (int k = 0; k <= kMarkSpan; k += kMarkStep)
    {
        // Mark 0 lies at the bottom and 30 at the top; with y 0 and a height of 200, mark 24 lands
        // at 200 - 160 = 40. Truncation puts the lines on whole pixels.
        const float markY = std::trunc (bottom - static_cast<float> (k) / static_cast<float> (kMarkSpan) * h);
        g.setColour (juce::Colours::white.withAlpha (k == kUnityMark ? 0.28f : 0.1f));
        g.drawLine (cx - 8.0f, markY, cx + 8.0f, markY, 1.0f);
    }

    const float m = std::min (30.0f, static_cast<float> (width - 4));
    const juce::Rectangle<float> thumb (cx - 0.5f * m, sliderPos - 0.5f * kThumbHeight, m, kThumbHeight);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.5f), kThumbCorner);

    g.setGradientFill (juce::ColourGradient::vertical (kThumbTop, thumb.getY(), kThumbBottom, thumb.getBottom()));
    g.fillRoundedRectangle (thumb, kThumbCorner);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (thumb, kThumbCorner, 1.0f);

    // Inset by 3 px at each end, the line is 24 px long on a full thumb; a slider 10 px wide or
    // less leaves no room for it.
    if (m - 6.0f > 0.0f)
    {
        g.setColour (accent);
        g.fillRect (juce::Rectangle<float> (thumb.getX() + 3.0f, sliderPos - 1.0f, m - 6.0f, 2.0f));
    }
}
