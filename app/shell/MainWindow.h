#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <functional>

class CaptureComponent;

// The one main window; its content is the main component.
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (const std::filesystem::path& defaultLibrary);
    ~MainWindow() override;

    // The close button takes the same road as the system's quit request.
    void closeButtonPressed() override;

    // Quits through the main component's question when something would be lost, else at once.
    void askToQuit();

    // What quitting does once nothing is left to ask: ends the application.
    std::function<void()> quit = [] { juce::JUCEApplicationBase::quit(); };

    CaptureComponent* captureComponent() const;

    static constexpr int kWidth = 1280, kHeight = 880;
    static constexpr int kMinWidth = 1040, kMinHeight = 760;
    static constexpr int kMaxWidth = 4000, kMaxHeight = 3000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
