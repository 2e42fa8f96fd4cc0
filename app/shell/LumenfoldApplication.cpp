/*
 * Takes the application from launch to exit: settles the data folder, makes the main window, and
 * passes a pack file named on the command line to the window's capture component. Start-up keeps
 * an order: fonts, data folder, display check, window, then the listener for later launches. A
 * later launch sends its arguments as one string from handOverToRunningInstance; the running
 * instance gets it in anotherInstanceStarted, splits it and opens the pack. Where start-up ends
 * early, mainWindow stays null, so the methods that use it test it first.
 */
#include "app/shell/LumenfoldApplication.h"

#include "app/shell/CaptureComponent.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/MainWindow.h"
#include "model/Carry.h"
#include "export/PackOpen.h"
#include "model/Tr.h"
#include "kit/appkit/WideTypeface.h"

#include <cstdlib>
#include <iostream>

namespace
{
std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    for (const auto& parameter : juce::JUCEApplicationBase::getCommandLineParameterArray())
        arguments.push_back (parameter.toStdString());
    return arguments;
}

}

// Defined here, where MainWindow and the listener are complete types: the header only
// forward-declares them, and unique_ptr needs the full type to destroy one.
LumenfoldApplication::LumenfoldApplication() = default;
LumenfoldApplication::~LumenfoldApplication() = default;

const juce::String LumenfoldApplication::getApplicationName()
{
    return "Halcyra";
}

const juce::String LumenfoldApplication::getApplicationVersion()
{
    return "0.1.0";
}

// Both ends of the hand-over follow this answer: only when it is false does initialise listen for
// later launches and handOverToRunningInstance pass arguments on.
bool LumenfoldApplication::moreThanOneInstanceAllowed()
{
    return vesk::appdata::moreThanOneInstanceAllowed();
}

void LumenfoldApplication::initialise (const juce::String&)
{
    // Before any window: the first text drawn already finds every script's glyphs.
    korvell::appkit::useWideFonts();
    using Kind = vesk::appdata::EnvFolder::Kind;
    const auto arguments = commandLineArguments();
    const auto env = vesk::appdata::fromEnvironment();

    switch (env.kind)
    {
        case Kind::relative: refuseDataFolder (vesk::appdata::Start::relativePath); return;
        case Kind::notUtf8:  refuseDataFolder (vesk::appdata::Start::notUtf8); return;
        case Kind::absolute:
        {
            std::error_code error;
            std::filesystem::create_directories (env.folder, error);
            // The folder itself decides, not the error from create_directories: one that already
            // exists passes, while a plain file of that name is refused.
            if (! std::filesystem::is_directory (env.folder, error))
            {
                refuseDataFolder (vesk::appdata::Start::cannotMake);
                return;
            }
            break;
        }
        case Kind::unset: break;
    }

    // Resolving after the folder exists caches its canonical form, so the library, the settings
    // file and the lock folder all see the same folder from here on.
    vesk::datadir::current();
    // Runs before the window is given the library path, and only for the default folder; one named
    // by the environment skips it.
    if (env.kind == Kind::unset)
        vesk::appdata::carryFormerName (vesk::appdata::applicationDataFolder());

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        // Without a screen the window cannot be placed; say so rather than crash.
        std::cerr << "Halcyra needs a display to show its window (DISPLAY is not set or cannot be reached)." << std::endl;
        setApplicationReturnValue (1);
        // quit only asks the message loop to end, so the return below is what keeps the window
        // from being made.
        quit();
        return;
    }

    mainWindow = std::make_unique<MainWindow> (std::filesystem::path (vesk::appdata::libraryPath()));
    if (! moreThanOneInstanceAllowed())
        listenForSecondLaunches();
    openPackIn (arguments);
}

void LumenfoldApplication::shutdown()
{
    // The listener goes first because its callback captures this and reaches for mainWindow.
    secondLaunches.reset();
    mainWindow.reset();
}

