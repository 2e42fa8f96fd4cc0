#pragma once

#include <string>

namespace vesk::library::transfer
{
// What putting a finished file under a name that must still be free came to.
struct Placed
{
    int error = 0;                 // 0 when the file stands under the new name; else an errno (EEXIST: taken)
    bool sourceLeft = false;       // moved by a hard link, but the old name could not be removed
    bool needsPlaceholder = false; // the volume offers neither an exclusive rename nor hard links
};

// Moves from to to, never over an existing file: renameat2 with RENAME_NOREPLACE (Linux's form of
// an exclusive rename); where the volume does not offer it, a hard link and the removal of the
// old name. When neither exists the caller must claim the name itself (a placeholder).
Placed renameExclusive (const std::string& from, const std::string& to);

// Pushes a file's data to the drive. Linux has no F_FULLFSYNC: fsync is its strongest promise.
// Returns 0 or the errno.
int syncToDrive (int descriptor);

// Opens the folder and syncs it, so a rename or a new name in it survives a power cut.
int syncFolder (const std::string& folder);
}
