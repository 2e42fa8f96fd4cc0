#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look of the small number editors of the scan rows and value rows: chip colours, centred
// plain 13, any characters up to 40. Message thread.
void styleNumberEditor (juce::TextEditor& editor);

// A label that draws one fixed text: plain at the height, in the colour, with no border and no
// mouse clicks of its own.
void styleQuietLabel (juce::Label& label, float height, juce::Colour colour, bool bold = false);

// A text editor that tells of each change the user makes (a key, a paste, a cut, an undo) as it
// is made, before the next key is read. The framework tells of a change later, through the message
// queue: keys typed while the window is busy are all read first, and a text between them (the "12"
// of "12,5") is never seen. A change made by setText with a notification is told through the
// queue, once. Message thread.
class EveryKeyEditor final : public juce::TextEditor
{
public:
    EveryKeyEditor();

    // Called after each change of the text; reads the editor's text.
    std::function<void()> onEdit;

    bool keyPressed (const juce::KeyPress& key) override;
    void insertTextAtCaret (const juce::String& text) override;
    void performPopupMenuAction (int menuItemId) override;

private:
    template <typename Action>
    auto telling (Action&& action);
    void tell();

    juce::String told;
    int depth = 0;
};
