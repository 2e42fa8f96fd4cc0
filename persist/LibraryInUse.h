#pragma once

#include "persist/Opened.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vesk::library
{
// The one open library of the main component, with the failure of its last failed opening for
// the start-up fault dialog. Message thread.
class LibraryInUse
{
public:
    LibraryInUse() = default;
    // Stops the read of the samples and waits for the row it is reading.
    ~LibraryInUse();
    LibraryInUse (const LibraryInUse&) = delete;
    LibraryInUse& operator= (const LibraryInUse&) = delete;

    // Opens through transfer::open and installs the result, releasing the previous library's
    // registration, lock and store in that order; on failure keeps the fault and its path and
    // leaves the open library as it was. An existing file's pages that a write may change are read
    // before it is used; its samples are read afterwards on a thread of their own while writes go
    // on (samplesCheck), so a large library never holds the window or a write back.
    bool openLibraryAt (const std::string& path, transfer::OpenMode mode, transfer::JournalBeside journal = transfer::JournalBeside::settle);

    // The same for the library opened at start-up, before the window shows, or once the start's
    // rollback has settled its journal: a file that rollback's whole check read, still the same
    // file unchanged, owes no read of its samples, and one it emptied is filled in again.
    bool openAtStartUp (const std::string& path, transfer::OpenMode mode, transfer::JournalBeside journal = transfer::JournalBeside::settle,
                        const transfer::ReadWhole& rolledBack = {});

    // Installs a file that a check on another thread has passed, without reading it again; it
    // still holds the check's descriptor and lock. Its samples are read afterwards, as above.
    bool openChecked (transfer::Checked checked, transfer::OpenMode mode);

    // Runs on the samples' thread once a read of the samples has its verdict (the owner posts it
    // on; settleSamplesCheck applies it). Set before the first opening.
    std::function<void()> onSamplesRead;

    // Keeps a failure of the start's own steps as the fault of the file at the path.
    void refuse (Failure failure, const std::string& path);

    // Closes the library in use, if any: its registration, lock and store go, in that order.
    void close();

    // Null while no library is open.
    AppStore* store() const noexcept { return opened.store.get(); }
    // Which installed library is open: a number no later opening in this process repeats (0
    // before the first), where an address or a path could come back for another library.
    std::uint64_t opening() const noexcept { return openings; }
    const std::string& path() const noexcept { return opened.path; }

    // Kind internal with empty texts until an opening fails; a later success does not clear it.
    const Failure& fault() const noexcept { return lastFault; }
    const std::string& faultPath() const noexcept { return lastFaultPath; }
    // Whether fault() is the verdict of the read of the library in use, not an opening's failure.
    bool faultFoundInUse() const noexcept { return faultOfRead; }
    // The fault box was answered with a library that opened: no path is in fault any more.
    void forgetFaultPath() { lastFaultPath.clear(); }

    struct Start
    {
        std::string path;
        transfer::OpenMode mode = transfer::OpenMode::defaultPath;
    };

    enum class SamplesCheck
    {
        none,    // the library in use owes no read of its samples (made by its opening)
        running, // its verdict is not in yet; writes go in meanwhile
        passed,  // read whole, here or by the check of the rollback it opened after
        failed,  // every write is refused in the verdict's words; fault() and faultPath() tell it
    };

    SamplesCheck samplesCheck() const noexcept { return checkState; }

    // Applies the read's verdict once it is in, without waiting for it: a failure holds every
    // write back in the verdict's words and becomes fault() and faultPath() for the fault box.
    // The state after it.
    SamplesCheck settleSamplesCheck();

    // Waits for the read of the samples to end, then settles it. For tests and tools.
    SamplesCheck awaitSamplesCheck();

    // "library.path" when the key is present (its text may be empty); none when it is absent.
    static std::optional<std::string> storedLibraryPath (const juce::PropertySet& settings);

    // The remembered library when the setting names one other than the default file's path as
    // text; otherwise the default library.
    static Start startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary);

    // After a successful opening: "library.path" is removed while the default file is in use
    // (the same file, whatever the spelling), else set to the open library's path.
    void rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const;

private:
    bool install (Result<transfer::Opened> result, const std::string& path, bool owesRead);
    void beginSamplesRead();
    void stopSamplesRead();

    // The read of the samples of the library in use, on its own thread.
    struct SamplesRead
    {
        std::atomic<bool> stop { false };
        std::atomic<bool> done { false };
        Result<void> verdict;
        std::thread thread;
    };

    transfer::Opened opened;
    std::uint64_t openings = 0;
    SamplesCheck checkState = SamplesCheck::none;
    std::unique_ptr<SamplesRead> samples;
    Failure lastFault;
    std::string lastFaultPath;
    bool faultOfRead = false;
};
}

namespace vesk::library::detail
{
// Lets a test hold the read of the samples on its thread before it starts; an empty step takes it away.
void replaceBeforeSamplesRead (std::function<void()> step);
}
