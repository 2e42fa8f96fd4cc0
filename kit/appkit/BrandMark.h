#pragma once

#include "kit/appkit/Card.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace korvell::appkit::chrome
{
// A mark that a brand blister can hold. Message thread.
class BlisterMark : public juce::Component
{
public:
    // The width the mark needs at a height, its inset not counted.
    virtual int idealWidth (int height) const = 0;

    // Set by the blister that holds the mark; until then the logo sits 47 px in.
    void setInset (float insetPx, bool heldByBlister);
    float inset() const noexcept { return insetPx; }
    bool held() const noexcept { return heldByBlister; }

private:
    float insetPx = 0.0f;
    bool heldByBlister = false;
};

// The product's wordmark: the maker's logo, the maker's name over the product's name, and
// optionally a painted product glyph after them. The words are sized to the height given; the
// mark lights up under the mouse and opens the product's page when clicked. Message thread.
class BrandMark : public BlisterMark
{
public:
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float> area, bool hovered)>;

    enum Layout { full = 0, compact = 1 };

    // Where the parts sit at one height.
    struct Geometry
    {
        juce::Rectangle<float> logo, glyph;
        float textX = 0.0f, textTop = 5.0f;
        float firstSize = 0.0f, secondSize = 0.0f;
        float firstInkWidth = 0.0f, secondInkWidth = 0.0f;
        float firstBaseline = 0.0f, secondBaseline = 0.0f; // below textTop
        bool valid = false;
    };

    BrandMark (const Card& card, Painter painter);

    void setInks (juce::Colour first, juce::Colour second);
    void setHoverInks (std::optional<juce::Colour> first, std::optional<juce::Colour> second);
    void setTint (juce::Colour colour);
    void setLayout (int layout);

    int idealWidth (int height) const override;
    Geometry geometryAt (float height) const;

    const juce::String& firstText() const noexcept { return firstWord; }
    const juce::String& secondText() const noexcept { return secondWord; }

    // What a click does with the product page; opens it in the web browser unless replaced.
    std::function<void (const juce::URL&)> openPage;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Colour firstInk { juce::Colours::white }, secondInk { juce::Colours::white };
    juce::String firstWord, secondWord, page;
    Painter painter;
    // Each word's ink at 100 px: width, height above the baseline, depth below it.
    float firstWidth = 0, firstTop = 0, firstBottom = 0, secondWidth = 0, secondTop = 0, secondBottom = 0;
    juce::Colour tint { juce::Colours::white };
    int layout = full;
    std::optional<juce::Colour> firstHoverInk, secondHoverInk;
    float ascender = 0, descender = 0; // of the wordmark font, per pixel of size
    float maxRatio = 1.6f;             // the second word at most this much larger than the first
    bool hovered = false;
};

// The wordmark typeface at a height, or the default font in bold when there is none.
juce::Font wordmarkFont (float height);

// The round dial glyph: a dark disc, a violet rim, a lilac ring with four chevrons and an orange
// centre, drawn on a 40-unit grid scaled to the diameter.
void drawDialGlyph (juce::Graphics& g, bool hovered, float centreX, float centreY, float diameter);
}
