#pragma once

#include "kit/blend/Curves.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The Mix page's plot: response curves on a log frequency axis from 20 Hz to 20 kHz and a level
// axis from -48 to +6 dB, the interference bands, a live analyser curve, a clickable channel
// legend, the gear of the view menu, a readout under the pointer and, as a child, the selected
// strip's filter handles. It computes nothing about audio: the owner writes its fields, repaints
// and receives the user's actions through the callbacks. Message thread.
class SpectrumView final : public juce::Component
{
public:
    static constexpr double kLowHz = 20.0;
    static constexpr double kHighHz = 20000.0;
    static constexpr double kBottomDb = -48.0;
    static constexpr double kTopDb = 6.0;
    // Curve values beyond these run out of the view instead of piling up on its edges.
    static constexpr double kCurveFloorDb = -60.0;
    static constexpr double kCurveCeilingDb = 12.0;

    struct Curve
    {
        // dB values evenly spaced in log frequency over 20 Hz .. 20 kHz; at least two.
        std::vector<double> points;
        juce::Colour colour;
        float thickness = 1.0f;
        bool filled = false;
        // The strip the curve belongs to (0-based), -1 for the mix or a lone IR: the drawing order
        // changes with the selection, so a clicked curve is known by this, not by its place.
        int channel = -1;
    };

    struct LegendEntry
    {
        std::string name;
        juce::Colour colour;
        // The channel is not heard.
        bool dimmed = false;
    };

    // The selected strip's high-pass and low-pass cut-offs as handles: dragged left and right for
    // the frequency and up and down for the slope, stepped by the wheel, reset by a double-click.
    // It draws and takes the pointer only while active, and only near a handle that is on.
    class FilterOverlay final : public juce::Component
    {
    public:
        explicit FilterOverlay (SpectrumView& owner);
        ~FilterOverlay() override;

        bool active = false;
        bool hpfOn = false, lpfOn = false;
        double hpfHz = 20.0;
        double lpfHz = 20000.0;
        std::int32_t hpfSlope = 24;
        std::int32_t lpfSlope = 12;
        juce::Colour colour { 0xffff8a3du };

        // 0 none, 1 the high-pass, 2 the low-pass.
        int dragging = 0;
        float dragStartY = 0.0f;
        int dragStartSlopeIndex = 2;
        float wheelAccumulator = 0.0f;
        float hoverX = -1.0f;

        // Where a cut-off's handle stands across the overlay's width.
        float handleX (double hz) const;
        // The handle the pointer at x takes: 1 the high-pass, 2 the low-pass, 0 none.
        int pick (float x) const;

        // The handles' label boxes as drawn, high-pass and low-pass; empty for a handle not shown.
        struct LabelBoxes
        {
            juce::Rectangle<float> hpf, lpf;
        };
        LabelBoxes labelBoxes() const;

        bool hitTest (int x, int y) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;

    private:
        void reportChange();
        juce::String labelText (const char* filter, double hz, std::int32_t slope) const;

        SpectrumView& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterOverlay)
    };

    SpectrumView();
    ~SpectrumView() override;

    std::function<void (double hpfHz, int hpfSlope, double lpfHz, int lpfSlope)> onFiltersChanged;
    std::function<void()> onFilterEditDone;
    // The index into curves of the curve clicked.
    std::function<void (int)> onCurveClicked;
    // The index into legend of the chip clicked.
    std::function<void (int)> onLegendClicked;
    // The gear's area in screen coordinates, where the owner pops up its view menu.
    std::function<void (juce::Rectangle<int>)> onMenuClicked;

    // Drawn in order; the readout reads the last.
    std::vector<Curve> curves;
    // One value per column across the width, in dB.
    std::vector<double> bands;
    // The live analyser, on the curves' axis.
    std::vector<double> liveCurve;
    std::vector<LegendEntry> legend;
    int selectedEntry = -1;
    // The chips as last painted; clicks and the overlay use them.
    std::vector<juce::Rectangle<int>> legendAreas;
    float legendBottom = 4.0f;
    juce::Point<float> hover { -1.0f, -1.0f };

    FilterOverlay overlay;

    // The settings every curve of the Mix page is made with.
    static korvell::blend::CurveOptions curveOptions();

    // Replaces the curves by one IR's response (violet, filled), or leaves the view empty when the
    // samples give none (no samples, a rate that is not positive).
    void showIr (const std::vector<float>& samples, double rate);

    // The plot's mapping inside an area: a frequency to x, a level in dB to y (unclamped), and
    // point i of n to x.
    static float xOfFrequency (juce::Rectangle<float> area, double hz);
    static float yOfLevel (juce::Rectangle<float> area, double db);
    static float xOfPoint (juce::Rectangle<float> area, std::size_t i, std::size_t n);
    // The curve index a click at local (x, y) picks, or -1 when no curve lies within 9 dB.
    int curveAt (juce::Point<float> local) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The gear's square in local coordinates.
    static juce::Rectangle<int> gearArea() { return { 5, 3, 40, 40 }; }

private:
    juce::Path curvePath (const std::vector<double>& points, juce::Rectangle<float> area) const;
    void paintLegend (juce::Graphics& g, juce::Rectangle<float> area);
    void paintReadout (juce::Graphics& g, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
