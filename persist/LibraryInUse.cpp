#include "persist/LibraryInUse.h"

#include "model/Settings.h"

#include <filesystem>

namespace vesk::library
{
bool LibraryInUse::openLibraryAt (const std::string& path, transfer::OpenMode mode)
{
    return install (path, mode, transfer::QuickCheck::yes);
}

bool LibraryInUse::openAtStartUp (const std::string& path, transfer::OpenMode mode)
{
    return install (path, mode, transfer::QuickCheck::no);
}

bool LibraryInUse::install (const std::string& path, transfer::OpenMode mode, transfer::QuickCheck quick)
{
    auto result = transfer::open (path, mode, {}, quick);
    if (! result)
    {
        lastFault = result.failure();
        lastFaultPath = path;
        return false;
    }
    opened = std::move (result).value();
    ++openings;
    checkOwed = quick == transfer::QuickCheck::no;
    return true;
}

std::optional<LibraryInUse::ContentCheck> LibraryInUse::startContentCheck()
{
    const auto id = opened.held.id();
    if (! checkOwed || opened.store == nullptr || ! id)
        return std::nullopt;
    checkOwed = false;

    // Writes would wait on the check's read lock anyway; refused, they can be tried again at once.
    Failure why;
    why.kind = FailureKind::busy;
    why.message = "the library is still being checked; try again";
    if (! opened.store->library.holdWrites (std::move (why)))
        return std::nullopt;
    return ContentCheck { opened.path, *id, openings };
}

Result<void> LibraryInUse::runContentCheck (const ContentCheck& check)
{
    return transfer::quickCheck (check.path, check.id);
}

bool LibraryInUse::finishContentCheck (const ContentCheck& check, const Result<void>& verdict)
{
    if (check.opening != openings || opened.store == nullptr)
        return true;
    auto& library = opened.store->library;
    if (verdict)
    {
        library.releaseWrites();
        return true;
    }

    // The hold speaks the verdict's reason without the check's own action text.
    auto why = verdict.failure();
    if (const auto colon = why.message.find (": "); colon != std::string::npos)
        why.message.erase (0, colon + 2);
    library.holdWrites (std::move (why));
    lastFault = verdict.failure();
    lastFaultPath = check.path;
    return false;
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
