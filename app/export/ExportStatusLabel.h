#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Export page's status line: its tooltip is its text, and its owner hears every change so
// the page can make room for it. Message thread.
class ExportStatusLabel final : public juce::Label
{
public:
    std::function<void()> onTextChanged;

protected:
    void textWasChanged() override;
};
