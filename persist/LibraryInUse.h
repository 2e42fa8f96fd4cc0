#pragma once

#include "persist/Opened.h"

#include <juce_core/juce_core.h>

#include <cstdint>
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

    // The same for the library opened at start-up, before the window shows: its pages are read
    // afterwards, on a thread of its own (startContentCheck), so a large library does not hold
    // the window back.
    bool openAtStartUp (const std::string& path, transfer::OpenMode mode);

    // Null while no library is open.
    AppStore* store() const noexcept { return opened.store.get(); }
    // Which installed library is open: a number no later opening in this process repeats (0
    // before the first), where an address or a path could come back for another library.
    std::uint64_t opening() const noexcept { return openings; }
    const std::string& path() const noexcept { return opened.path; }

    // Kind internal with empty texts until an opening fails; a later success does not clear it.
    const Failure& fault() const noexcept { return lastFault; }
    const std::string& faultPath() const noexcept { return lastFaultPath; }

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
        std::uint64_t opening = 0; // which installed library it is for
    };

    // The content check the library opened at start-up still owes, once per opening. From now
    // until its verdict the library refuses every write ("the library is still being checked").
    // None when nothing is owed.
    std::optional<ContentCheck> startContentCheck();

    // Any thread: SQLite's quick check of every page, with a read-only connection of its own.
    static Result<void> runContentCheck (const ContentCheck& check);

    // The verdict of a check. A pass lets writes through again; a failure keeps every write
    // refused in the verdict's words and becomes fault() and faultPath(), for the start-up fault
    // box. A verdict for a library since replaced changes nothing. False only when the open
    // library failed its check.
    bool finishContentCheck (const ContentCheck& check, const Result<void>& verdict);

    // "library.path" when the key is present (its text may be empty); none when it is absent.
    static std::optional<std::string> storedLibraryPath (const juce::PropertySet& settings);

    // The remembered library when the setting names one other than the default file's path as
    // text; otherwise the default library.
    static Start startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary);

    // After a successful opening: "library.path" is removed while the default file is in use
    // (the same file, whatever the spelling), else set to the open library's path.
    void rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const;

private:
    bool install (const std::string& path, transfer::OpenMode mode, transfer::QuickCheck quick);

    transfer::Opened opened;
    std::uint64_t openings = 0;
    bool checkOwed = false;
    Failure lastFault;
    std::string lastFaultPath;
};
}
