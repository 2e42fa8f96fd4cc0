/*
 * Draws the shape that hangs below the header's band and hosts one mark inside it. The outline is
 * a free function that extends a path its caller has begun, and painting closes it up through the
 * band. The mark is borrowed, not owned: a component listener clears the pointer if the mark is
 * deleted first, and the destructor unregisters if the blister goes first.
 */
#include "kit/appkit/BrandBlister.h"

namespace korvell::appkit::chrome
{
namespace
{
// The shoulders are smoothstep curves 30 px wide, drawn in 30 straight pieces.
constexpr int kShoulderSteps = 30;
constexpr float kShoulderPx = 30.0f;
constexpr float kShoulderInsetPx = 12.0f;
constexpr float kWideInset = 47.0f, kNarrowInset = 5.0f;

// Runs from 0 to 1 with no slope at either end, so a shoulder meets the flat lines without a
// corner.
float smoothstep (float t) { return t * t * (3.0f - 2.0f * t); }
}

void blisterOutline (juce::Path& path, bool wide, float x0, float width, float top, float bottom)
{
    // The path's current point should already be at x0 and top, because both branches start with a
    // line from there.
    if (wide)
    {
        path.lineTo (x0 + kShoulderInsetPx, top);
        for (int i = 1; i <= kShoulderSteps; ++i)
        {
            const auto t = static_cast<float> (i) / kShoulderSteps;
            path.lineTo (x0 + kShoulderInsetPx + kShoulderPx * t, top + (bottom - top) * smoothstep (t));
        }
    }
    else
    {
        path.lineTo (x0, bottom);
    }

    // With x0 at 0 and a width of 200, the flat bottom ends at 158, the shoulder at 188 and the
    // last line at 200. A wide outline needs 84 px for its two sides, or the bottom would run
    // backwards.
    const auto e = x0 + width - kShoulderInsetPx - kShoulderPx;
    path.lineTo (e, bottom);
    for (int i = 1; i <= kShoulderSteps; ++i)
    {
        const auto t = static_cast<float> (i) / kShoulderSteps;
        // Feeding in 1 - t mirrors the left shoulder, so the curve climbs from bottom to top.
        path.lineTo (e + kShoulderPx * t, top + (bottom - top) * smoothstep (1.0f - t));
    }
    path.lineTo (x0 + width, top);
}

BrandBlister::BrandBlister (const HeaderMetrics& metricsToUse, const ChromeTheme& themeToUse)
    : metrics (metricsToUse), theme (themeToUse)
{
    setInterceptsMouseClicks (false, true);
}

BrandBlister::~BrandBlister()
{
    if (held != nullptr)
        held->removeComponentListener (this);
}

void BrandBlister::setMark (BlisterMark* mark)
{
    // Handing over the mark already held skips the release and just applies the inset and bounds
    // again.
    if (held != nullptr && held != mark)
    {
        held->removeComponentListener (this);
        removeChildComponent (held);
        held->setInset (held->inset(), false);
    }
    held = mark;
    if (held == nullptr)
        return;
    held->setInset (metrics.wideBlister ? kWideInset : kNarrowInset, true);
    addAndMakeVisible (held);
    // Needed because the mark's owner may delete it while it is still held here.
    held->addComponentListener (this);
    held->setBounds (getLocalBounds());
}

void BrandBlister::paint (juce::Graphics& g)
{
    juce::Path shape;
    shape.startNewSubPath (0.0f, metrics.barHeight);
    blisterOutline (shape, metrics.wideBlister, 0.0f, static_cast<float> (getWidth()), metrics.barHeight,
                    static_cast<float> (getHeight() - 1));
    shape.lineTo (static_cast<float> (getWidth()), 0.0f);
    shape.lineTo (0.0f, 0.0f);
    shape.closeSubPath();
    g.setColour (theme.background);
    g.fillPath (shape);
}

void BrandBlister::resized()
{
    if (held != nullptr)
        held->setBounds (getLocalBounds());
}

void BrandBlister::componentBeingDeleted (juce::Component& component)
{
    // Once cleared, neither a later resize nor the destructor reaches into the deleted mark.
    if (&component == held)
        held = nullptr;
}
}
