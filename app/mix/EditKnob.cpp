/*
 * Turns a plain click on the knob into typed entry while drags and double-click resets still work.
 * A press records the value, and a release that counts as a click starts a timer; when it runs
 * out, the inline editor opens with the current reading. A double-click stops the timer and resets
 * the knob instead. Return and loss of focus both end in commit(), which uses the editor's
 * visibility to tell an open entry from one already closed.
 */
#include "app/mix/EditKnob.h"

#include "model/TypedNumber.h"

#include <algorithm>

namespace
{
const juce::Colour kEditorFill { 0xff11131au };
const juce::Colour kEditorEdge { 0xff808080u };
constexpr int kEditorHeight = 18;
constexpr int kEditorWidth = 52;
// Knobs narrower than this get an editor 6 px narrower than themselves.
constexpr int kNarrowKnob = 58;
}

EditKnob::EditKnob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Option-click on the Mac is Alt-click here.
    setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    inlineEditor.setJustification (juce::Justification::centred);
    inlineEditor.setColour (juce::TextEditor::backgroundColourId, kEditorFill);
    inlineEditor.setColour (juce::TextEditor::outlineColourId, kEditorEdge);
    inlineEditor.setColour (juce::TextEditor::focusedOutlineColourId, kEditorEdge);
    inlineEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    inlineEditor.setSelectAllWhenFocused (true);
    inlineEditor.onReturnKey = [this] { commit(); };
    inlineEditor.onFocusLost = [this] { commit(); };
    // The editor is already invisible when the focus loss from hiding it arrives, so commit()
    // returns early and the entry is dropped.
    inlineEditor.onEscapeKey = [this] { inlineEditor.setVisible (false); };
    addChildComponent (inlineEditor);
}

EditKnob::~EditKnob()
{
    stopTimer();
}

void EditKnob::mouseDown (const juce::MouseEvent& e)
{
    // Taken before the base class sees the press, because an Alt-click resets the value in there;
    // mouseUp() compares against it.
    valueAtPress = getValue();
    juce::Slider::mouseDown (e);
}

void EditKnob::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // An Alt-click has just reset the value; it is not a request to type one.
    if (! inlineEditor.isVisible() && e.mouseWasClicked() && e.getNumberOfClicks() == 1
        && e.getDistanceFromDragStart() <= kClickSlopPx && getValue() == valueAtPress && ! e.mods.isAltDown())
        startTimer (kClickDelayMs);
}

void EditKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    stopTimer();
    juce::Slider::mouseDoubleClick (e);
    if (onCommit)
        onCommit();
}

void EditKnob::timerCallback()
{
    stopTimer();
    openEditor();
}

void EditKnob::openEditor()
{
    stopTimer();
    inlineEditor.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    // The editor is 34 px wide on a 40 px knob and 52 px wide from 58 px up; the floor of 0 below
    // covers knobs under 6 px.
    const int width = getWidth() < kNarrowKnob ? getWidth() - 6 : kEditorWidth;
    inlineEditor.setBounds (juce::Rectangle<int> (std::max (0, width), kEditorHeight).withCentre (getLocalBounds().getCentre()));
    inlineEditor.setVisible (true);
    inlineEditor.grabKeyboardFocus();
    inlineEditor.selectAll();
}

void EditKnob::commit()
{
    if (! inlineEditor.isVisible())
        return;
    // Hidden first: taking the value may move the focus, which would commit a second time.
    const auto typed = inlineEditor.getText().trim();
    inlineEditor.setVisible (false);
    if (typed.isNotEmpty())
    {
        // Read and refused as every number field is; the knob's own reading then sets the value.
        const auto number = vesk::typed::readNumber (typed.toStdString(), units);
        // A decimal comma becomes a point for the knob's own parser, so "2,5" is read as 2.5.
        if (number)
            setValue (getValueFromText (typed.replaceCharacter (',', '.')), juce::sendNotificationSync);
        const auto kept = vesk::typed::keptOf (number, getMinimum(), getMaximum(), std::max (getInterval(), 1e-9) / 2);
        const auto note = vesk::typed::note (fieldName, typed, kept, getTextFromValue (getValue()));
        noteInTooltip (*this, shownNote, note);
        if (note.isNotEmpty() && onTypedNote)
            onTypedNote (note);
    }
    // Reached for a blank or refused entry as well.
    if (onCommit)
        onCommit();
}

void noteInTooltip (juce::SettableTooltipClient& control, juce::String& shown, const juce::String& note)
{
    auto tip = control.getTooltip();
    // With "A" shown, "A\nGain" is cut back to "Gain", and a new note "B" then gives "B\nGain". A
    // tooltip replaced in the meantime no longer starts with the old note and is kept whole.
    if (shown.isNotEmpty() && tip.startsWith (shown + "\n"))
        tip = tip.substring (shown.length() + 1);
    shown = note;
    control.setTooltip (note.isEmpty() ? tip : note + "\n" + tip);
}
