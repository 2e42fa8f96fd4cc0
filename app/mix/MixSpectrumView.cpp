/*
 * Draws the plot and turns pointer positions back into user actions through the same axis mapping:
 * log frequency across, decibels up. A paint lays down bands, grid, curves, live curve, gear,
 * legend and readout in that order, and leaves the chip rectangles and the legend's lower edge
 * behind. The press handler reads those rectangles, so a click is judged by the last picture
 * drawn. Pointer moves just store the position and ask for a repaint, from which the gear's
 * highlight and the readout follow.
 */
#include "app/mix/MixSpectrumView.h"

#include "app/mix/FormatFrequency.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kBackground { 0xff16181du };
const juce::Colour kCut { 0xffff0000u };
const juce::Colour kBoost { 0xff32cd32u };
const juce::Colour kGrey { 0xff808080u };
const juce::Colour kLive { 0xff5ad1ffu };
const juce::Colour kDot { 0xffff8a3du };
// Equals kTopDb - kBottomDb, 6 - (-48); yOfLevel and curveAt both scale by it, so it has to change
// together with those limits.
constexpr double kSpanDb = 54.0;      // -48 .. +6 dB
// The ratio of the axis ends, 20000 / 20, whose logarithm spans the full width. It must follow
// kLowHz and kHighHz.
constexpr double kDecades = 1000.0;   // 20 Hz .. 20 kHz
// The interference bands: cancellation shades red from -3 dB on, summing above 1.5 dB green.
constexpr double kCutFromDb = -3.0;
constexpr double kBoostFromDb = 1.5;
// A click picks the curve nearest the pointer's level, when nearer than this.
constexpr double kPickDb = 9.0;
// The curve columns a click is read against: the mixer hands 256 points.
constexpr int kLastColumn = 255;
constexpr float kLegendFont = 10.0f;
constexpr int kLegendRowPitch = 18;
constexpr int kChipHeight = 15;

bool inGear (juce::Point<float> p)
{
    const int x = static_cast<int> (p.x), y = static_cast<int> (p.y);
    return SpectrumView::gearArea().contains (x, y);
}
}

SpectrumView::SpectrumView() : overlay (*this)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    addAndMakeVisible (overlay);
}

SpectrumView::~SpectrumView() = default;

korvell::blend::CurveOptions SpectrumView::curveOptions()
{
    korvell::blend::CurveOptions options;
    options.fLowHz = kLowHz;
    options.fHighHz = kHighHz;
    // The count has to stay kLastColumn + 1, because curveAt turns a click into a column from 0 to
    // 255 and passes over curves too short to have it.
    options.points = 256;
    options.smoothing = 12.0;
    options.minFftSize = 8192;
    options.normalise = true;
    return options;
}

void SpectrumView::showIr (const std::vector<float>& samples, double rate)
{
    curves.clear();
    // Bands are painted whether or not they belong to the curves, so old ones would stay shaded
    // behind the new response.
    bands.clear();
    if (! samples.empty() && rate > 0.0)
    {
        auto points = korvell::blend::logResponse (samples, rate, curveOptions());
        // A line needs two points; a shorter response leaves curves empty, and paint then shows
        // the hint text instead.
        if (points.size() >= 2)
            curves.push_back ({ std::move (points), korvell::appkit::brand::violet, 1.6f, true });
    }
    repaint();
}

// Equal ratios take equal widths: in an area 900 px wide from x 0, 200 Hz gives log 10 / log 1000,
// a third, so x 300. hz must be above zero.
float SpectrumView::xOfFrequency (juce::Rectangle<float> area, double hz)
{
    return area.getX() + static_cast<float> (area.getWidth() * std::log (hz / kLowHz) / std::log (kDecades));
}

// y grows downwards, so the level is measured up from the bottom: in an area 540 px high from y 0,
// 0 dB stands 48 dB up at 10 px each, which is y 60.
float SpectrumView::yOfLevel (juce::Rectangle<float> area, double db)
{
    return area.getBottom() - static_cast<float> ((db - kBottomDb) * area.getHeight() / kSpanDb);
}

float SpectrumView::xOfPoint (juce::Rectangle<float> area, std::size_t i, std::size_t n)
{
    return area.getX() + area.getWidth() * static_cast<float> (i) / static_cast<float> (std::max<std::size_t> (n, 2) - 1);
}

