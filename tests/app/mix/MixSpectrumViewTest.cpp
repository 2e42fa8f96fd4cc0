/*
 * Checks a spectrum plot and the filter handles laid over it, by calling their mouse handlers
 * directly and reading back public state, recorded callbacks and rendered pixels. The View fixture
 * wires the plot's callbacks to counters and lists, so a press or drag ends as a number to
 * compare. Overlay tests switch the handles on with arm, then aim by frequency through at, which
 * asks the overlay itself for the x. Many expected numbers rest on the fixture's size.
 */
#include "app/mix/MixSpectrumView.h"

#include "tests/app/mix/MixEvents.h"

#include <gtest/gtest.h>

#include <cmath>

using mixtest::event;
using mixtest::leftButton;
using mixtest::wheel;

namespace
{
// The same level at each point makes the distance to a click independent of x. Fewer points give a
// curve that ends early: 100 points stop at index 99.
SpectrumView::Curve flat (double db, std::size_t points = 256)
{
    return { std::vector<double> (points, db), juce::Colours::white, 1.0f, false };
}

// A view 1000 x 540, so one dB is 10 px and the level at y is -48 + (540 - y) / 10.
struct View
{
    View()
    {
        view.setSize (1000, 540);
        view.onFiltersChanged = [this] (double hpf, int hpfSlope, double lpf, int lpfSlope)
        {
            ++changes;
            last = { hpf, hpfSlope, lpf, lpfSlope };
        };
        view.onFilterEditDone = [this] { ++done; };
        view.onCurveClicked = [this] (int i) { clicked.push_back (i); };
        view.onLegendClicked = [this] (int i) { legend.push_back (i); };
        view.onMenuClicked = [this] (juce::Rectangle<int> area) { menus.push_back (area); };
    }
    float yOf (double db) const { return static_cast<float> (540.0 - (db + 48.0) * 10.0); }
    // Calls the handler without the usual hit test, so the press reaches the plot even where a
    // child component covers the point.
    void press (juce::Point<float> at) { view.mouseDown (event (view, { at, {}, leftButton() })); }
    // Painting also lays out the legend, so tests render before they read legendAreas or
    // legendBottom.
    juce::Image render() { return view.createComponentSnapshot (view.getLocalBounds(), false); }

    struct Filters
    {
        double hpf = 0;
        int hpfSlope = 0;
        double lpf = 0;
        int lpfSlope = 0;
    };
    SpectrumView view;
    SpectrumView::FilterOverlay& overlay = view.overlay;
    int changes = 0, done = 0;
    Filters last;
    std::vector<int> clicked, legend;
    std::vector<juce::Rectangle<int>> menus;
};

// The overlay's handles: high-pass at 100 Hz, low-pass at 5 kHz, both on.
void arm (SpectrumView::FilterOverlay& o)
{
    o.active = true;
    o.hpfOn = o.lpfOn = true;
    o.hpfHz = 100.0;
    o.lpfHz = 5000.0;
    o.hpfSlope = 24;
    o.lpfSlope = 12;
}

// The default y keeps a press and its drag at one height, since vertical travel changes the slope.
juce::Point<float> at (const SpectrumView::FilterOverlay& o, double hz, float y = 270.0f)
{
    return { o.handleX (hz), y };
}
}

// Frequency is logarithmic: three decades over 300 px give 100 px each, and 632.4555 Hz, the
// square root of 20 x 20000, falls halfway at 10 + 150 = 160. Level is linear: 54 dB over 540 px
// puts 0 dB 60 px below the top, at 80. The last of 256 points sits on the right edge, so spacing
// divides by 255.
TEST (SpectrumView, PlotMapping)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 300.0f, 540.0f);
    EXPECT_FLOAT_EQ (SpectrumView::xOfFrequency (area, 20.0), 10.0f);
    EXPECT_FLOAT_EQ (SpectrumView::xOfFrequency (area, 20000.0), 310.0f);
    EXPECT_NEAR (SpectrumView::xOfFrequency (area, 632.4555), 160.0f, 1e-3f);
    EXPECT_FLOAT_EQ (SpectrumView::yOfLevel (area, -48.0), 560.0f);
    EXPECT_FLOAT_EQ (SpectrumView::yOfLevel (area, 6.0), 20.0f);
    EXPECT_FLOAT_EQ (SpectrumView::yOfLevel (area, 0.0), 80.0f);
    EXPECT_FLOAT_EQ (SpectrumView::xOfPoint (area, 255, 256), 310.0f);
    EXPECT_FLOAT_EQ (SpectrumView::xOfPoint (area, 0, 256), 10.0f);
}

