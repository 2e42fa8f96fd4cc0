/*
 * Holds the one open library and checks its samples in the background. Each opening ends in
 * install, which leaves everything as it was on failure; on success it stops the old read, swaps
 * in the new library and starts a read if one is owed. The reading thread touches only its
 * SamplesRead block and its own copies, and hands the verdict over through the done flag. Nothing
 * is applied until settleSamplesCheck runs on the owner's thread, so stopping a read before then
 * drops its verdict.
 */
#include "persist/LibraryInUse.h"

#include "model/Settings.h"

#include <filesystem>
#include <system_error>

namespace vesk::library
{
namespace
{
std::function<void()>& beforeSamplesRead()
{
    static std::function<void()> step;
    return step;
}

// A default library missing or empty is made by its opening and has no samples to read yet.
bool madeByOpening (const std::string& path, transfer::OpenMode mode)
{
    if (mode != transfer::OpenMode::defaultPath)
        return false;
    std::error_code error;
    const auto status = std::filesystem::symlink_status (path, error);
    // symlink_status does not follow links, so a symbolic link at the default path, even to an
    // empty file, does not count as made by opening. A regular file of 0 bytes does; one of 1 byte
    // owes a read.
    return ! std::filesystem::exists (status)
           || (std::filesystem::is_regular_file (status) && std::filesystem::file_size (path, error) == 0 && ! error);
}
}

LibraryInUse::~LibraryInUse()
{
    stopSamplesRead();
}

void LibraryInUse::close()
{
    // The last fault and the opening number outlive the close.
    stopSamplesRead();
    opened = {};
    checkState = SamplesCheck::none;
}

void LibraryInUse::refuse (Failure failure, const std::string& path)
{
    lastFault = std::move (failure);
    lastFaultPath = path;
    faultOfRead = false;
}

bool LibraryInUse::openLibraryAt (const std::string& path, transfer::OpenMode mode, transfer::JournalBeside journal)
{
    // Asked before transfer::open, since the opening itself creates or fills the file and the
    // answer afterwards would be different.
    const bool made = madeByOpening (path, mode);
    return install (transfer::open (path, mode, {}, transfer::ReadPages::yes, journal), path, ! made);
}

bool LibraryInUse::openAtStartUp (const std::string& path, transfer::OpenMode mode, transfer::JournalBeside journal,
                                  const transfer::ReadWhole& rolledBack)
{
    const bool made = madeByOpening (path, mode);
    return install (transfer::open (path, mode, {}, transfer::ReadPages::yes, journal, rolledBack), path, ! made);
}

bool LibraryInUse::openChecked (transfer::Checked checked, transfer::OpenMode mode)
{
    // Copied first: checked is moved away in the next statement, where the order of evaluating the
    // arguments is not fixed.
    const auto path = checked.path;
    return install (transfer::openChecked (std::move (checked), mode, {}), path, true);
}

bool LibraryInUse::install (Result<transfer::Opened> result, const std::string& path, bool owesRead)
{
    if (! result)
    {
        lastFault = result.failure();
        lastFaultPath = path;
        faultOfRead = false;
        return false;
    }
    // The old library's samples are no longer read once another is in use.
    stopSamplesRead();
    opened = std::move (result).value();
    ++openings;
    checkState = SamplesCheck::none;
    // An opening that reports its samples as already read counts as passed at once, with no thread
    // started.
    if (owesRead && opened.samplesRead)
        checkState = SamplesCheck::passed;
    else if (owesRead)
        beginSamplesRead();
    return true;
}

void LibraryInUse::beginSamplesRead()
{
    const auto id = opened.held.id();
    if (! id)
        return;
    samples = std::make_unique<SamplesRead>();
    // Set before the thread starts, because settleSamplesCheck ignores a verdict in any state but
    // running.
    checkState = SamplesCheck::running;
    auto* read = samples.get();
    // The path, identity and callbacks are copied, so the thread never reads members that a later
    // opening changes. The raw pointer stays valid because samples is reset only after a join.
    const auto work = [read, path = opened.path, id = *id, notify = onSamplesRead, before = beforeSamplesRead()]
    {
        if (before)
            before();
        read->verdict = transfer::readSamples (path, id, read->stop);
        // The release store pairs with the acquire load in settleSamplesCheck: whoever sees done
        // also sees the finished verdict. It comes before notify, so a settle prompted by the
        // callback finds the verdict in.
        read->done.store (true, std::memory_order_release);
        if (notify)
            notify();
    };
    try
    {
        read->thread = std::thread (work);
    }
    catch (const std::system_error&)
    {
        // Without a thread the samples are read here: slower, never unread.
        work();
        settleSamplesCheck();
    }
}

void LibraryInUse::stopSamplesRead()
{
    if (samples == nullptr)
        return;
    samples->stop.store (true);
    // The join must come before the reset: the thread still writes into the block, and destroying
    // a joinable std::thread ends the process.
    if (samples->thread.joinable())
        samples->thread.join();
    samples.reset();
}

// Can be called at any moment and repeatedly: until the verdict is in it returns the current
// state, and once settled it changes nothing more.
LibraryInUse::SamplesCheck LibraryInUse::settleSamplesCheck()
{
    if (checkState != SamplesCheck::running || opened.store == nullptr || samples == nullptr
        || ! samples->done.load (std::memory_order_acquire))
        return checkState;
    if (samples->thread.joinable())
        samples->thread.join();
    const auto answer = std::move (samples->verdict);
    samples.reset();
    if (answer)
        return checkState = SamplesCheck::passed;

    // The hold speaks the verdict's reason without the check's own action text.
    auto why = answer.failure();
    // Cuts up to the first ": " only, so "a: b: c" is held as "b: c"; lastFault below keeps the
    // full text.
    if (const auto colon = why.message.find (": "); colon != std::string::npos)
        why.message.erase (0, colon + 2);
    opened.store->library.holdWrites (std::move (why));
    lastFault = answer.failure();
    lastFaultPath = opened.path;
    faultOfRead = true;
    return checkState = SamplesCheck::failed;
}

LibraryInUse::SamplesCheck LibraryInUse::awaitSamplesCheck()
{
    if (samples != nullptr && samples->thread.joinable())
        samples->thread.join();
    return settleSamplesCheck();
}

std::optional<std::string> LibraryInUse::storedLibraryPath (const juce::PropertySet& settings)
{
    if (! settings.containsKey (settings::kLibraryPath))
        return std::nullopt;
    return settings.getValue (settings::kLibraryPath).toStdString();
}

LibraryInUse::Start LibraryInUse::startLibrary (const juce::PropertySet& settings, const std::string& defaultLibrary)
{
    // Compared as text: another spelling of the default path opens as remembered, and so always
    // owes a read of its samples.
    if (const auto stored = storedLibraryPath (settings); stored && ! stored->empty() && *stored != defaultLibrary)
        return { *stored, transfer::OpenMode::remembered };
    return { defaultLibrary, transfer::OpenMode::defaultPath };
}

void LibraryInUse::rememberPath (juce::PropertySet& settings, const std::string& defaultLibrary) const
{
    std::error_code error;
    // Compares the files themselves, so a link to the default file also clears the setting. When
    // the comparison fails, the path is stored.
    if (std::filesystem::equivalent (opened.path, defaultLibrary, error) && ! error)
        settings.removeValue (settings::kLibraryPath);
    else
        settings.setValue (settings::kLibraryPath, juce::String::fromUTF8 (opened.path.c_str()));
}
}

namespace vesk::library::detail
{
void replaceBeforeSamplesRead (std::function<void()> step)
{
    // Reaches only reads begun later; a running one keeps the step it copied.
    beforeSamplesRead() = std::move (step);
}
}
