#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

// Puts the note in front of the control's own tooltip, taking away the note shown before
// (`shown`, empty for none); an empty note leaves the tooltip as it was before any note.
void noteInTooltip (juce::SettableTooltipClient& control, juce::String& shown, const juce::String& note);

// A rotary knob that is dragged like any knob and, on a single click, opens a small text field
// over itself for an exact value. Its owner sets the range, the text functions and the look.
// Message thread.
class EditKnob final : public juce::Slider,
                       public juce::Timer
{
public:
    // How long a click waits before the editor opens, so a double-click can still reset instead.
    static constexpr int kClickDelayMs = 220;
    // A press that moved further than this is a drag, never a click.
    static constexpr int kClickSlopPx = 3;

    EditKnob();
    ~EditKnob() override;

    // Runs after a typed value was taken and after a double-click reset.
    std::function<void()> onCommit;
    // What a typed value kept, when not the entry as typed.
    std::function<void (const juce::String&)> onTypedNote;
    // The knob's name in those notes, and the units a typed value may carry after its number.
    juce::String fieldName;
    std::vector<std::string> units;

    juce::TextEditor& editor() noexcept { return inlineEditor; }
    // Whether a click is waiting to open the editor.
    bool editorPending() const noexcept { return isTimerRunning(); }
    // Opens the editor now, as the click's delay running out does.
    void openEditor();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    void commit();
    juce::TextEditor inlineEditor;
    juce::String shownNote; // the note in front of the tooltip now, empty for none
    // A press that turned the knob is a drag, however little the pointer moved.
    double valueAtPress = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditKnob)
};