// Five presses give three reports. The 9 dB limit is exclusive: the press exactly 9 dB away picks
// nothing, and neither does the one that is 11 dB from the nearest curve reaching its column.
TEST (SpectrumView, AClickPicksTheCurveNearestThePointerWithin9Db)
{
    View v;
    // x 500 falls between points 127 and 128 of 256, past the fourth curve's last index of 99; x
    // 100 is 25.5 and rounds to 26.
    v.view.curves = { flat (-10.0), flat (-30.0), flat (-30.0), flat (0.0, 100) };
    v.press ({ 500.0f, v.yOf (-18.9) }); // 8.9 dB from the first
    v.press ({ 500.0f, v.yOf (-19.0) }); // 9 dB from the first, 11 from the others
    v.press ({ 500.0f, v.yOf (-31.0) }); // a tie: the earlier curve
    v.press ({ 500.0f, v.yOf (1.0) });   // the 0 dB curve is too short for this column
    v.press ({ 100.0f, v.yOf (1.0) });   // column 26: it has that one
    EXPECT_EQ (v.clicked, (std::vector<int> { 0, 1, 3 }));
}

TEST (SpectrumView, WithoutCurvesOnlyTheFrameIsDrawnYetTheGearStillOpensTheMenu)
{
    View v;
    v.view.legend = { { "mic1", juce::Colours::red, false } };
    const auto image = v.render();
    EXPECT_TRUE (v.view.legendAreas.empty());
    EXPECT_EQ (image.getPixelAt (25, 23), juce::Colour (0xff16181du)); // no gear drawn
    // The gear area starts at x 5 and is 40 wide, so 44 is its last column and 45 is already
    // outside.
    v.press ({ 44.0f, 42.0f });
    v.press ({ 45.0f, 42.0f });
    v.press ({ 60.0f, 100.0f });
    ASSERT_EQ (v.menus.size(), 1u);
    EXPECT_EQ (v.menus[0].getWidth(), 40);
    EXPECT_EQ (v.menus[0].getPosition(), v.view.localPointToGlobal (juce::Point<int> (5, 3)));
    EXPECT_TRUE (v.clicked.empty());
}

TEST (SpectrumView, LegendChipsWrapAndAreClickable)
{
    View v;
    v.view.setSize (300, 540);
    v.view.curves = { flat (-10.0) };
    for (const char* name : { "mic1 SM57 (in1)", "mic2 MD421 (in2)", "mic3 e906 (in3)", "MIX" })
        v.view.legend.push_back ({ name, juce::Colours::orange, false });
    v.view.selectedEntry = 3;
    v.render();
    const auto& chips = v.view.legendAreas;
    ASSERT_EQ (chips.size(), 4u);
    EXPECT_EQ (chips[0].getPosition(), juce::Point<int> (50, 5));
    EXPECT_EQ (chips[0].getHeight(), 15);
    // A chip either follows its neighbour after a 4 px gap or starts a new row at x 50, 18 px
    // down. Where rows break depends on the font's text widths, so the test derives it from the
    // areas instead of fixing it.
    for (std::size_t i = 1; i < chips.size(); ++i)
    {
        EXPECT_LE (chips[i].getRight(), 294) << i;
        const bool sameRow = chips[i].getY() == chips[i - 1].getY();
        EXPECT_EQ (chips[i].getX(), sameRow ? chips[i - 1].getRight() + 4 : 50) << i;
        if (! sameRow)
        {
            EXPECT_EQ (chips[i].getY(), chips[i - 1].getY() + 18) << i;
        }
    }
    EXPECT_GT (chips.back().getY(), 5);
    EXPECT_FLOAT_EQ (v.view.legendBottom, static_cast<float> (chips.back().getBottom()));

    v.press (chips[2].getCentre().toFloat());
    EXPECT_EQ (v.legend, std::vector<int> { 2 });
    EXPECT_TRUE (v.clicked.empty());
}

