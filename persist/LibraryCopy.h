#pragma once

#include "persist/FileHandle.h"
#include "persist/Result.h"

#include <optional>
#include <string>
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
};

// Owner thread. Writes a copy of the open library to target: VACUUM INTO a partial file beside it,
// deleted sessions purged from the copy, synced, then put at the target's name. A file at the
// target is replaced only when replaceAllowed, and never when it is the library in use or another
// window or program has it open. A copy that fails leaves no file at the target and no partial.
Result<void> exportLibrary (Library& library, const std::string& target, bool replaceAllowed,
                            ExportReport* report = nullptr);

// The pieces of the export, each throwing a Refusal for what it refuses.

// The identity of a file already at the target that may be replaced; none when nothing is there.
std::optional<FileId> checkTarget (const std::string& target, const Library& library, bool replaceAllowed);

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
// the freed content and gives the freed pages back. Throws the store kit's exceptions.
void purgeDeleted (const std::string& copyPath);
}

namespace vesk::library::transfer::detail
{
// Called once the copy is written and purged, before it is synced: lets a test stop a real
// process half-way. Any thread; returns the pause it replaces.
using ExportPause = void (*)(const std::string& partialPath);
ExportPause replaceExportPause (ExportPause pause);
}
