#include "persist/LibraryInUse.h"

#include "model/Settings.h"

#include <filesystem>

namespace vesk::library
{
bool LibraryInUse::openLibraryAt (const std::string& path, transfer::OpenMode mode)
{
    auto result = transfer::open (path, mode, {});
    if (! result)
    {
        lastFault = result.failure();
        lastFaultPath = path;
        return false;
    }
    opened = std::move (result).value();
    return true;
}

std::optional<std::string> LibraryInUse::storedLibraryPath (const juce::PropertySet& settings)
{
    if (! settings.containsKey (settings::kLibraryPath))
        return std::nullopt;
    return settings.getValue (settings::kLibraryPath).toStdString();
}

LibraryInUse::Start LibraryInUse::startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary)
{
    if (const auto stored = storedLibraryPath (settings); stored && ! stored->empty() && *stored != defaultLibrary)
        return { *stored, transfer::OpenMode::remembered };
    return { defaultLibrary, transfer::OpenMode::defaultPath };
}

void LibraryInUse::rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const
{
    std::error_code error;
    if (std::filesystem::equivalent (opened.path, defaultLibrary, error) && ! error)
        settings.removeValue (settings::kLibraryPath);
    else
        settings.setValue (settings::kLibraryPath, juce::String::fromUTF8 (opened.path.c_str()));
}
}