TEST (SpectrumView, ReadoutFollowsThePointerOnTheLastCurve)
{
    View v;
    v.view.curves = { flat (-10.0), flat (-24.0) };
    // The last curve lies on y 300 and the first on y 160, so the dot's height tells which of them
    // is read.
    v.view.hover = { 500.0f, 300.0f };
    const auto image = v.render();
    // The orange dot on the last curve at the pointer.
    const auto dot = image.getPixelAt (500, static_cast<int> (v.yOf (-24.0)));
    EXPECT_GT (dot.getRed(), 0xe0);
    EXPECT_LT (dot.getBlue(), 0x80);

    // The readout flips to the pointer's left near the right edge: nothing drawn to its right.
    v.view.hover = { 950.0f, 300.0f };
    const auto flipped = v.render();
    // Looks for bright text pixels between y 8 and 21, and skips x 948 to 951 so that anything
    // drawn at the pointer itself counts for neither side.
    bool textRight = false, textLeft = false;
    for (int x = 952; x < 1000; ++x)
        for (int y = 8; y < 22; ++y)
            textRight = textRight || flipped.getPixelAt (x, y).getBrightness() > 0.6f;
    for (int x = 824; x < 948; ++x)
        for (int y = 8; y < 22; ++y)
            textLeft = textLeft || flipped.getPixelAt (x, y).getBrightness() > 0.6f;
    EXPECT_FALSE (textRight);
    EXPECT_TRUE (textLeft);
}

TEST (FilterOverlay, HandlesStayInsideTheirBoundsWhenDragged)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    const struct
    {
        double from, to;
        int handle;
        double hpf, lpf;
    } drags[] {
        // the handle at `from` dragged to the x of `to`, and the cut-offs after the drag
        { 100.0, 5000.0, 1, 2000.0, 5000.0 }, // the high-pass never above 2 kHz
        { 2000.0, 5.0, 1, 20.0, 5000.0 },      // nor below 20 Hz
        { 5000.0, 100.0, 2, 20.0, 500.0 },     // the low-pass never below 500 Hz
        { 500.0, 40000.0, 2, 20.0, 20000.0 },  // nor above 20 kHz
        { 20000.0, 600.0, 2, 20.0, 600.0 },
        { 20.0, 400.0, 1, 300.0, 600.0 },      // the high-pass at most half the low-pass
    };
    // The rows share one overlay and build on each other: row five leaves the low-pass at 600 Hz,
    // which is why row six stops at 300 Hz when 400 was asked for. Reordering them changes the
    // expected values.
    for (const auto& d : drags)
    {
        o.mouseDown (event (o, { at (o, d.from), {}, leftButton() }));
        EXPECT_EQ (o.dragging, d.handle) << d.from;
        // handleX holds its result to the view, so it can't give a point beyond an edge. The 40
        // kHz and 5 Hz rows use raw x values instead.
        const float x = d.to > 20000.0 ? 2000.0f : d.to < 20.0 ? -50.0f : o.handleX (d.to);
        o.mouseDrag (event (o, { { x, 270.0f }, at (o, d.from), leftButton(), 1, true }));
        o.mouseUp (event (o, { { x, 270.0f }, at (o, d.from), leftButton(), 1, true }));
        EXPECT_NEAR (o.hpfHz, d.hpf, d.hpf * 1e-6) << d.from << " -> " << d.to;
        EXPECT_NEAR (o.lpfHz, d.lpf, d.lpf * 1e-6) << d.from << " -> " << d.to;
    }
    EXPECT_EQ (v.changes, 6);
    EXPECT_EQ (v.done, 6);
    EXPECT_DOUBLE_EQ (v.last.hpf, o.hpfHz);
    EXPECT_DOUBLE_EQ (v.last.lpf, o.lpfHz);

    // The low-pass stays an octave above the high-pass.
    o.hpfHz = 1500.0;
    o.lpfHz = 8000.0;
    o.mouseDown (event (o, { at (o, 8000.0), {}, leftButton() }));
    o.mouseDrag (event (o, { at (o, 1000.0), at (o, 8000.0), leftButton(), 1, true }));
    EXPECT_NEAR (o.lpfHz, 3000.0, 1e-6);
}

