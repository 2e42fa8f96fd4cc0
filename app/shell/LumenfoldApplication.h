#pragma once

#include "model/DataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class CaptureComponent;
class MainWindow;

namespace vesk::instance
{
class Listener;
}

class LumenfoldApplication final : public juce::JUCEApplication
{
public:
    LumenfoldApplication();
    ~LumenfoldApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Opens the first argument naming a ".cabpack" through the message queue, after start-up.
    void openPackIn (const std::vector<std::string>& arguments);
    // The same for the main component given, the one the window holds.
    static void openPackIn (CaptureComponent* main, const std::vector<std::string>& arguments);

    // Splits a command line as the framework hands a second launch's arguments over: spaces
    // separate, double quotes group, a backslash before a double quote makes it literal.
    static std::vector<std::string> forwardArguments (const std::string& text);

    // The first argument whose file name ends in ".cabpack" (any case, one character before it).
    static const std::string* packArgument (const std::vector<std::string>& arguments);

    // Before the framework starts: while only one instance may run, hands the process's arguments
    // to the instance already running; true when it took them and this process should end.
    static bool handOverToRunningInstance (int argc, const char* const* argv);

private:
    void refuseDataFolder (vesk::appdata::Start why);
    void listenForSecondLaunches();

    std::unique_ptr<MainWindow> mainWindow;
    // The running instance's end of the hand-over (Linux: the framework's does nothing here).
    std::unique_ptr<vesk::instance::Listener> secondLaunches;
};
