#pragma once

#include "persist/Opened.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace vesk::library
{
// The one open library of the main component, with the failure of its last failed opening for
// the start-up fault dialog. Message thread.
class LibraryInUse
{
public:
    // Opens through transfer::open and installs the result, releasing the previous library's
    // registration, lock and store in that order; on failure keeps the fault and its path and
    // leaves the open library as it was.
    bool openLibraryAt (const std::string& path, transfer::OpenMode mode);

    // Null while no library is open.
    AppStore* store() const noexcept { return opened.store.get(); }
    const std::string& path() const noexcept { return opened.path; }

    // Kind internal with empty texts until an opening fails; a later success does not clear it.
    const Failure& fault() const noexcept { return lastFault; }
    const std::string& faultPath() const noexcept { return lastFaultPath; }

    struct Start
    {
        std::string path;
        transfer::OpenMode mode = transfer::OpenMode::defaultPath;
    };

    // "library.path" when the key is present (its text may be empty); none when it is absent.
    static std::optional<std::string> storedLibraryPath (const juce::PropertySet& settings);

    // The remembered library when the setting names one other than the default file's path as
    // text; otherwise the default library.
    static Start startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary);

    // After a successful opening: "library.path" is removed while the default file is in use
    // (the same file, whatever the spelling), else set to the open library's path.
    void rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const;

private:
    transfer::Opened opened;
    Failure lastFault;
    std::string lastFaultPath;
};
}
