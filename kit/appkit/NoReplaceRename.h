#pragma once

#include <functional>
#include <string>

namespace korvell::appkit::migration::detail
{
enum class Renamed { done, occupied, failed };
enum class EntryKind { file, folder };

// The atomic rename that refuses an existing target: 0 on success, else the errno value. On
// Linux renameat2 with RENAME_NOREPLACE stands in for macOS's renamex_np with RENAME_EXCL.
using ExclusiveRename = std::function<int (const std::string& from, const std::string& to)>;
int systemExclusiveRename (const std::string& from, const std::string& to);

// Moves from onto to without ever replacing what is at to. Where the file system has no
// exclusive rename (ENOTSUP or EINVAL), a file is hard-linked at to and then unlinked at from
// (link refuses an existing target too), falling back to a plain rename when linking fails for
// another reason and nothing is at to; a folder is renamed plainly when nothing is at to.
// Message thread (the carry's only caller).
Renamed renameNoReplace (const std::string& from, const std::string& to, EntryKind kind,
                         const ExclusiveRename& exclusive = systemExclusiveRename);
}
