#pragma once

#include "app/export/ExportGateList.h"
#include "app/export/ExportStatusLabel.h"
#include "app/widgets/PrevNext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The Export page: author, code and cab name, the names preview, what to export and at which
// rates and lengths, the rig of the take in view, one row per deliverable kind, the reveal button,
// the status line and the held-back takes. Its controller lives in the main component.
// Message thread.
class ExportTab final : public juce::Component
{
public:
    ExportTab();
    ~ExportTab() override;

    void resized() override;

    // 0 without a preview, else 20 per line and 6.
    int previewHeight() const;
    // The height the status text needs at width pixels.
    int statusHeight (int width) const;

    juce::Label description;
    juce::Label authorLabel, codeLabel, cabLabel;
    ExportStatusLabel status;
    juce::TextEditor authorEditor, codeEditor, cabEditor;
    juce::Label namesPreview;
    PrevNext prevNext;

    juce::ToggleButton perMic, blend, raw;
    juce::ToggleButton length1024, length2048, length4096, length200ms, length500ms;
    juce::ToggleButton rate44k1, rate48k, rate96k;

    std::array<juce::TextButton, 3> kindButtons; // IR files, bundle, pack
    std::array<juce::Label, 3> kindLabels;
    juce::TextButton revealButton;
    juce::File revealTarget;
    juce::Label rigLine;
    ExportGateList gateList;
    juce::Viewport gateView;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTab)
};
