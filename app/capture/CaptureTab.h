#pragma once

#include "app/capture/BigButton.h"
#include "app/capture/LegendRow.h"
#include "app/capture/PlaceCard.h"
#include "app/capture/ReadyLine.h"
#include "app/capture/SvgView.h"
#include "app/widgets/PrevNext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

// The Capture page: the placement picture with its captions and help, the scan rows, the place
// cards in a scrolling list, and the footer with the ready line, status, noise button, sweep length,
// Capture button, the save buttons and the previous/next bar. It holds no capture logic: the main
// component sets every text and handler. Message thread.
class CaptureTab final : public juce::Component
{
public:
    // The six place switches; the header places it beside the page steps.
    struct ToolbarHolder final : juce::Component
    {
        ToolbarHolder() = default;
        ~ToolbarHolder() override;
        void resized() override;
        std::function<void()> onResized;
        std::array<juce::TextButton, 6> switches;
    };

    // The last picture geometry, in picture units; both views of a 12-inch speaker fill 884 x 300.
    struct Geometry
    {
        double left = 0, top = 0, width = 884, height = 300, shift = 0, valid = 0, roomX = 0, roomY = 0;
    };

    CaptureTab();
    ~CaptureTab() override;

    SvgView picture;
    juce::Label frontCaption, sideCaption, help;
    std::function<void()> onEscape;
    std::array<LegendRow, 4> scanRows;
    std::array<PlaceCard, 6> cards;
    ToolbarHolder toolbar;
    Geometry geometry;
    juce::Viewport cardList;
    juce::Component cardHolder;
    BigButton noiseButton, captureButton;
    juce::ComboBox sweepLength;
    juce::Label status;
    ReadyLine ready;
    juce::TextButton retrySave, discard;
    PrevNext prevNext;

    void layoutToolbar (juce::Rectangle<int> area);
    // The visible switches with their text widths in the font a 30 px text button gets.
    std::vector<std::pair<juce::TextButton*, int>> toolbarWidths();
    void layoutPlaceCards();
    // Shows the text's lines on the status's two rows: a third line and more go, with a word
    // saying how many, one click away in the problems panel. The whole text is the tooltip when
    // it has several lines.
    void setStatus (const juce::String& text, juce::Colour colour);
    // The lines of the status in view, leading blanks trimmed; empty lines left out.
    const juce::StringArray& statusLines() const noexcept { return shownLines; }

    // The bounds resized gave the panel and the footer, and the divider's y.
    juce::Rectangle<int> panelArea() const noexcept { return panelBounds; }
    juce::Rectangle<int> footerArea() const noexcept { return footerBounds; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    // Sets the status label's text and font from shownLines for its width.
    void fitStatus();

    juce::StringArray shownLines;
    bool statusCut = false; // the lines need more than the two rows
    juce::Rectangle<int> panelBounds, footerBounds;
    int dividerY = 0;
};
