/*
 * Checks the mixer's channel and Master strips: control ranges and texts, tooltips, parameter
 * round trip, layout, mouse handling and the selected look. The Mixer fixture builds a whole page
 * and takes its strips from there, for what depends on the page's wiring and shared look; the
 * layout and drawing tests build bare strips instead. Values go in through the sliders or
 * setParams and come back through stripParams, and mouse handlers are called directly with made-up
 * events.
 */
#include "app/mix/ReviewTab.h"

#include "tests/app/mix/MixEvents.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

using mixtest::event;
using mixtest::leftButton;

namespace
{
// A page with two captured channels, so every strip is wired as the page wires it.
struct Mixer
{
    Mixer()
    {
        page.setSize (1280, 810);
        ReviewTab::TakeView take;
        take.inView = true;
        take.channels = { { "mic1 SM57 (in1)", "SM57 - Cap Edge r35 2in", juce::Colour (0xff4fc3f7u) },
                          { "mic2 MD421 (in2)", "MD421 - Cone Edge r95 1in", juce::Colour (0xfff06292u) } };
        // strips[0] exists only once this has run with at least one channel, so channel() relies
        // on it.
        page.rebuildMixer (take, false);
    }
    MixStrip& channel() { return *page.strips[0]; }
    MixStrip& master() { return *page.masterStrip; }
    ReviewTab page;
};
}

TEST (MixStripControls, RangesStepsDefaultsAndTexts)
{
    Mixer m;
    auto& s = m.channel();
    const struct
    {
        juce::Slider* slider;
        double lo, hi, step;
    } ranges[] { { &s.gain, -24.0, 6.0, 0.1 }, { &s.phase, -180.0, 180.0, 1.0 }, { &s.shift, -2.0, 2.0, 0.01 } };
    for (const auto& r : ranges)
    {
        EXPECT_DOUBLE_EQ (r.slider->getMinimum(), r.lo);
        EXPECT_DOUBLE_EQ (r.slider->getMaximum(), r.hi);
        EXPECT_DOUBLE_EQ (r.slider->getInterval(), r.step);
        EXPECT_DOUBLE_EQ (r.slider->getValue(), 0.0);
        EXPECT_TRUE (r.slider->isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (r.slider->getDoubleClickReturnValue(), 0.0);
    }
    EXPECT_EQ (s.gain.getTextFromValue (-3.0), "-3.0 dB");
    // The bytes c2 b0 are the degree sign in UTF-8, and a juce::String made straight from a char
    // pointer expects ASCII, hence fromUTF8.
    EXPECT_EQ (s.phase.getTextFromValue (45.0), juce::String::fromUTF8 ("+45\xc2\xb0"));
    EXPECT_EQ (s.shift.getTextFromValue (0.0), "0 ms");
    EXPECT_EQ (s.shift.getTextFromValue (0.25), "+0.25 ms");

    // A typed value goes through the slider, which holds it to the range and the step.
    const struct
    {
        juce::Slider* slider;
        const char* typed;
        double value;
    } typed[] {
        { &s.phase, "12.5", 13.0 }, { &s.phase, "+30\xc2\xb0", 30.0 }, { &s.phase, "-200", -180.0 }, { &s.phase, "", 0.0 },
        { &s.shift, "3", 2.0 },     { &s.shift, "0.004", 0.0 },         { &s.shift, "-0.257", -0.26 },
        { &s.gain, "-30 dB", -24.0 }, { &s.gain, "2.04", 2.0 },
    };
    // Each text is parsed, then set, so limits and rounding come from the slider: 12.5 at step 1
    // goes up to 13, -0.257 at step 0.01 becomes -0.26 and -200 stops at -180. Empty text reads as
    // 0. The last shift row leaves -0.26 behind for the text check after the loop, so row order
    // counts.
    for (const auto& t : typed)
    {
        t.slider->setValue (t.slider->getValueFromText (juce::String::fromUTF8 (t.typed)), juce::sendNotificationSync);
        EXPECT_NEAR (t.slider->getValue(), t.value, 1e-9) << t.typed;
    }
    EXPECT_EQ (s.shift.getTextFromValue (s.shift.getValue()), "-0.26 ms");

    EXPECT_EQ (s.phase.findColour (juce::Slider::rotarySliderFillColourId), s.colour);
    EXPECT_EQ (s.gain.findColour (juce::Slider::thumbColourId), s.colour);
    // Compares addresses: the phase knob uses the look held by the page, while the fader uses one
    // that belongs to its strip.
    EXPECT_EQ (&s.phase.getLookAndFeel(), &m.page.knobLook);
    EXPECT_EQ (&s.gain.getLookAndFeel(), &s.faderLook);
    EXPECT_EQ (s.phase.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (s.phase.isScrollWheelEnabled());
    EXPECT_EQ (s.solo.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffffd54fu));
    EXPECT_EQ (s.mute.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffe57373u));
}

