/*
 * Drives an EditKnob through clicks, drags, keys and focus changes, and checks when its text
 * editor opens, what it commits and which notes it gives. KnobWindow holds the knob beside a
 * second text field in a visible window and counts the commits. Most tests call the mouse handlers
 * and the timer callback directly, so the click delay need not run out in real time; the last one
 * goes through the real input helpers instead. One further test draws a FilterIconButton and reads
 * its pixels.
 */
#include "app/mix/EditKnob.h"
#include "app/mix/FilterIconButton.h"
#include "app/mix/MixStrip.h"

#include "tests/app/mix/MixEvents.h"
#include "tests/support/RealInput.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

using mixtest::event;
using mixtest::leftButton;
using mixtest::Press;

namespace
{
// A shift knob in a window of its own, so its editor can take the keyboard focus.
struct KnobWindow
{
    // Sets the knob up as a shift control from -2 to 2 in steps of 0.01, with MixStrip's text
    // functions in both directions. The texts expected below, such as "+0.25 ms", come from those
    // functions.
    KnobWindow()
    {
        knob.setRange (-2.0, 2.0, 0.01);
        knob.textFromValueFunction = [] (double v) { return juce::String (MixStrip::shiftText (v)); };
        knob.valueFromTextFunction = [] (const juce::String& t) { return MixStrip::shiftFromText (t.toStdString()); };
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.onCommit = [this] { ++commits; };
        knob.setBounds (20, 20, 60, 60);
        other.setBounds (100, 20, 60, 20);
        content.addAndMakeVisible (knob);
        content.addAndMakeVisible (other);
        content.setSize (200, 120);
        window.setContentNonOwned (&content, true);
        window.setVisible (true);
        window.toFront (true);
    }
    // The window does not own its content, so it lets go of it before the members are destroyed.
    ~KnobWindow() { window.clearContentComponent(); }

    // Sends a press and a release. The press lands at downAt, or at the release point when downAt
    // has a negative x; a distance between the two makes the gesture a move.
    void click (Press p = { { 30.0f, 30.0f } })
    {
        p.mods = leftButton (p.mods.getRawFlags());
        knob.mouseDown (event (knob, { p.downAt.x < 0 ? p.at : p.downAt, {}, p.mods }));
        knob.mouseUp (event (knob, p));
    }
    // What the click's delay running out does.
    void delayPasses() { static_cast<juce::Timer&> (knob).timerCallback(); }

    EditKnob knob;
    juce::TextEditor other;
    juce::Component content;
    // Declared after content and the fields, so it is destroyed before them.
    juce::DocumentWindow window { "knob", juce::Colours::black, 0 };
    int commits = 0;
};
}

TEST (EditKnob, ASingleClickOpensTheEditorAfter220MsWithTheTextSelected)
{
    KnobWindow w;
    // The checks on keyboard focus further down mean nothing unless the window holds the focus
    // first.
    ASSERT_TRUE (inputfocus::hold (w.window));
    w.knob.setValue (0.25, juce::dontSendNotification);
    w.click();
    ASSERT_TRUE (w.knob.editorPending());
    // The click must have started the timer with the knob's own delay; the editor stays hidden
    // until it runs out.
    EXPECT_EQ (static_cast<juce::Timer&> (w.knob).getTimerInterval(), EditKnob::kClickDelayMs);
    EXPECT_FALSE (w.knob.editor().isVisible());

    // Calls the timer's callback by hand in place of waiting.
    w.delayPasses();
    EXPECT_FALSE (w.knob.editorPending());
    auto& editor = w.knob.editor();
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getText(), "+0.25 ms");
    // Centred in the 60 by 60 knob: 4 + 52 + 4 = 60 across and 21 + 18 + 21 = 60 down.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (4, 21, 52, 18));
    EXPECT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, editor.getTotalNumChars()));
    // Opening the editor is not a commit; the count moves when the text is accepted.
    EXPECT_EQ (w.commits, 0);

    // Return with the text unchanged still commits.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testwait::until ([&] { return ! editor.isVisible(); }));
    EXPECT_EQ (w.commits, 1);
    EXPECT_DOUBLE_EQ (w.knob.getValue(), 0.25);
}