juce::Path SpectrumView::curvePath (const std::vector<double>& points, juce::Rectangle<float> area) const
{
    juce::Path path;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // The clamp bounds how far the line leaves the view: at 10 px per dB, a -200 dB notch is
        // drawn to 120 px below the bottom edge, not 1520.
        const juce::Point<float> p (xOfPoint (area, i, points.size()),
                                    yOfLevel (area, std::clamp (points[i], kCurveFloorDb, kCurveCeilingDb)));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

int SpectrumView::curveAt (juce::Point<float> local) const
{
    if (curves.empty() || getWidth() <= 0 || getHeight() <= 0)
        return -1;
    const double fraction = std::clamp (static_cast<double> (local.x) / getWidth(), 0.0, 1.0);
    const auto column = static_cast<std::size_t> (std::clamp (static_cast<int> (std::lround (fraction * kLastColumn)), 0, kLastColumn));
    // The inverse of yOfLevel for an area at y 0: at height 270 and y 60, 210 * 54 / 270 - 48
    // gives -6 dB.
    const double level = (getHeight() - local.y) * kSpanDb / getHeight() + kBottomDb;

    int best = -1;
    double bestDistance = kPickDb;
    for (std::size_t i = 0; i < curves.size(); ++i)
    {
        if (curves[i].points.size() <= column)
            continue;
        const double distance = std::abs (curves[i].points[column] - level);
        // Strictly less, so a curve exactly 9 dB off is not picked, and of two equally near the
        // earlier in the list wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int> (i);
        }
    }
    return best;
}

void SpectrumView::mouseMove (const juce::MouseEvent& e)
{
    hover = e.position;
    repaint();
}

void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    // Resetting x is enough: paintReadout skips a position left of the area, and the gear starts
    // at x 5.
    hover.x = -1.0f;
    repaint();
}

void SpectrumView::mouseDown (const juce::MouseEvent& e)
{
    const juce::Point<int> whole (static_cast<int> (e.position.x), static_cast<int> (e.position.y));
    // The gear comes first, then the chips, then the curves. A hit ends the search even when no
    // callback is set, so a click on a control does not pick the curve beneath it.
    if (inGear (e.position))
    {
        if (onMenuClicked)
            onMenuClicked (localAreaToGlobal (gearArea()));
        return;
    }
    for (std::size_t i = 0; i < legendAreas.size(); ++i)
        if (legendAreas[i].contains (whole))
        {
            if (onLegendClicked)
                onLegendClicked (static_cast<int> (i));
            return;
        }
    if (! onCurveClicked)
        return;
    if (const int picked = curveAt (e.position); picked >= 0)
        onCurveClicked (picked);
}

