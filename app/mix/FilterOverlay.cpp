/*
 * Lays draggable high-pass and low-pass handles over the spectrum, on a logarithmic axis that
 * spans a factor of 1000 from kLowHz. pick() turns a pointer position into a handle number, 1 for
 * high-pass and 2 for low-pass, and the mouse methods build on it. Edits change the overlay's own
 * frequencies and slopes, then go to the owner through onFiltersChanged, with onFilterEditDone
 * marking the end of an edit. paint() derives the shading, curve, handles and labels from the same
 * fields.
 */
#include "app/mix/MixSpectrumView.h"

#include "app/mix/FormatFrequency.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/MixerRange.h"
#include "model/Tr.h"

#include <algorithm>
#include <cmath>

namespace
{
using vesk::mixer::slopeAtStep;
using vesk::mixer::slopeStepIndex;

// A handle catches the pointer this near; an off handle is out of reach.
constexpr float kPickPx = 10.0f;
constexpr float kOffDistance = 1.0e9f;
// Every 26 px of vertical drag is one slope step, downwards steeper.
constexpr float kSlopeDragPx = 26.0f;
// Wheel travel that makes one slope step.
constexpr float kWheelStep = 0.3f;
constexpr int kResponsePoints = 240;
constexpr float kPillWidth = 26.0f, kPillHeight = 40.0f;
// The double-click defaults, the same as a new mix's.
constexpr double kResetHpfHz = 80.0, kResetLpfHz = 8000.0;
constexpr std::int32_t kResetHpfSlope = 24, kResetLpfSlope = 12;
}

SpectrumView::FilterOverlay::FilterOverlay (SpectrumView& view) : owner (view)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

SpectrumView::FilterOverlay::~FilterOverlay() = default;

// Equal ratios cover equal widths: on a 300 px overlay, ten times kLowHz sits at 100. The negated
// test also sends NaN to the left edge.
float SpectrumView::FilterOverlay::handleX (double hz) const
{
    if (! (hz >= kLowHz))
        return 0.0f;
    return static_cast<float> (getWidth() * std::log (std::min (hz, kHighHz) / kLowHz) / std::log (1000.0));
}

// The nearer handle within reach wins and a tie goes to the high-pass: at 8 px from it and 3 px
// from the low-pass the answer is 2.
int SpectrumView::FilterOverlay::pick (float x) const
{
    const float toHigh = hpfOn ? std::abs (x - handleX (hpfHz)) : kOffDistance;
    const float toLow = lpfOn ? std::abs (x - handleX (lpfHz)) : kOffDistance;
    if (toHigh <= kPickPx && toHigh <= toLow)
        return 1;
    if (toLow <= kPickPx)
        return 2;
    return 0;
}

// Returning false lets the pointer through to what lies beneath, so the overlay takes the mouse
// just near an enabled handle and not over a legend chip.
bool SpectrumView::FilterOverlay::hitTest (int x, int y)
{
    if (! active || pick (static_cast<float> (x)) == 0)
        return false;
    return std::none_of (owner.legendAreas.begin(), owner.legendAreas.end(),
                         [x, y] (const juce::Rectangle<int>& chip) { return chip.contains (x, y); });
}

void SpectrumView::FilterOverlay::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.position.x;
    setMouseCursor (pick (hoverX) != 0 ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                       : juce::MouseCursor::CrosshairCursor);
    repaint();
}

void SpectrumView::FilterOverlay::mouseExit (const juce::MouseEvent&)
{
    // Negative means no pointer; paint() tests for it, since pick (-1) could still catch a handle
    // near the left edge.
    hoverX = -1.0f;
    repaint();
}

void SpectrumView::FilterOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (! active)
        return;
    dragging = pick (e.position.x);
    if (dragging != 0)
    {
        // The drag is measured from these two, not from the previous event, so moving back to the
        // starting height restores the starting step.
        dragStartY = e.position.y;
        dragStartSlopeIndex = slopeStepIndex (dragging == 1 ? hpfSlope : lpfSlope);
    }
}

