#pragma once

#include "persist/FileHandle.h"
#include "persist/Result.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::library
{
class Library;
}

namespace vesk::library::transfer
{
// What an export could not tidy away, and whether the drive confirmed the copy.
struct ExportReport
{
    bool confirmed = false;                  // the target's folder was synced after the copy was put in place
    std::vector<std::string> partialsLeft;   // the export's own partial files that could not be removed
    std::vector<std::string> otherFiles;     // files found at a partial's name that were not the export's own
    bool cancelled = false;                  // the export was stopped on request
};

// The reason writes meet while an export reads the library.
inline constexpr std::string_view kExportHoldsWrites = "the library is being exported; try again when it is done";

// How far a running export has come, and whether it is asked to stop. Any thread.
struct ExportProgress
{
    std::atomic<double> fraction { 0.0 }; // of the whole export, 0 to 1
    std::atomic<bool> cancel { false };   // set by anyone: the copy stops at its next step, leaving nothing
    std::atomic<bool> sourceRead { false };  // the copy no longer reads the library: writes may go in again
};

// One export in three steps, so that the long part runs on a thread of its own while the window
// goes on: start on the owner thread, copy on any one thread, finish on the owner thread.
class LibraryExport
{
public:
    // Owner thread. Checks the target and holds the library's writes back (refused at once, in
    // the words kExportHoldsWrites) while the copy reads the file. Refused, leaving nothing
    // behind, while something else holds the writes back. A report, when given, is filled for a
    // refused start.
    static Result<std::unique_ptr<LibraryExport>> start (Library& library, const std::string& target, bool replaceAllowed,
                                                         std::shared_ptr<ExportProgress> progress = nullptr,
                                                         ExportReport* report = nullptr);

    LibraryExport (const LibraryExport&) = delete;
    LibraryExport& operator= (const LibraryExport&) = delete;
    ~LibraryExport();

    // Any one thread, once, between start and finish: everything that touches the drive at
    // length. The partial is claimed beside the target, VACUUM INTO it through a read-only
    // connection of its own, deleted sessions purged from the copy, synced, checked again against
    // the target (its locks taken when it is replaced) and put at the target's name. A failure or
    // a cancel removes the partial here, where the removal of a large file holds no window.
    void copy();

    // Owner thread: lets writes in again once the copy no longer reads the library; any time.
    void letWritesIn (Library& library);

    // Owner thread, once copy has returned (or when it never ran): lets writes in, logs a failure
    // and tells the outcome; nothing is left as a partial unless the report names it.
    Result<void> finish (Library& library, ExportReport* report = nullptr);

    const std::shared_ptr<ExportProgress>& progress() const noexcept { return shared; }

    // What the steps hand on to each other; known to LibraryCopy.cpp alone.
    struct State;

private:
    explicit LibraryExport (std::unique_ptr<State> state);
    std::unique_ptr<State> state;
    std::shared_ptr<ExportProgress> shared;
};

// Owner thread. Writes a copy of the open library to target in one call, the three steps of
// LibraryExport in a row: VACUUM INTO a partial file beside it, deleted sessions purged from the
// copy, synced, then put at the target's name. A file at the
// target is replaced only when replaceAllowed, and never when it is the library in use or another
// window or program has it open. A copy that fails leaves no file at the target and no partial.
Result<void> exportLibrary (Library& library, const std::string& target, bool replaceAllowed,
                            ExportReport* report = nullptr);

// The pieces of the export, each throwing a Refusal for what it refuses.

// The identity of a file already at the target that may be replaced; none when nothing is there.
// The target is refused when it is the library at libraryPath or one this process holds.
std::optional<FileId> checkTarget (const std::string& target, const std::string& libraryPath, bool replaceAllowed);

// A "-journal", "-wal" or "-shm" file of any kind stands beside the path.
bool journalBeside (const std::string& path);

// Whether any SQLite connection holds a lock on the target, asked with a record lock on SQLite's
// lock bytes: 0 free (and the write lock now held through holder), 1 locked by another, 2 the
// target is not the file expected, 3 the volume cannot lock. holder keeps the descriptor.
int lockTarget (FileHandle& holder, const std::string& target, const FileId& expected);

// Moves the partial to a target name that had no file, never over a file that came there
// meanwhile. 0 done, else an errno (EEXIST: the name was taken).
int putInPlace (const std::string& partial, const std::string& target, ExportReport& report);

// Removes a partial (or placeholder) the export made, when it is provably the export's own;
// otherwise names it in the report.
void cleanupPartial (FileHandle& handle, const std::string& path, ExportReport& report);

// Deletes the sessions marked deleted from the copy at path, with everything they own, overwrites
// the freed content and gives the freed pages back. The copy is a partial no reader uses: it is
// written without a journal and not synced (the caller syncs it). A progress, when given, may
// stop it through its cancel. Throws the store kit's exceptions.
void purgeDeleted (const std::string& copyPath, ExportProgress* progress = nullptr);
}

namespace vesk::library::transfer::detail
{
// Called once the copy is written and purged, before it is synced: lets a test stop a real
// process half-way. Any thread; returns the pause it replaces.
using ExportPause = void (*)(const std::string& partialPath);
ExportPause replaceExportPause (ExportPause pause);
// Called once on the copy's thread while VACUUM INTO reads the library (its read lock held), once
// the copy's first pages are written: lets a test act while the copy is under way. Any thread; returns the pause it replaces.
ExportPause replaceReadingPause (ExportPause pause);
}