void SpectrumView::resized()
{
    // With the same origin and size as the view, the overlay can use the chip rectangles and x
    // positions without converting them.
    overlay.setBounds (getLocalBounds());
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = area.getBottom();

    // Rebuilt by every paint, so clicks and the overlay use the chips as last drawn, and none
    // while no chip is drawn.
    legendAreas.clear();
    legendBottom = y + 4.0f;

    g.fillAll (kBackground);

    if (! bands.empty())
    {
        const float column = w / static_cast<float> (bands.size());
        for (std::size_t i = 0; i < bands.size(); ++i)
        {
            const double v = bands[i];
            const juce::Rectangle<float> cell (x + static_cast<float> (i) * column, y, column + 0.5f, h);
            // Red deepens with the loss: -5 dB gives 2 / 20, an alpha of 0.1. The limits hold it
            // at 0.05 down to -4 dB and at 0.3 from -9 dB on.
            if (v < kCutFromDb)
                g.setColour (kCut.withAlpha (static_cast<float> (std::clamp ((kCutFromDb - v) / 20.0, 0.05, 0.3))));
            else if (v > kBoostFromDb)
                g.setColour (kBoost.withAlpha (0.06f));
            else
                continue;
            g.fillRect (cell);
        }
    }

    g.setFont (juce::Font (9.0f));
    static constexpr struct
    {
        double hz;
        const char* label;
    } kGrid[] { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };
    for (const auto& line : kGrid)
    {
        const float lineX = std::trunc (xOfFrequency (area, line.hz));
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawVerticalLine (static_cast<int> (lineX), y, bottom);
        g.setColour (kGrey);
        g.drawText (line.label, juce::Rectangle<float> (lineX + 2.0f, bottom - 12.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
    for (const double db : { 0.0, -12.0, -24.0, -36.0 })
    {
        g.setColour (juce::Colours::white.withAlpha (db == 0.0 ? 0.15f : 0.08f));
        g.drawHorizontalLine (static_cast<int> (yOfLevel (area, db)), x, x + w);
    }

    // paintReadout takes the last curve without checking that there is one, so this return has to
    // come before it.
    if (curves.empty())
    {
        g.setColour (kGrey);
        g.setFont (juce::Font (13.0f));
        g.drawText (vesk::tr ("Capture or test-run to see the cab's frequency curve"), getLocalBounds(),
                    juce::Justification::centred, true);
        return;
    }

    for (const auto& curve : curves)
    {
        if (curve.points.size() < 2)
            continue;
        const auto path = curvePath (curve.points, area);
        if (curve.filled)
        {
            // The curve runs from edge to edge, so the two bottom corners close the area. A copy
            // is closed because the stroked line must stay open.
            auto closed = path;
            closed.lineTo (x + w, bottom);
            closed.lineTo (x, bottom);
            closed.closeSubPath();
            g.setColour (curve.colour.withAlpha (0.15f));
            g.fillPath (closed);
        }
        g.setColour (curve.colour);
        g.strokePath (path, juce::PathStrokeType (curve.thickness));
    }

    if (liveCurve.size() >= 2)
    {
        g.setColour (kLive.withAlpha (0.6f));
        g.strokePath (curvePath (liveCurve, area), juce::PathStrokeType (1.0f));
    }

    g.setColour (juce::Colours::white.withAlpha (inGear (hover) ? 0.95f : 0.45f));
    g.setFont (juce::Font (34.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x9a\x99"), gearArea(), juce::Justification::centred, false);

    // The legend goes first: it moves legendBottom, under which the readout places its text.
    paintLegend (g, area);
    paintReadout (g, area);
}

void SpectrumView::paintLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (legend.empty())
        return;
    const juce::Font plain (kLegendFont);
    const juce::Font bold (kLegendFont, juce::Font::bold);
    const int rowStart = static_cast<int> (area.getX()) + 50;
    const int rowEnd = static_cast<int> (area.getRight()) - 6;
    int cx = rowStart;
    int cy = static_cast<int> (area.getY()) + 5;

    for (std::size_t i = 0; i < legend.size(); ++i)
    {
        const auto& entry = legend[i];
        const auto name = korvell::appkit::fromUtf8 (entry.name);
        const bool selected = static_cast<int> (i) == selectedEntry;
        // Measured in the font it is drawn in: the selected chip's bold name is wider.
        const int t = static_cast<int> (std::ceil ((selected ? bold : plain).getStringWidthFloat (name)));
        const int cw = t + 24;
        // The first chip of a row never wraps.
        if (cx > rowStart && cx + cw > rowEnd)
        {
            cx = rowStart;
            cy += kLegendRowPitch;
        }
        const juce::Rectangle<int> chip (cx, cy, cw, kChipHeight);
        legendAreas.push_back (chip);

        g.setColour (juce::Colours::black.withAlpha (0.42f));
        g.fillRoundedRectangle (chip.toFloat(), 4.0f);

        const auto swatch = entry.colour.withAlpha (entry.dimmed ? 0.3f : (selected ? 1.0f : 0.85f));
        const auto fx = static_cast<float> (cx), fy = static_cast<float> (cy);
        g.setColour (swatch);
        g.fillRoundedRectangle (fx + 6.0f, fy + 3.5f, 8.0f, 8.0f, 2.0f);
        if (selected)
            g.drawRoundedRectangle (fx + 4.5f, fy + 2.0f, 11.0f, 11.0f, 3.0f, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (entry.dimmed ? 0.35f : (selected ? 1.0f : 0.78f)));
        g.setFont (selected ? bold : plain);
        g.drawText (name, juce::Rectangle<int> (cx + 18, cy, t + 4, kChipHeight), juce::Justification::centredLeft,
                    false);

        legendBottom = static_cast<float> (cy + kChipHeight);
        cx += cw + 4;
    }
}

void SpectrumView::paintReadout (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& last = curves.back().points;
    if (hover.x < area.getX() || hover.x > area.getRight() || last.empty() || area.getWidth() <= 0.0f)
        return;
    const double fraction = (hover.x - area.getX()) / area.getWidth();
    // Halfway across, 20 * 1000^0.5 reads about 632 Hz. The level comes from the nearest point of
    // the last curve, whatever its length.
    const double hz = kLowHz * std::pow (kDecades, fraction);
    const auto index = static_cast<std::size_t> (
        std::clamp (std::lround (fraction * static_cast<double> (last.size() - 1)), 0L, static_cast<long> (last.size() - 1)));
    const double level = last[index];

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawVerticalLine (static_cast<int> (hover.x), area.getY(), area.getBottom());
    // Clamped as in curvePath so that the dot keeps to the drawn line, while the text prints the
    // level unclamped.
    const float dotY = yOfLevel (area, std::clamp (level, kCurveFloorDb, kCurveCeilingDb));
    g.setColour (kDot);
    g.fillEllipse (hover.x - 3.0f, dotY - 3.0f, 6.0f, 6.0f);

    // The two text boxes take 64 + 56 px and the gap 6, 126 in all, so within 130 px of the right
    // edge they move to the pointer's left.
    const float textX = hover.x > area.getRight() - 130.0f ? hover.x - 126.0f : hover.x + 6.0f;
    const float textY = legendBottom + 3.0f;
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.0f));
    g.drawText (korvell::appkit::fromUtf8 (formatFrequency (hz)), juce::Rectangle<float> (textX, textY, 64.0f, 14.0f),
                juce::Justification::centredLeft, false);
    g.drawText (juce::String (level, 1) + vesk::tr (" dB"), juce::Rectangle<float> (textX + 64.0f, textY, 56.0f, 14.0f),
                juce::Justification::centredRight, false);
}