TEST (MixStripControls, TooltipsOfTheChannelAndTheMaster)
{
    Mixer m;
    EXPECT_EQ (m.channel().highPass.getTooltip(),
               "High-pass this mic (default 80 Hz, 24 dB/oct). Drag its line on the graph: left/right = cutoff, "
               "up/down = slope; wheel = slope; double-click = reset.");
    EXPECT_EQ (m.channel().lowPass.getTooltip(),
               "Low-pass this mic (default 8 kHz, 12 dB/oct). Drag its line on the graph: left/right = cutoff, "
               "up/down = slope; wheel = slope; double-click = reset.");
    EXPECT_EQ (m.master().highPass.getTooltip(),
               "High-pass this mix (default 80 Hz, 24 dB/oct). Drag its line on the graph: left/right = cutoff, "
               "up/down = slope; wheel = slope; double-click = reset.");
    // The literal is split after b1 because a hex escape takes in all the hex digits that follow,
    // and the 2 would become part of it.
    EXPECT_TRUE (m.master().autoAlign.getTooltip().startsWith (
        juce::String::fromUTF8 ("Auto-align: time-shift (\xc2\xb1" "2 ms) + polarity")));
    EXPECT_EQ (m.master().gain.getTooltip(),
               "MONITOR level (audition / live) - the exported MIX is peak-normalized,\nso this never changes the files. "
               "Pull it down when many mics clip,\nor level-match against bypass. Double-click = 0 dB.");
    EXPECT_EQ (m.channel().shift.getTooltip(),
               "Time-shift (ms) - aligns this mic against the others. A pure delay (combs, doesn't EQ a lone mic).");
}

TEST (MixStripControls, ParamsRoundTripWithoutNotifications)
{
    Mixer m;
    auto& s = m.channel();
    int changes = 0;
    s.gain.onValueChange = [&] { ++changes; };
    s.phase.onValueChange = [&] { ++changes; };
    s.solo.onClick = [&] { ++changes; };

    korvell::blend::StripParams p;
    // The values differ from the defaults and lie on the slider steps, so a lost field shows and
    // rounding alters nothing.
    p.gainDb = -6.5;
    p.phaseDeg = -90.0;
    p.shiftMs = 0.75;
    p.solo = true;
    p.mute = true;
    p.hpf = { true, 150.0, 36 };
    p.lpf = { true, 6000.0, 48 };
    s.setParams (p);
    // setParams has to fill the controls silently; a notification would make loading stored values
    // look like an edit by the user.
    EXPECT_EQ (changes, 0);

    const auto back = s.stripParams();
    EXPECT_DOUBLE_EQ (back.gainDb, -6.5);
    EXPECT_DOUBLE_EQ (back.phaseDeg, -90.0);
    EXPECT_DOUBLE_EQ (back.shiftMs, 0.75);
    EXPECT_TRUE (back.solo && back.mute && back.hpf.on && back.lpf.on);
    EXPECT_DOUBLE_EQ (back.hpf.hz, 150.0);
    EXPECT_EQ (back.hpf.slopeDb, 36);
    EXPECT_DOUBLE_EQ (back.lpf.hz, 6000.0);
    EXPECT_EQ (back.lpf.slopeDb, 48);

    // The Master still has its defaults, so the channel's values didn't reach it. A filter that is
    // off keeps its cut-off and slope.
    const auto master = m.master().masterParams();
    EXPECT_DOUBLE_EQ (master.gainDb, 0.0);
    EXPECT_FALSE (master.hpf.on);
    EXPECT_DOUBLE_EQ (master.hpf.hz, 80.0);
    EXPECT_EQ (master.hpf.slopeDb, 24);
    EXPECT_DOUBLE_EQ (master.lpf.hz, 8000.0);
    EXPECT_EQ (master.lpf.slopeDb, 12);
}