TEST (EditKnob, ADoubleClickResetsCommitsAndOpensNoEditor)
{
    KnobWindow w;
    w.knob.setValue (-1.2, juce::dontSendNotification);
    // The first click of the pair looks like a single one, so it leaves an editor pending, which
    // the double-click has to call off.
    w.click();
    ASSERT_TRUE (w.knob.editorPending());
    w.knob.mouseDown (event (w.knob, { { 30.0f, 30.0f }, {}, leftButton(), 2 }));
    w.knob.mouseUp (event (w.knob, { { 30.0f, 30.0f }, {}, leftButton(), 2 }));
    // JUCE reports a double-click after the second release, and the calls here keep that order.
    w.knob.mouseDoubleClick (event (w.knob, { { 30.0f, 30.0f }, {}, leftButton(), 2 }));
    EXPECT_FALSE (w.knob.editorPending());
    EXPECT_DOUBLE_EQ (w.knob.getValue(), 0.0);
    // One commit for the whole gesture: neither of the two clicks adds its own.
    EXPECT_EQ (w.commits, 1);
    EXPECT_FALSE (w.knob.editor().isVisible());
}

TEST (EditKnob, DragsAndAltClicksOpenNoEditor)
{
    KnobWindow w;
    // The first point is the release and the second the press. The second entry moves just 2 px,
    // so it is its drag flag that rules the click out.
    const Press presses[] {
        { { 30.0f, 34.0f }, { 30.0f, 30.0f } },                  // 4 px away
        { { 30.0f, 32.0f }, { 30.0f, 30.0f }, {}, 1, true },     // moved far enough to count as a drag
    };
    for (const auto& p : presses)
    {
        w.click (p);
        EXPECT_FALSE (w.knob.editorPending());
    }
    // A press that turned the knob, however little the pointer moved.
    w.knob.mouseDown (event (w.knob, { { 30.0f, 30.0f }, {}, leftButton() }));
    // Changes the value between press and release, as a turn would; the pointer itself moves by 1
    // px, which alone would still pass as a click.
    w.knob.setValue (0.5, juce::sendNotificationSync);
    w.knob.mouseUp (event (w.knob, { { 30.0f, 31.0f }, { 30.0f, 30.0f }, leftButton() }));
    EXPECT_FALSE (w.knob.editorPending());

    // Alt-click is the Mac's Option-click: it resets the value and asks for no editor.
    w.click ({ { 30.0f, 30.0f }, {}, juce::ModifierKeys (juce::ModifierKeys::altModifier) });
    // The value was 0.5 from the step above, so 0 shows that the reset took place.
    EXPECT_DOUBLE_EQ (w.knob.getValue(), 0.0);
    EXPECT_FALSE (w.knob.editorPending());

    // A press within 3 px is still a click.
    w.click ({ { 32.0f, 32.0f }, { 30.0f, 30.0f } });
    // From (30, 30) to (32, 32) is the root of 8, about 2.83 px.
    EXPECT_TRUE (w.knob.editorPending());
}

TEST (EditKnob, EscapeKeepsTheValueAndFocusElsewhereCommitsTheText)
{
    KnobWindow w;
    w.knob.setValue (1.0, juce::dontSendNotification);
    // The reference is used across both openings, so the test relies on editor() returning the
    // same object each time.
    auto& editor = w.knob.editor();

    w.knob.openEditor();
    editor.setText ("-0.5", juce::dontSendNotification);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testwait::until ([&] { return ! editor.isVisible(); }));
    // The typed -0.5 is dropped: the value is still 1.0 and no commit is counted.
    EXPECT_DOUBLE_EQ (w.knob.getValue(), 1.0);
    EXPECT_EQ (w.commits, 0);

    // In this half the loss of focus is what commits, so the editor must really have the focus
    // before it can lose it.
    ASSERT_TRUE (inputfocus::hold (w.window));
    w.knob.openEditor();
    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    editor.setText ("3", juce::dontSendNotification);
    w.other.grabKeyboardFocus();
    EXPECT_TRUE (testwait::until ([&] { return ! editor.isVisible(); }));
    // The typed 3 lies above the range and is held to its top, 2.0.
    EXPECT_DOUBLE_EQ (w.knob.getValue(), 2.0);
    EXPECT_EQ (w.commits, 1);
}

TEST (EditKnob, ANarrowKnobGetsANarrowerEditor)
{
    KnobWindow w;
    w.knob.setBounds (20, 20, 40, 40);
    w.knob.openEditor();
    EXPECT_EQ (w.knob.editor().getWidth(), 34);
    // The editor is not closed in between, so its width has to follow the knob's new size while it
    // is open: 34 for a 40 px knob, 52 for a 60 px one.
    w.knob.setBounds (20, 20, 60, 60);
    w.knob.openEditor();
    EXPECT_EQ (w.knob.editor().getWidth(), 52);
}

