#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>

namespace vesk::appdata
{
// What HALCYRA_DATA_DIR says.
struct EnvFolder
{
    enum class Kind
    {
        unset = 0,    // missing or empty
        absolute = 1, // UTF-8 with a root directory
        relative = 2, // UTF-8 without one
        notUtf8 = 3,
    };

    Kind kind = Kind::unset;
    std::filesystem::path folder; // the text for absolute/relative (resolved for absolute), else empty
};

// Why start-up refuses the data folder.
enum class Start
{
    relativePath = 1,
    notUtf8 = 2,
    cannotMake = 3,
};

// Any thread. A null text counts as empty.
EnvFolder classify (const char* text);
EnvFolder fromEnvironment();

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF, nothing cut off).
bool isUtf8 (const char* text, std::size_t length);

// "Halcyra" in the given application-data folder.
juce::File defaultFolder (const juce::File& applicationData);
juce::File dataFolder (const EnvFolder& env, const juce::File& applicationData);

// The framework's per-user application-data folder (~/.config on Linux).
juce::File applicationDataFolder();

// The data folder of the environment as start-up settled it.
juce::File currentDataFolder();

// Full path of "library.db" in the current data folder, UTF-8.
std::string libraryPath();

// "settings.xml" in the current data folder.
juce::File settingsFile();

std::string pathString (const juce::File& file);

// The refusal shown when the variable cannot be used; {folder} is the variable's text as given.
juce::String refusalMessage (Start why, const char* variableText);

// More than one instance may run while the variable is set and not empty, whatever its text.
bool moreThanOneInstanceAllowed();
}

namespace vesk::datadir
{
// Any thread. For an absolute folder that exists, the canonical form is worked out once per text
// and cached; every other kind comes back as classified.
appdata::EnvFolder resolved (const char* text);
appdata::EnvFolder current();
}