void SpectrumView::FilterOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging == 0 || getWidth() <= 0)
        return;
    // The inverse of handleX(): x 100 on a 300 px width gives 1/3, thus ten times kLowHz. The
    // clamp holds a pointer dragged past an edge to the end of the axis.
    const double fraction = std::clamp (static_cast<double> (e.position.x) / getWidth(), 0.0, 1.0);
    const double hz = kLowHz * std::pow (1000.0, fraction);
    // Rounded to the nearest step, so 13 px already makes one and 60 px makes two.
    const int steps = static_cast<int> (std::lround ((e.position.y - dragStartY) / kSlopeDragPx));
    const auto slope = slopeAtStep (dragStartSlopeIndex + steps);
    if (dragging == 1)
    {
        hpfHz = vesk::mixer::heldHighPassHz (hz, lpfHz);
        hpfSlope = slope;
    }
    else
    {
        lpfHz = vesk::mixer::heldLowPassHz (hz, hpfHz);
        lpfSlope = slope;
    }
    // The owner writes the values back and repaints.
    if (owner.onFiltersChanged)
        owner.onFiltersChanged (hpfHz, hpfSlope, lpfHz, lpfSlope);
}

void SpectrumView::FilterOverlay::mouseUp (const juce::MouseEvent&)
{
    if (dragging == 0)
        return;
    // A press on a handle without any movement also ends here and reports an edit done.
    dragging = 0;
    if (owner.onFilterEditDone)
        owner.onFilterEditDone();
}

// Wheel steps and double-click resets are complete at once, so both callbacks run here, the new
// values ahead of the end of the edit.
void SpectrumView::FilterOverlay::reportChange()
{
    if (owner.onFiltersChanged)
        owner.onFiltersChanged (hpfHz, hpfSlope, lpfHz, lpfSlope);
    if (owner.onFilterEditDone)
        owner.onFilterEditDone();
    repaint();
}

void SpectrumView::FilterOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! active)
        return;
    const int picked = pick (e.position.x);
    if (picked == 1)
    {
        hpfHz = kResetHpfHz;
        hpfSlope = kResetHpfSlope;
    }
    else if (picked == 2)
    {
        lpfHz = kResetLpfHz;
        lpfSlope = kResetLpfSlope;
    }
    else
        return;
    reportChange();
}

void SpectrumView::FilterOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! active || ! (hpfOn || lpfOn))
        return;
    const float dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (dy == 0.0f)
        return;
    wheelAccumulator += dy;
    if (std::abs (wheelAccumulator) < kWheelStep)
        return;
    const int step = wheelAccumulator > 0.0f ? 1 : -1;
    // One step's worth is taken off and the rest carries over: two events of 0.2 make one step and
    // leave 0.1. A single event makes one step at most.
    wheelAccumulator -= kWheelStep * static_cast<float> (step);

    bool highPass = hpfOn;
    if (hpfOn && lpfOn)
        highPass = std::abs (e.position.x - handleX (hpfHz)) <= std::abs (e.position.x - handleX (lpfHz));
    auto& slope = highPass ? hpfSlope : lpfSlope;
    slope = slopeAtStep (slopeStepIndex (slope) + step);
    reportChange();
}

juce::String SpectrumView::FilterOverlay::labelText (const char* filter, double hz, std::int32_t slope) const
{
    return korvell::appkit::i18n::fill (vesk::tr ("{filter} {frequency} \xc2\xb7 {slope} dB/oct"),
                                        { { "filter", vesk::tr (filter) },
                                          { "frequency", korvell::appkit::fromUtf8 (formatFrequency (hz)) },
                                          { "slope", juce::String (slope) } });
}

SpectrumView::FilterOverlay::LabelBoxes SpectrumView::FilterOverlay::labelBoxes() const
{
    LabelBoxes boxes;
    if (! active)
        return boxes;
    const juce::Font font (10.0f, juce::Font::bold);
    const float left = 0.0f, right = static_cast<float> (getWidth());
    const float top = static_cast<float> (getHeight()) - 30.0f;
    // Tries the side named by rightFirst, 6 px from the handle, and flips when that does not fit.
    // On a 300 px overlay an 80 px label has hi 218; a high-pass handle at 250 wants 256, so the
    // label goes to 164.
    const auto place = [&] (const juce::String& text, float handle, bool rightFirst)
    {
        const float width = std::ceil (font.getStringWidthFloat (text)) + 2.0f;
        // hi is kept from falling below lo, which std::clamp requires, even when the label is
        // wider than the overlay.
        const float lo = left + 2.0f, hi = std::max (right - 2.0f - width, left + 2.0f);
        const float first = rightFirst ? handle + 6.0f : handle - 6.0f - width;
        const float second = rightFirst ? handle - 6.0f - width : handle + 6.0f;
        const float x = (first >= lo && first <= hi) ? first : second;
        return juce::Rectangle<float> (std::clamp (x, lo, hi), top, width, 12.0f);
    };
    if (hpfOn)
        boxes.hpf = place (labelText ("HPF", hpfHz, hpfSlope), handleX (hpfHz), true);
    if (lpfOn)
        boxes.lpf = place (labelText ("LPF", lpfHz, lpfSlope), handleX (lpfHz), false);
    // The boxes are 12 px high, so 14 px up leaves a 2 px gap.
    if (hpfOn && lpfOn && boxes.hpf.intersects (boxes.lpf))
        boxes.lpf.translate (0.0f, -14.0f);
    return boxes;
}