TEST (FilterIconButton, OnAndPressedShowsItsColourUnderTheWhiteOverlayAndABlackCurve)
{
    FilterIconButton button ("HPF", FilterIconButton::Kind::highPass);
    button.colour = juce::Colour (0xff4fc3f7u);
    button.setSize (40, 17);
    button.setToggleState (true, juce::dontSendNotification);
    button.setState (juce::Button::buttonDown);
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);

    // Blends the two layers on a single clear pixel with JUCE's own renderer, so the expected
    // colour need not be worked out by hand. The comparison still allows 2 levels for rounding.
    juce::Image reference (juce::Image::ARGB, 1, 1, true);
    {
        juce::Graphics g (reference);
        g.setColour (button.colour.withAlpha (0.9f));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.fillAll();
    }
    const auto fill = reference.getPixelAt (0, 0);
    const auto corner = image.getPixelAt (3, 14);
    EXPECT_NEAR (corner.getRed(), fill.getRed(), 2);
    EXPECT_NEAR (corner.getBlue(), fill.getBlue(), 2);
    // The curve's flat part: the middle line, right of the knee.
    const auto curve = image.getPixelAt (30, 3 + 1 + (17 - 2 - 6) / 2);
    // The row sampled is 3 + 1 + 9 / 2 = 8 in whole numbers, the middle one of 17.
    EXPECT_LT (curve.getBrightness(), 0.35f);

    // Off, the curve is a light grey on the dark fill; clicking toggles it.
    button.triggerClick();
    // triggerClick delivers the click later through the message queue, so the new state has to be
    // waited for.
    EXPECT_TRUE (testwait::until ([&] { return ! button.getToggleState(); }));
    // Takes away the pressed state set earlier; its overlay would change the colour that is
    // compared exactly below.
    button.setState (juce::Button::buttonNormal);
    const auto off = button.createComponentSnapshot (button.getLocalBounds(), false);
    EXPECT_EQ (off.getPixelAt (3, 14), juce::Colour (0xff2b2f36u));
    EXPECT_GT (off.getPixelAt (30, 3 + 1 + (17 - 2 - 6) / 2).getBrightness(), 0.4f);
}

TEST (EditKnob, ATypedCommaIsTheDecimalMarkAndAHeldOrRefusedValueSaysSoInTheTooltip)
{
    KnobWindow w;
    w.knob.setTooltip ("Time-shift (ms)");
    w.knob.fieldName = "Shift";
    w.knob.units = { "ms" };
    juce::String heard;
    w.knob.onTypedNote = [&heard] (const juce::String& note) { heard = note; };
    // An ASSERT inside the lambda leaves the lambda alone; the loop then goes on to its own
    // checks.
    const auto typeIn = [&w] (const juce::String& text)
    {
        ASSERT_TRUE (inputfocus::hold (w.window));
        ASSERT_TRUE (realinput::click (w.knob));
        ASSERT_TRUE (testwait::until ([&w] { return w.knob.editor().isVisible(); }));
        ASSERT_TRUE (w.knob.editor().hasKeyboardFocus (true));
        ASSERT_TRUE (realinput::type (w.knob, text, juce::KeyPress::returnKey));
        ASSERT_TRUE (testwait::until ([&w] { return ! w.knob.editor().isVisible(); }));
    };
    // The rows share one knob and depend on their order: a refused text keeps the value of the row
    // before. "abc" stays at the 2.0 that "5" was held to, and "1e3" at the 1.25 typed just before
    // it. An accepted row also has to clear the earlier note from the tooltip.
    const struct
    {
        const char* typed;
        double value;
        const char* tooltip;
    } cases[] {
        { "-0,5", -0.5, "Time-shift (ms)" },
        { "5", 2.0, "Shift: 5 is more than it allows - set to +2.00 ms.\nTime-shift (ms)" },
        { "abc", 2.0, "Shift: \"abc\" is not a number - it stays +2.00 ms.\nTime-shift (ms)" },
        { "1,25", 1.25, "Time-shift (ms)" },
        { "1e3", 1.25, "Shift: \"1e3\" is not a number - it stays +1.25 ms.\nTime-shift (ms)" },
        { "-9 ms", -2.0, "Shift: -9 ms is below what it allows - set to -2.00 ms.\nTime-shift (ms)" },
        { "0.5 ms", 0.5, "Time-shift (ms)" },
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so a note left from the row before cannot satisfy the check.
        heard = {};
        typeIn (c.typed);
        EXPECT_DOUBLE_EQ (w.knob.getValue(), c.value) << c.typed;
        EXPECT_EQ (w.knob.getTooltip(), c.tooltip) << c.typed;
        // The note the tooltip carries is handed on for the page's status line.
        const juce::String tip (c.tooltip);
        // A note is the part of the tooltip before the line break; a tooltip without a break means
        // that nothing may have been heard.
        EXPECT_EQ (heard, tip.containsChar ('\n') ? tip.upToFirstOccurrenceOf ("\n", false, false) : juce::String()) << c.typed;
    }
}