void LumenfoldApplication::listenForSecondLaunches()
{
    // handOverToRunningInstance builds its folder with this same expression; the two must stay
    // alike or the launches will not meet.
    const std::filesystem::path folder (vesk::appdata::pathString (vesk::appdata::currentDataFolder()));
    std::error_code error;
    std::filesystem::create_directories (folder, error);
    secondLaunches = std::make_unique<vesk::instance::Listener> (folder, [this] (const std::string& commandLine)
    {
        anotherInstanceStarted (juce::String::fromUTF8 (commandLine.c_str()));
    });
}

bool LumenfoldApplication::handOverToRunningInstance (int argc, const char* const* argv)
{
    if (vesk::appdata::moreThanOneInstanceAllowed())
        return false;
    // Leaves out the program name: argc 3 gives argv[1] and argv[2]. With argc 0 the minimum is 0,
    // so the range is empty instead of starting past its end.
    std::vector<std::string> arguments (argv + std::min (argc, 1), argv + argc);
    const std::filesystem::path folder (vesk::appdata::pathString (vesk::appdata::currentDataFolder()));
    return vesk::instance::handOver (folder, vesk::instance::joinArguments (arguments));
}

// Returns at once: the alert is asynchronous, and quitting waits for its answer. The caller must
// return straight after, or start-up would go on behind the message.
void LumenfoldApplication::refuseDataFolder (vesk::appdata::Start why)
{
    const auto message = vesk::appdata::refusalMessage (why, std::getenv ("HALCYRA_DATA_DIR"));
    std::cerr << message << std::endl;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle ("Halcyra")
                       .withMessage (message)
                       .withButton (vesk::tr ("Quit"));
    juce::AlertWindow::showAsync (options, [] (int) { juce::JUCEApplicationBase::quit(); });
}

// The result points into the caller's vector, so it holds only while that vector lives unchanged;
// null when no argument names a pack.
const std::string* LumenfoldApplication::packArgument (const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments)
        if (vesk::packopen::isPackName (argument) == vesk::packopen::NameKind::pack)
            return &argument;
    return nullptr;
}

void LumenfoldApplication::openPackIn (const std::vector<std::string>& arguments)
{
    openPackIn (mainWindow != nullptr ? mainWindow->captureComponent() : nullptr, arguments);
}

void LumenfoldApplication::openPackIn (CaptureComponent* main, const std::vector<std::string>& arguments)
{
    const std::string* pack = packArgument (arguments);
    if (main == nullptr || pack == nullptr)
        return;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (pack->c_str()));
    // The component may be gone before the queued call runs; the weak reference then gives null
    // and nothing is opened.
    juce::WeakReference<CaptureComponent> weak (main);
    juce::MessageManager::callAsync ([weak, file]
    {
        if (auto* component = weak.get())
            component->openGivenPack (file);
    });
}

// For example, the text one "two three" gives two arguments, one and two three, without the
// quotes. A quote left open runs to the end of the text.
std::vector<std::string> LumenfoldApplication::forwardArguments (const std::string& text)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }

        std::string argument;
        bool quoted = false;
        while (i < text.size())
        {
            const char c = text[i];
            if (c == '"')
            {
                quoted = ! quoted;
                ++i;
            }
            else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"')
            {
                // Only a backslash right before a double quote is dropped; any other stays, so
                // C:\packs comes through unchanged.
                argument += '"';
                i += 2;
            }
            else if (c == ' ' && ! quoted)
            {
                break;
            }
            else
            {
                argument += c;
                ++i;
            }
        }
        // Also reached for a bare pair of quotes, which gives an empty argument; runs of spaces
        // give none.
        arguments.push_back (std::move (argument));
    }
    return arguments;
}

void LumenfoldApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    const auto arguments = forwardArguments (commandLine.toStdString());
    // The window is brought forward on every later launch, whether or not its arguments name a
    // pack.
    if (mainWindow != nullptr)
    {
        if (mainWindow->isMinimised())
            mainWindow->setMinimised (false);
        mainWindow->toFront (true);
    }
    openPackIn (arguments);
}

void LumenfoldApplication::systemRequestedQuit()
{
    // Without a window, as after a refused data folder, there is nothing to ask and the
    // application quits directly.
    if (mainWindow != nullptr)
        mainWindow->askToQuit();
    else
        quit();
}
