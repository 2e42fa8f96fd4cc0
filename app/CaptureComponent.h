#pragma once

#include "app/UpdateCheck.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <filesystem>

// The main component: owns every page, the audio engine, the open library, the settings file and
// the update checker, and wires the controller callbacks once in its constructor.
class CaptureComponent final : public juce::Component,
                               public juce::FileDragAndDropTarget,
                               public juce::Timer,
                               public juce::AsyncUpdater
{
public:
    explicit CaptureComponent (std::filesystem::path defaultLibrary);
    ~CaptureComponent() override;

    // Runs once the window shows, and again after a start-up library fault is resolved.
    void afterFirstShow();
    void openAudioDevice();

    vesk::UpdateCheck& updateCheck() noexcept { return update; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void openPackFile (const juce::File& file);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    std::filesystem::path defaultLibraryPath;
    vesk::UpdateCheck update;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CaptureComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureComponent)
};
