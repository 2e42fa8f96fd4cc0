#pragma once

#include "app/capture/MiniResponse.h"
#include "app/capture/SlimMeter.h"
#include "app/capture/ValueRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace korvell::appkit::micglyphs
{
struct Glyph;
}

// A card's microphone drawing lying across a 110 x 40 box in the colour ("#rrggbb"); without a
// glyph (no model chosen) the dashed outline of a generic microphone.
std::string micGlyphSvg (const korvell::appkit::micglyphs::Glyph* glyph, const std::string& colour);

// The card of one microphone place: title, input, model with its glyph, the radius, distance and
// angle rows, and the level meter or the last capture's response line. Message thread.
class PlaceCard final : public juce::Component
{
public:
    PlaceCard();
    ~PlaceCard() override;

    juce::Colour colour;
    juce::Label title, levelText, responseNote, placeNote;
    juce::ComboBox inputBox;
    juce::TextButton closeButton;
    juce::TextButton switchOnButton; // shown while the place is off
    juce::ComboBox modelBox;
    std::array<ValueRow, 3> rows; // radius, distance, angle
    SlimMeter meter;
    MiniResponse response;
    std::function<void()> onClick;
    bool isGrille = true; // shows the radius and angle rows
    bool selected = false;

    float glyphOpacity = 1;
    std::string glyphSvg;
    std::unique_ptr<juce::Drawable> glyph;
    juce::Rectangle<int> glyphArea;

    ValueRow& radiusRow() noexcept { return rows[0]; }
    ValueRow& distanceRow() noexcept { return rows[1]; }
    ValueRow& angleRow() noexcept { return rows[2]; }

    // Parses the text only when it changed; the opacity is taken either way.
    void setGlyph (const std::string& svg, float opacity);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Told of a press on the card and on every child of it, so a press on the title, a box, the
    // cross, the meter or a value row selects the place as well as doing its own work.
    struct PressWatch final : juce::MouseListener
    {
        explicit PressWatch (PlaceCard& c) : card (c) {}
        void mouseDown (const juce::MouseEvent&) override;
        PlaceCard& card;
    };
    PressWatch pressWatch { *this };
};
