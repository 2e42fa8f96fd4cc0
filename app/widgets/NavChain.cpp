/*
 * Lays out, draws and hit-tests a row of numbered pills. The label widths go into metricsFor,
 * which picks the spacing, and stepBoxes turns both into the rectangles that painting, clicking,
 * hovering and tooltips share, so what is drawn and what reacts agree. No geometry is cached:
 * labels, steps and size are read afresh on each call, so code that changes the public arrays must
 * also repaint the chain. The hover index changes through setHover alone.
 */
#include "app/widgets/NavChain.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"

#include <cmath>

namespace vesk::ui
{
namespace
{
// A step: a 30 px high pill holding a 24 px number disc 6 px from its left and 3 px from its top.
constexpr float kBoxHeight = 30.0f;
constexpr float kDiscSize = 24.0f;
constexpr float kDiscInset = 6.0f;
// Half the box height, which makes both ends semicircles.
constexpr float kCorner = 15.0f;
constexpr float kLabelHeight = 14.0f;
constexpr float kNumberHeight = 13.0f;
constexpr double kDiscArea = 30.0; // the part of a box before the label gap

// The two fades multiply: a disabled step in a disabled chain shows at about 0.16.
constexpr float kDisabledStepAlpha = 0.35f;
constexpr float kDisabledChainAlpha = 0.45f;
constexpr float kCurrentFillAlpha = 0.16f;
constexpr float kHoverEdgeBrighten = 0.4f;

// The labels plus a fixed cost per step, without the gaps between steps.
double sumOf (const std::array<double, NavChain::kSteps>& widths, double perStep)
{
    double sum = 0;
    for (double w : widths)
        sum += w + perStep;
    return sum;
}
}

NavChain::NavChain()
{
    for (int i = 0; i < kSteps; ++i)
        steps[static_cast<std::size_t> (i)] = { i == 0, true, i };
}

std::array<double, NavChain::kSteps> NavChain::stepWidth() const
{
    const juce::Font font (kLabelHeight, juce::Font::plain);
    std::array<double, kSteps> widths {};
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, labels[i], 0.0f, 0.0f);
        // Rounded up so that a label is not cut short by a fraction of a pixel.
        widths[i] = std::ceil (static_cast<double> (glyphs.getBoundingBox (0, -1, true).getWidth()));
    }
    return widths;
}

NavChain::Metrics NavChain::metricsFor (double width, const std::array<double, kSteps>& w)
{
    constexpr double n = kSteps;
    // 40 is the disc area of 30 plus a label gap of 10, and 16 the end pad. Four steps have three
    // gaps, hence one gap is taken off. Labels totalling 200 give 460 here and 402 for the compact
    // spacing.
    const double full = sumOf (w, 40 + 16) + 12 * n - 12;
    const double compact = sumOf (w, 36 + 10) + 6 * n - 6;

    if (width >= full)
        return { 10, 16, 12, full, true };
    // Spacing shrinks no further than this; a narrower chain keeps the compact width and reports
    // that it does not fit.
    if (width <= compact)
        return { 6, 10, 6, compact, width == compact };

    // Between the limits all three spacings grow together. With labels of 200 and a width of 431,
    // t is 0.5, the spacings are 8, 13 and 9, and the sum is 431 again; the min keeps rounding
    // from exceeding the width.
    const double t = (width - compact) / (full - compact);
    Metrics m { 6 + 4 * t, 10 + 6 * t, 6 + 6 * t, 0, true };
    m.width = std::min (width, sumOf (w, kDiscArea + m.labelGap + m.endPad) + n * m.stepGap - m.stepGap);
    return m;
}

NavChain::Metrics NavChain::metrics() const
{
    return metricsFor (getWidth(), stepWidth());
}

std::array<juce::Rectangle<float>, NavChain::kSteps> NavChain::stepBoxes() const
{
    const auto widths = stepWidth();
    // Not metrics(), which would measure the labels a second time.
    const auto m = metricsFor (getWidth(), widths);
    const float top = (static_cast<float> (getHeight()) - kBoxHeight) / 2.0f;

    std::array<juce::Rectangle<float>, kSteps> boxes;
    double x = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const double boxWidth = widths[i] + kDiscArea + m.labelGap + m.endPad;
        boxes[i] = { std::floor (static_cast<float> (x)), top, std::floor (static_cast<float> (boxWidth)), kBoxHeight };
        // The unrounded position is carried on, so the flooring of one box does not add up over
        // the next ones.
        x += boxWidth + m.stepGap;
    }
    return boxes;
}