TEST (MixStripLayout, ControlsStackFromTheTopAndTheFaderFillsTheRest)
{
    // The sums behind the numbers: 4 px margins leave 96 of 104. A 46 px knob is centred at (104 -
    // 46) / 2 = 29, and two buttons with a 2 px gap get (96 - 2) / 2 = 47 each. The fader takes
    // what remains from y 182 to 4 px above the bottom, here 116.
    MixStrip strip (false);
    strip.setSize (104, 302);
    EXPECT_EQ (strip.nameLabel.getBounds(), juce::Rectangle<int> (4, 10, 96, 15));
    EXPECT_EQ (strip.edit.getBounds(), juce::Rectangle<int> (4, 25, 18, 15));
    EXPECT_EQ (strip.remove.getBounds(), juce::Rectangle<int> (82, 25, 18, 15));
    EXPECT_EQ (strip.detailLabel.getBounds(), juce::Rectangle<int> (22, 25, 60, 15));
    EXPECT_EQ (strip.phase.getBounds(), juce::Rectangle<int> (29, 43, 46, 46));
    EXPECT_EQ (strip.shift.getBounds(), juce::Rectangle<int> (29, 91, 46, 46));
    EXPECT_EQ (strip.solo.getBounds(), juce::Rectangle<int> (4, 141, 47, 17));
    EXPECT_EQ (strip.mute.getBounds(), juce::Rectangle<int> (53, 141, 47, 17));
    EXPECT_EQ (strip.highPass.getBounds(), juce::Rectangle<int> (4, 161, 47, 17));
    EXPECT_EQ (strip.gain.getBounds(), juce::Rectangle<int> (4, 182, 96, 302 - 4 - 182));
    EXPECT_EQ (strip.gain.getTextBoxWidth(), 52);

    // The Master's detail text spans the full inner 42 px, where a channel gives up 18 px at each
    // end to buttons.
    MixStrip master (true);
    master.setSize (50, 302);
    EXPECT_EQ (master.detailLabel.getBounds(), juce::Rectangle<int> (4, 25, 42, 15));
    EXPECT_EQ (master.autoAlign.getBounds(), juce::Rectangle<int> (4, 43, 42, 17));
    EXPECT_EQ (master.reset.getBounds(), juce::Rectangle<int> (4, 63, 42, 17));
    EXPECT_EQ (master.highPass.getBounds(), juce::Rectangle<int> (4, 83, 20, 17));
    EXPECT_EQ (master.lowPass.getBounds(), juce::Rectangle<int> (26, 83, 20, 17));
    EXPECT_EQ (master.gain.getTextBoxWidth(), 44);
    EXPECT_FALSE (master.solo.isVisible());
    EXPECT_FALSE (master.phase.isVisible());
}

TEST (MixStripMouse, DoubleClickNearTheTopEditsTheChannel)
{
    Mixer m;
    int edits = 0;
    m.channel().onEdit = [&] { ++edits; };
    m.channel().mouseDoubleClick (event (m.channel(), { { 50.0f, 40.0f } }));
    EXPECT_EQ (edits, 0);
    m.channel().mouseDoubleClick (event (m.channel(), { { 50.0f, 20.0f } }));
    EXPECT_EQ (edits, 1);
    // Not from a control, and never on the Master.
    m.channel().mouseDoubleClick (event (m.channel().gain, { { 5.0f, 5.0f } }));
    EXPECT_EQ (edits, 1);
    int masterEdits = 0;
    m.master().onEdit = [&] { ++masterEdits; };
    m.master().mouseDoubleClick (event (m.master(), { { 50.0f, 20.0f } }));
    EXPECT_EQ (masterEdits, 0);
}

TEST (MixStripMouse, RightOrControlClickSelectsThenOpensTheChannelMenu)
{
    Mixer m;
    // The window gives the strip a place on screen for the menu to open at. It doesn't own the
    // page and, being declared after it, is destroyed first.
    juce::DocumentWindow window ("mix", juce::Colours::black, 0);
    window.setContentNonOwned (&m.page, true);
    window.setVisible (true);

    int selects = 0;
    m.channel().onSelect = [&] { ++selects; };
    m.master().onSelect = [&] { ++selects; };

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys control = leftButton (juce::ModifierKeys::ctrlModifier);
    for (const auto mods : { right, control })
    {
        m.channel().mouseDown (event (m.channel(), { { 30.0f, 30.0f }, { -1.0f, -1.0f }, mods }));
        // dismissAllActiveMenus returns true only if a menu was open, so polling it both waits for
        // the menu to appear and closes it.
        EXPECT_TRUE (testwait::until ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    }
    EXPECT_EQ (selects, 2);
    // Waits until no menu is left, or one still closing could be mistaken for one opened by the
    // presses below.
    ASSERT_TRUE (testwait::until ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }));

    // A plain click selects only; the Master only selects, whichever button.
    m.channel().mouseDown (event (m.channel(), { { 30.0f, 30.0f }, { -1.0f, -1.0f }, leftButton() }));
    m.master().mouseDown (event (m.master(), { { 30.0f, 30.0f }, { -1.0f, -1.0f }, right }));
    EXPECT_EQ (selects, 4);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    window.clearContentComponent();
}

TEST (MixStripLook, SelectionDrawsTheOutlineInTheStripColour)
{
    MixStrip strip (false);
    strip.colour = juce::Colour (0xff4fc3f7u);
    strip.setSize (80, 200);
    const auto idle = strip.createComponentSnapshot (strip.getLocalBounds(), false);
    strip.setSelected (true);
    const auto chosen = strip.createComponentSnapshot (strip.getLocalBounds(), false);
    // The left edge halfway down: a faint line when idle, the full colour when selected.
    const auto edgeIdle = idle.getPixelAt (1, 100), edgeChosen = chosen.getPixelAt (1, 100);
    // The strip colour has blue f7, so the full outline passes d0 while the faint one stays below
    // b0.
    EXPECT_LT (edgeIdle.getBlue(), 0xb0);
    EXPECT_GT (edgeChosen.getBlue(), 0xd0);
    EXPECT_EQ (chosen.getPixelAt (40, 5), strip.colour);
}
