#include "app/mix/EditKnob.h"

#include "model/Tr.h"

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
    inlineEditor.onEscapeKey = [this] { inlineEditor.setVisible (false); };
    addChildComponent (inlineEditor);
}

EditKnob::~EditKnob()
{
    stopTimer();
}

void EditKnob::mouseDown (const juce::MouseEvent& e)
{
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
    // A comma is the decimal mark in many of the languages the app speaks.
    const auto typed = inlineEditor.getText().trim();
    const auto text = typed.replaceCharacter (',', '.');
    inlineEditor.setVisible (false);
    if (text.containsAnyOf ("0123456789"))
    {
        setValue (getValueFromText (text), juce::sendNotificationSync);
        // A "k" after the number counts thousands, as the frequency knobs read it.
        const double asked = text.getDoubleValue() * (text.containsAnyOf ("kK") ? 1000.0 : 1.0);
        const double slack = std::max (getInterval(), 1e-9) / 2;
        noteInTooltip (*this, shownNote, asked < getMinimum() - slack || asked > getMaximum() + slack
                      ? vesk::tr ("{typed} is beyond this knob's range - set to {value}.")
                            .replace ("{typed}", typed)
                            .replace ("{value}", getTextFromValue (getValue()))
                      : juce::String());
    }
    else if (typed.isNotEmpty())
        noteInTooltip (*this, shownNote, vesk::tr ("\"{typed}\" is not a number - the knob stays at {value}.")
                      .replace ("{typed}", typed)
                      .replace ("{value}", getTextFromValue (getValue())));
    if (onCommit)
        onCommit();
}

void noteInTooltip (juce::SettableTooltipClient& control, juce::String& shown, const juce::String& note)
{
    auto tip = control.getTooltip();
    if (shown.isNotEmpty() && tip.startsWith (shown + "\n"))
        tip = tip.substring (shown.length() + 1);
    shown = note;
    control.setTooltip (note.isEmpty() ? tip : note + "\n" + tip);
}
