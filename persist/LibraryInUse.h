#pragma once

#include "persist/Opened.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <future>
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
    // leaves the open library as it was. An existing file is read page by page before it is used.
    bool openLibraryAt (const std::string& path, transfer::OpenMode mode);

    // The same for the library opened at start-up, before the window shows. An existing file's
    // pages are read afterwards on a thread of its own, so a large library does not hold the
    // window back; until the verdict every write is held back: a write that meets the hold waits
    // for the verdict and then goes in, or fails in the verdict's words. A file this opening made
    // owes no check. onVerdict runs on the check's thread once the verdict is in (the caller posts
    // it on; settleStartCheck applies it).
    bool openAtStartUp (const std::string& path, transfer::OpenMode mode, std::function<void()> onVerdict = {});

    // Null while no library is open.
    AppStore* store() const noexcept { return opened.store.get(); }
    // Which installed library is open: a number no later opening in this process repeats (0
    // before the first), where an address or a path could come back for another library.
    std::uint64_t opening() const noexcept { return openings; }
    const std::string& path() const noexcept { return opened.path; }

    // Kind internal with empty texts until an opening fails; a later success does not clear it.
    const Failure& fault() const noexcept { return lastFault; }
    const std::string& faultPath() const noexcept { return lastFaultPath; }
    // The fault box was answered with a library that opened: no path is in fault any more.
    void forgetFaultPath() { lastFaultPath.clear(); }

    struct Start
    {
        std::string path;
        transfer::OpenMode mode = transfer::OpenMode::defaultPath;
    };

    // What the content check of the open library needs, copied for a worker thread.
    struct ContentCheck
    {
        std::string path; // canonical
        transfer::FileId id;
    };

    // Any thread: SQLite's integrity check of every page and index, with a read-only connection of its own.
    static Result<void> runContentCheck (const ContentCheck& check);

    enum class StartCheck
    {
        none,    // the library in use owes no check
        running, // its verdict is not in yet
        passed,  // writes go in
        failed,  // every write is refused in the verdict's words; fault() and faultPath() tell it
    };

    StartCheck startCheck() const noexcept { return checkState; }

    // Waits for the start-up check's verdict and applies it: a pass lets writes through, a failure
    // keeps them refused and becomes fault() and faultPath() for the start-up fault box. The state
    // after it; a library that owed no check, or was replaced, answers as it stands.
    StartCheck settleStartCheck();

    // "library.path" when the key is present (its text may be empty); none when it is absent.
    static std::optional<std::string> storedLibraryPath (const juce::PropertySet& settings);

    // The remembered library when the setting names one other than the default file's path as
    // text; otherwise the default library.
    static Start startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary);

    // After a successful opening: "library.path" is removed while the default file is in use
    // (the same file, whatever the spelling), else set to the open library's path.
    void rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const;

private:
    bool install (const std::string& path, transfer::OpenMode mode, transfer::ReadPages pages);
    void beginStartCheck (std::function<void()> onVerdict);

    transfer::Opened opened;
    std::uint64_t openings = 0;
    StartCheck checkState = StartCheck::none;
    std::shared_future<Result<void>> verdict;
    Failure lastFault;
    std::string lastFaultPath;
};
}
