#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The body of the "Can't capture yet" dialog: a title, the problems one a line, "Copy" and "OK".
// Message thread.
class ProblemsPanel final : public juce::Component
{
public:
    // The heading stands above the list; empty gives the capture gate's own.
    explicit ProblemsPanel (const juce::StringArray& problems, const juce::String& heading = {});
    ~ProblemsPanel() override;

    // Opens the panel in its own modal dialog window, which deletes itself when it closes; returns at once.
    static void launch (const juce::StringArray& problems, const juce::String& heading = {});

    void resized() override;

    juce::Label title;
    juce::TextEditor list;
    juce::TextButton copyButton, okButton;
    const juce::String text;

private:
    int titleRowHeight() const;

    int titleRows = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProblemsPanel)
};