int NavChain::stepAt (juce::Point<float> point) const
{
    const auto boxes = stepBoxes();
    for (int i = 0; i < kSteps; ++i)
        if (boxes[static_cast<std::size_t> (i)].contains (point))
            return i;
    return -1;
}

void NavChain::setHover (int step)
{
    if (step == hover)
        return;
    hover = step;
    // A disabled step is still stored as hovered, but gets the normal cursor and no highlight.
    const bool pointing = hover >= 0 && steps[static_cast<std::size_t> (hover)].enabled;
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void NavChain::mouseMove (const juce::MouseEvent& e)
{
    setHover (isEnabled() ? stepAt (e.position) : -1);
}

void NavChain::mouseExit (const juce::MouseEvent&)
{
    setHover (-1);
}

void NavChain::mouseUp (const juce::MouseEvent& e)
{
    // The release point decides the step. The test for -1 must come before the array access, and a
    // drag does not count as a click.
    const int step = stepAt (e.position);
    if (! isEnabled() || step < 0 || ! steps[static_cast<std::size_t> (step)].enabled || ! e.mouseWasClicked())
        return;
    if (onStep)
        onStep (step);
}

void NavChain::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : kDisabledChainAlpha);
    // Drops a highlight and hand cursor left from before; the next mouse move sets them again if
    // the chain is enabled.
    setHover (-1);
}

void NavChain::paint (juce::Graphics& g)
{
    using namespace captureui;
    const auto& violet = korvell::appkit::brand::violet;
    const auto m = metrics();
    const auto boxes = stepBoxes();
    const juce::Font numberFont (kNumberHeight, juce::Font::bold);
    const juce::Font labelFont (kLabelHeight, juce::Font::plain);

    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        const auto& step = steps[i];
        const auto box = boxes[i];
        const bool hovered = hover == static_cast<int> (i) && step.enabled;

        // The layer fades the finished step as one picture, so the disc does not let the fill and
        // outline beneath show through.
        if (! step.enabled)
            g.beginTransparencyLayer (kDisabledStepAlpha);

        juce::Colour edge = kChipEdge;
        if (step.current)
        {
            g.setColour (violet.withAlpha (kCurrentFillAlpha));
            g.fillRoundedRectangle (box, kCorner);
            edge = violet;
        }
        else if (hovered)
        {
            g.setColour (kChip);
            g.fillRoundedRectangle (box, kCorner);
            edge = kChipEdge.brighter (kHoverEdgeBrighten);
        }
        g.setColour (edge);
        // Moved in by half a pixel so the one-pixel line lies wholly inside the box.
        g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (0.0f, box.getWidth() - 1.0f),
                                std::max (0.0f, box.getHeight() - 1.0f), kCorner, 1.0f);

        const juce::Rectangle<float> disc (box.getX() + kDiscInset, box.getY() + 3.0f, kDiscSize, kDiscSize);
        g.setColour (step.current ? violet : kEdge);
        g.fillEllipse (disc);
        g.setColour (step.current ? kInk : kDim);
        g.setFont (numberFont);
        g.drawText (juce::String (static_cast<int> (i) + 1), disc, juce::Justification::centred, false);

        const float labelLeft = box.getX() + static_cast<float> (kDiscArea + m.labelGap);
        const juce::Rectangle<float> labelArea (labelLeft, box.getY(), std::max (0.0f, box.getRight() - labelLeft), box.getHeight());
        g.setColour (step.current || hovered ? kText : kDim);
        g.setFont (labelFont);
        g.drawText (labels[i], labelArea, juce::Justification::centredLeft, true);

        if (! step.enabled)
            g.endTransparencyLayer();
    }
}

juce::String NavChain::getTooltip()
{
    // The tooltip query carries no position, so the mouse is asked for it.
    const int step = stepAt (getMouseXYRelative().toFloat());
    if (step < 0)
        return {};
    const auto i = static_cast<std::size_t> (step);
    // A disabled step without a reason falls back to its ordinary tooltip.
    if (! steps[i].enabled && reasons[i].isNotEmpty())
        return reasons[i];
    return tooltips[i];
}
}