TEST (FilterOverlay, DraggingDownSteepensTheSlopeOneStepPer26Px)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    const struct
    {
        float dy;
        int slope;
    } cases[] { { 26.0f, 36 }, { 52.0f, 48 }, { 12.0f, 24 }, { 14.0f, 36 }, { -26.0f, 12 }, { -500.0f, 6 }, { 500.0f, 96 } };
    // Travel is rounded to whole steps: 12 px is 0.46 of a step and leaves 24, 14 px is 0.54 and
    // gives 36. Far drags stop at the ends of the slope range, 6 and 96.
    for (const auto& c : cases)
    {
        o.hpfSlope = 24;
        o.mouseDown (event (o, { at (o, 100.0, 100.0f), {}, leftButton() }));
        o.mouseDrag (event (o, { at (o, 100.0, 100.0f + c.dy), at (o, 100.0, 100.0f), leftButton(), 1, true }));
        o.mouseUp (event (o, { at (o, 100.0, 100.0f + c.dy), {}, leftButton() }));
        EXPECT_EQ (o.hpfSlope, c.slope) << c.dy;
    }
    // A press on a handle without moving still ends the edit.
    const int before = v.done;
    o.mouseDown (event (o, { at (o, 5000.0), {}, leftButton() }));
    o.mouseUp (event (o, { at (o, 5000.0), {}, leftButton() }));
    EXPECT_EQ (v.done, before + 1);
    // A press away from the handles drags nothing.
    o.mouseDown (event (o, { at (o, 700.0), {}, leftButton() }));
    EXPECT_EQ (o.dragging, 0);
    // A release reports a finished edit only if the press had caught a handle, so done stays put.
    o.mouseUp (event (o, { at (o, 700.0), {}, leftButton() }));
    EXPECT_EQ (v.done, before + 1);
}

TEST (FilterOverlay, TheWheelGathersTravelAndStepsTheNearerSlope)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    const auto nearHigh = event (o, { at (o, 150.0), {}, {} });
    o.mouseWheelMove (nearHigh, wheel (0.1f));
    o.mouseWheelMove (nearHigh, wheel (0.1f));
    EXPECT_EQ (v.changes, 0);
    // The third turn brings the sum to 0.3, the travel one step costs. The step reports the change
    // and the finished edit together, since a wheel has no release.
    o.mouseWheelMove (nearHigh, wheel (0.1f));
    EXPECT_EQ (o.hpfSlope, 36);
    EXPECT_EQ (v.changes, 1);
    EXPECT_EQ (v.done, 1);

    o.wheelAccumulator = 0.0f;
    // This event takes a single step although 1.0 would cover three: the slope goes from 36 to 48,
    // and 1.0 - 0.3 = 0.7 is kept.
    o.mouseWheelMove (nearHigh, wheel (1.0f));
    EXPECT_EQ (o.hpfSlope, 48);
    EXPECT_NEAR (o.wheelAccumulator, 0.7f, 1e-6f);

    o.wheelAccumulator = 0.0f;
    const auto nearLow = event (o, { at (o, 3000.0), {}, {} });
    // With the second argument true the direction turns round: +0.5 lowers the slope from 12 to 6
    // and -0.5 raises it again.
    o.mouseWheelMove (nearLow, wheel (0.5f, true));
    EXPECT_EQ (o.lpfSlope, 6);
    o.mouseWheelMove (nearLow, wheel (-0.5f, true));
    o.mouseWheelMove (nearLow, wheel (0.0f));
    EXPECT_EQ (o.lpfSlope, 12);

    // With only the low-pass on, the wheel steps it wherever the pointer is.
    o.hpfOn = false;
    o.wheelAccumulator = 0.0f;
    o.mouseWheelMove (nearHigh, wheel (0.4f));
    EXPECT_EQ (o.lpfSlope, 24);
    EXPECT_EQ (o.hpfSlope, 48);
}

TEST (FilterOverlay, DoubleClickResetsTheHandleUnderThePointerOnly)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    o.hpfSlope = 96;
    o.lpfSlope = 48;
    o.mouseDoubleClick (event (o, { at (o, 700.0), {}, leftButton(), 2 }));
    EXPECT_EQ (v.changes + v.done, 0);
    o.mouseDoubleClick (event (o, { at (o, 100.0), {}, leftButton(), 2 }));
    EXPECT_DOUBLE_EQ (o.hpfHz, 80.0);
    EXPECT_EQ (o.hpfSlope, 24);
    EXPECT_DOUBLE_EQ (o.lpfHz, 5000.0);
    o.mouseDoubleClick (event (o, { at (o, 5000.0), {}, leftButton(), 2 }));
    EXPECT_DOUBLE_EQ (o.lpfHz, 8000.0);
    EXPECT_EQ (o.lpfSlope, 12);
    EXPECT_EQ (v.changes, 2);
    EXPECT_EQ (v.done, 2);
}