void SpectrumView::FilterOverlay::paint (juce::Graphics& g)
{
    if (! active || ! (hpfOn || lpfOn))
        return;
    for (const auto& chip : owner.legendAreas)
        g.excludeClipRegion (chip);

    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.28f));
    if (hpfOn)
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, handleX (hpfHz), h));
    if (lpfOn)
    {
        const float from = handleX (lpfHz);
        g.fillRect (juce::Rectangle<float> (from, 0.0f, std::max (0.0f, w - from), h));
    }

    juce::Path response;
    for (int i = 0; i <= kResponsePoints; ++i)
    {
        const double f = kLowHz * std::pow (1000.0, static_cast<double> (i) / kResponsePoints);
        double gain = 1.0;
        // gain is a power ratio: for one filter it is 1/2, about -3 dB, at the cut-off. One octave
        // below the high-pass with a slope of 24, the power term is 2^8 = 256, so the gain is
        // 1/257, about -24 dB.
        if (hpfOn)
            gain *= 1.0 / (1.0 + std::pow (hpfHz / f, hpfSlope / 3.0));
        if (lpfOn)
            gain *= 1.0 / (1.0 + std::pow (f / lpfHz, lpfSlope / 3.0));
        // The small addend keeps the logarithm finite when the gain underflows to 0; the curve
        // then bottoms out at -120 dB.
        const double db = std::clamp (10.0 * std::log10 (gain + 1.0e-12), -200.0, kTopDb);
        const juce::Point<float> p (area.getX() + w * static_cast<float> (i) / kResponsePoints, yOfLevel (area, db));
        if (i == 0)
            response.startNewSubPath (p);
        else
            response.lineTo (p);
    }
    g.setColour (colour.withAlpha (0.85f));
    g.strokePath (response, juce::PathStrokeType (1.6f));

    const int hovered = hoverX >= 0.0f ? pick (hoverX) : 0;
    const float cy = area.getCentreY();
    const auto drawHandle = [&] (double hz, std::int32_t slope, bool isHovered)
    {
        const float hx = handleX (hz);
        g.setColour (colour.withAlpha (isHovered ? 1.0f : 0.85f));
        g.drawLine (hx, 0.0f, hx, h, 1.0f);
        const juce::Rectangle<float> pill (hx - 0.5f * kPillWidth, cy - 0.5f * kPillHeight, kPillWidth, kPillHeight);
        g.setColour (colour.withAlpha (isHovered ? 1.0f : 0.9f));
        g.fillRoundedRectangle (pill, 5.0f);

        const float top = pill.getY();
        juce::Path arrows;
        // The offsets mirror each other about the middle of a 40 px pill (8.24 + 31.76 = 40), so
        // they have to change with kPillHeight.
        arrows.addTriangle (hx - 3.2f, top + 8.24f, hx + 3.2f, top + 8.24f, hx, top + 3.76f);
        arrows.addTriangle (hx - 3.2f, top + 31.76f, hx + 3.2f, top + 31.76f, hx, top + 36.24f);
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        g.fillPath (arrows);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (juce::String (slope), pill, juce::Justification::centred, false);
    };
    if (hpfOn)
        drawHandle (hpfHz, hpfSlope, hovered == 1);
    if (lpfOn)
        drawHandle (lpfHz, lpfSlope, hovered == 2);

    // labelBoxes() measures the same labelText() strings in the same 10 px bold font, so a font
    // change has to be made in both places.
    const auto boxes = labelBoxes();
    g.setColour (colour);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    if (hpfOn)
        g.drawText (labelText ("HPF", hpfHz, hpfSlope), boxes.hpf, juce::Justification::centredLeft, false);
    if (lpfOn)
        g.drawText (labelText ("LPF", lpfHz, lpfSlope), boxes.lpf, juce::Justification::centredLeft, false);
}
