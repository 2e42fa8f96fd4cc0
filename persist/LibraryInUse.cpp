#include "persist/LibraryInUse.h"

#include "model/Settings.h"
#include "persist/LaunchThread.h"

#include <filesystem>

namespace vesk::library
{
bool LibraryInUse::openLibraryAt (const std::string& path, transfer::OpenMode mode)
{
    return install (path, mode, transfer::ReadPages::yes);
}

bool LibraryInUse::openAtStartUp (const std::string& path, transfer::OpenMode mode, std::function<void()> onVerdict)
{
    // A default library missing or empty is made by this opening and has nothing to check yet.
    std::error_code error;
    const auto status = std::filesystem::symlink_status (path, error);
    const bool made = mode == transfer::OpenMode::defaultPath
                      && (! std::filesystem::exists (status)
                          || (std::filesystem::is_regular_file (status) && std::filesystem::file_size (path, error) == 0 && ! error));
    if (! install (path, mode, made ? transfer::ReadPages::yes : transfer::ReadPages::no))
        return false;
    if (! made)
        beginStartCheck (std::move (onVerdict));
    return true;
}

bool LibraryInUse::install (const std::string& path, transfer::OpenMode mode, transfer::ReadPages pages)
{
    auto result = transfer::open (path, mode, {}, pages);
    if (! result)
    {
        lastFault = result.failure();
        lastFaultPath = path;
        return false;
    }
    opened = std::move (result).value();
    ++openings;
    checkState = StartCheck::none;
    verdict = {};
    return true;
}

void LibraryInUse::beginStartCheck (std::function<void()> onVerdict)
{
    auto& library = opened.store->library;
    const auto id = opened.held.id();
    if (! id)
        return;
    Failure why;
    why.kind = FailureKind::busy;
    why.message = "the library is still being checked; try again";
    const bool held = library.holdWrites (std::move (why)).ok();

    auto promise = std::make_shared<std::promise<Result<void>>>();
    verdict = promise->get_future().share();
    checkState = StartCheck::running;
    const ContentCheck due { opened.path, *id };
    const auto work = [due, promise, onVerdict]
    {
        promise->set_value (runContentCheck (due));
        if (onVerdict)
            onVerdict();
    };

    // Writes would wait on the check's read lock anyway: held back, a write waits for the verdict
    // instead of failing as busy.
    library.awaitWrites = [this] { return settleStartCheck() == StartCheck::passed; };
    // Without a hold, or without a thread, the check runs here before anything is written.
    if (! held || ! launchThread (work))
    {
        work();
        settleStartCheck();
    }
}

Result<void> LibraryInUse::runContentCheck (const ContentCheck& check)
{
    return transfer::integrityCheck (check.path, check.id);
}

LibraryInUse::StartCheck LibraryInUse::settleStartCheck()
{
    if (checkState != StartCheck::running || opened.store == nullptr)
        return checkState;
    auto& library = opened.store->library;
    const auto answer = verdict.get();
    verdict = {};
    // The hook stays: a write that meets a failed check's hold is refused in the verdict's words.
    if (answer)
    {
        library.releaseWrites();
        return checkState = StartCheck::passed;
    }

    // The hold speaks the verdict's reason without the check's own action text.
    auto why = answer.failure();
    if (const auto colon = why.message.find (": "); colon != std::string::npos)
        why.message.erase (0, colon + 2);
    library.holdWrites (std::move (why));
    lastFault = answer.failure();
    lastFaultPath = opened.path;
    return checkState = StartCheck::failed;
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