TEST (FilterOverlay, OnlyShownHandlesOutsideTheChipsCatchThePointer)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    // With the handle on x 0 the tested x is also the distance, so the reach is 10 px inclusive.
    o.hpfHz = 20.0; // its handle at x 0
    o.lpfOn = false;
    EXPECT_TRUE (o.hitTest (10, 300));
    EXPECT_FALSE (o.hitTest (11, 300));
    EXPECT_FALSE (o.hitTest (static_cast<int> (o.handleX (5000.0)), 300)); // the low-pass is off
    // The chip covers x -20 to 39 and y 290 to 304. It keeps the pointer at y 295 although the
    // handle is in reach; y 310 is clear of it.
    v.view.legendAreas = { { -20, 290, 60, 15 } };
    EXPECT_FALSE (o.hitTest (0, 295));
    EXPECT_TRUE (o.hitTest (0, 310));
    o.active = false;
    EXPECT_FALSE (o.hitTest (0, 310));

    // The nearer handle wins; on a tie the high-pass.
    arm (o);
    o.hpfHz = o.lpfHz = 500.0;
    EXPECT_EQ (o.pick (o.handleX (500.0) + 3.0f), 1);
    o.lpfHz = 600.0;
    EXPECT_EQ (o.pick (o.handleX (600.0)), 2);
    EXPECT_EQ (o.handleX (10.0), 0.0f);
    EXPECT_NEAR (o.handleX (40000.0), 1000.0f, 1e-3f);
}

TEST (FilterOverlay, LabelsKeepInsideTheViewAndApartFromEachOther)
{
    View v;
    auto& o = v.overlay;
    arm (o);
    auto boxes = o.labelBoxes();
    EXPECT_FLOAT_EQ (boxes.hpf.getX(), o.handleX (100.0) + 6.0f);
    EXPECT_FLOAT_EQ (boxes.lpf.getRight(), o.handleX (5000.0) - 6.0f);
    EXPECT_FLOAT_EQ (boxes.hpf.getY(), 540.0f - 30.0f);
    EXPECT_FLOAT_EQ (boxes.lpf.getY(), boxes.hpf.getY());

    // Close together the low-pass label moves 14 up.
    o.hpfHz = 1000.0;
    o.lpfHz = 2000.0;
    boxes = o.labelBoxes();
    EXPECT_FLOAT_EQ (boxes.lpf.getY(), boxes.hpf.getY() - 14.0f);

    // Near the edges they stay 2 px inside.
    o.hpfHz = 20.0;
    o.lpfHz = 20000.0;
    boxes = o.labelBoxes();
    EXPECT_FLOAT_EQ (boxes.hpf.getX(), 6.0f);
    EXPECT_FLOAT_EQ (boxes.lpf.getRight(), 1000.0f - 6.0f);
    // At 60 px wide the usual places would cross the edges, so both labels are pushed to the left
    // margin of 2.
    v.view.setSize (60, 540);
    boxes = o.labelBoxes();
    EXPECT_FLOAT_EQ (boxes.hpf.getX(), 2.0f);
    EXPECT_FLOAT_EQ (boxes.lpf.getX(), 2.0f);
}

TEST (FilterOverlay, DrawsShadeCurveAndHandlesOnlyWhenActive)
{
    View v;
    auto& o = v.overlay;
    v.view.curves = { flat (-60.0) };
    o.colour = juce::Colour (0xff4fc3f7u);
    // The overlay is drawn on its own, without the plot, so alpha 0 means that it painted nothing
    // there.
    const auto idle = v.overlay.createComponentSnapshot (o.getLocalBounds(), false);
    EXPECT_EQ (idle.getPixelAt (static_cast<int> (o.handleX (100.0)), 270).getAlpha(), 0);

    arm (o);
    const auto drawn = v.overlay.createComponentSnapshot (o.getLocalBounds(), false);
    // The pill's body in the overlay's colour, and the shade left of the high-pass.
    const auto pill = drawn.getPixelAt (static_cast<int> (o.handleX (100.0)) - 9, 270);
    EXPECT_GT (pill.getBlue(), 0xd0);
    EXPECT_LT (pill.getRed(), 0x70);
    // x 5 lies in the cut range left of the high-pass at about 233; x 500 is between the two
    // handles and stays empty.
    EXPECT_NEAR (drawn.getPixelAt (5, 100).getFloatAlpha(), 0.28f, 0.01f);
    EXPECT_EQ (drawn.getPixelAt (500, 100).getAlpha(), 0);
}
