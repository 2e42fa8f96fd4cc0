#pragma once

#include "app/session/CabForm.h"
#include "app/session/SessionList.h"
#include "app/widgets/PrevNext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The Session page: the open session's name (click to rename), its cabinet form, distance unit and
// notes, the session actions with a caption each, a status line, the library's live sessions with
// the way to the deleted ones, and the page footer. It holds no library logic: every action leaves
// through a callback the main component sets, and the main component fills its texts and rows.
// Message thread.
class SessionTab final : public juce::Component
{
public:
    // A one-shot timer: it stops itself before it calls back, so one start fires at most once.
    struct NotesSave final : juce::Timer
    {
        void timerCallback() override;
        std::function<void()> callback;
    };

    SessionTab();
    ~SessionTab() override;

    // The main component's unit chooser, shown and placed on this page.
    void setUnitChooser (juce::ComboBox& chooser);
    // "Deleted ({n})...", shown only for a count above 0.
    void setDeletedCount (int count);
    // Shows or hides the IR import row; the rows below move up into its place.
    void setImportVisible (bool visible);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int kNotesSaveMs = 800;
    static constexpr int kNotesLimit = 20000;

    juce::Label title, nameLabel;
    CabForm cabForm;
    juce::TextButton newButton, cloneButton, packButton, importButton;
    std::array<juce::Label, 4> captions;
    juce::Label status;
    // Writes the status: a failure or a note in the warning colour, a finished action as a success.
    void showStatus (const juce::String& text, bool success = false);
    // Empties the status when it tells of that action's failure: a later success makes it untrue.
    void clearFailureOf (const juce::String& action);
    juce::Label notesTitle;
    juce::TextEditor notes;
    NotesSave notesSave;
    juce::Label listTitle;
    SessionList sessionList;
    juce::TextButton deletedLink;
    PrevNext footer;
    juce::Label unitLabel;

    // The name committed by an edit that changed it; the notes' whole text, 800 ms after the last
    // edit or at once when the editor loses the focus. Empty until the main component sets them.
    std::function<void (const juce::String&)> onRename, onNotes;

private:
    void notesEdited();
    void notesLeft();

    juce::ComboBox* unitChooser = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionTab)
};
