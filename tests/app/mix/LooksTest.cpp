/*
 * Draws sliders and buttons into images and checks single pixels, or whole pictures, against what
 * the look classes should paint. draw() makes the picture offscreen, so no window is needed;
 * same() and anyPixel() then compare or search it. The sample points are tied to the component
 * sizes set in each test, so a change of size or layout moves them.
 */
#include "app/mix/FaderLNF.h"
#include "app/mix/IconButton.h"
#include "app/mix/KnobLNF.h"
#include "app/mix/PlayStopButton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Takes the component's whole area, unclipped. Unpainted parts stay transparent, which the icon
// test below relies on.
juce::Image draw (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false);
}

// Sizes are compared first, so the loops below can use the bounds of one image for both.
bool same (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The match is exact: a pixel in which the colour is blended with another does not count.
bool anyPixel (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

// A fully opaque, pure red, easy to tell from the other colours in the pictures.
const juce::Colour kAccent { 0xffff0000u };
}

TEST (FaderLNF, OtherStylesLookAsTheBaseLookDraws)
{
    for (const auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        FaderLNF fader;
        fader.accent = kAccent;
        juce::LookAndFeel_V4 base;
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setRange (-24.0, 6.0, 0.1);
        slider.setValue (-3.0);
        slider.setSize (120, 40);
        // One slider is drawn twice with nothing but the look changed, so any differing pixel
        // comes from the look. The red accent would show up if FaderLNF painted these styles
        // itself.
        slider.setLookAndFeel (&fader);
        const auto ours = draw (slider);
        slider.setLookAndFeel (&base);
        const auto theirs = draw (slider);
        // The slider does not own its look, so it lets go of it before both are destroyed.
        slider.setLookAndFeel (nullptr);
        EXPECT_TRUE (same (ours, theirs)) << style;
    }
}

TEST (FaderLNF, ThumbCentreLineInTheAccentAndNoneOnANarrowFader)
{
    FaderLNF fader;
    fader.accent = kAccent;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&fader);
    slider.setRange (-24.0, 6.0, 0.1);
    slider.setValue (0.0);
    slider.setSize (40, 200);
    const auto wide = draw (slider);
    EXPECT_TRUE (anyPixel (wide, kAccent));

    // The unity mark is brighter than the others: 0 dB of -24..+6 lies at 4/5 of the travel.
    slider.setSize (9, 200);
    const auto narrow = draw (slider);
    // At 9 px wide the accent line has to be gone; the value and height are those of the wide
    // picture, so width alone decides.
    EXPECT_FALSE (anyPixel (narrow, kAccent));
    slider.setLookAndFeel (nullptr);
}

TEST (KnobLNF, ValueArcFromTheStartAndTheKnobsOwnText)
{
    KnobLNF look;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setColour (juce::Slider::rotarySliderFillColourId, kAccent);
    knob.setRange (-180.0, 180.0, 1.0);
    knob.setSize (50, 50);
    // Empty text keeps the letters out of the first two pictures, which are about the arc.
    knob.textFromValueFunction = [] (double) { return juce::String(); };

    // Where the track's end lies: at the end angle on the arc's radius.
    const auto params = knob.getRotaryParameters();
    // For the 50 px knob this gives 0.5 * 44 - 2 = 20, measured from the centre at (25, 25).
    const float r = 0.5f * 44.0f - 2.0f;
    // JUCE measures rotary angles clockwise from the top, hence sine for x and minus cosine for y.
    const auto endPoint = juce::Point<float> (25.0f, 25.0f)
                          + juce::Point<float> (std::sin (params.endAngleRadians), -std::cos (params.endAngleRadians)) * r;
    // A loose test for red, since the smoothed edge of the arc need not hit the exact accent.
    const auto red = [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() < 0x60; };

    knob.setValue (-180.0);
    const auto atStart = draw (knob);
    // At the lowest value the arc has no length, so its far end must show no accent; at the
    // highest value it must reach that same point.
    EXPECT_FALSE (red (atStart.getPixelAt (static_cast<int> (endPoint.x), static_cast<int> (endPoint.y))));
    knob.setValue (180.0);
    const auto atEnd = draw (knob);
    EXPECT_TRUE (red (atEnd.getPixelAt (static_cast<int> (endPoint.x), static_cast<int> (endPoint.y))));

    // The value text is the slider's own, suffix and all, in white in the middle.
    knob.textFromValueFunction = [] (double) { return juce::String ("+45 ms"); };
    const auto withText = draw (knob);
    bool white = false;
    // Looks along the middle row for one bright pixel, as the exact place of the letters depends
    // on the font. Starting at 10 and stopping before 40 keeps clear of the arc, which crosses
    // this row near x = 5 and 45 and whose red would also count as bright.
    for (int x = 10; x < 40; ++x)
        white = white || withText.getPixelAt (x, 25).getBrightness() > 0.8f;
    EXPECT_TRUE (white);
    knob.setLookAndFeel (nullptr);
}

TEST (PageButtons, PlayStopAndIconGlyphs)
{
    PlayStopButton play;
    play.setSize (64, 28);
    auto image = draw (play);
    // A point left of the glyph, so it shows the button's fill: one colour when stopped, another
    // when playing.
    EXPECT_EQ (image.getPixelAt (8, 14), juce::Colour (0xff2f7d43u));
    EXPECT_EQ (image.getPixelAt (32, 14), juce::Colours::white); // inside the triangle
    // Set straight on the field; the next draw() paints afresh and so picks it up.
    play.playing = true;
    image = draw (play);
    EXPECT_EQ (image.getPixelAt (8, 14), juce::Colour (0xffb63a34u));
    EXPECT_EQ (image.getPixelAt (31, 13), juce::Colours::white); // inside the square
    EXPECT_EQ (image.getPixelAt (38, 14), juce::Colour (0xffb63a34u)); // right of the square

    // Any kind but 0 draws the bin: its lid crosses where the plus has only its vertical bar.
    IconButton plus (0), bin (7);
    plus.setSize (26, 26);
    bin.setSize (26, 26);
    const auto p = draw (plus), b = draw (bin);
    EXPECT_GT (p.getPixelAt (15, 13).getAlpha(), 0x80); // the plus's horizontal bar
    // Alpha is read here, not colour: 0 means that nothing at all was painted at this point, not
    // even a background.
    EXPECT_EQ (b.getPixelAt (15, 13).getAlpha(), 0);   // between a rib and the wall
    // In a 26 px button cy is 13, so the lid lies at 13 + 1 - 4.5 = 9.5, inside pixel row 9.
    EXPECT_GT (b.getPixelAt (13, 9).getAlpha(), 0x80);  // the lid at cy + 1 - 4.5
}
