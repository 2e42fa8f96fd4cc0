#pragma once

#include "kit/sql/Sha256.h"

#include <optional>
#include <string>

#include <sys/stat.h>

namespace korvell::sql::sqlite
{

// The name of SQLite's "unix" file layer with one change: the database file, its rollback journal,
// its WAL and a super-journal are opened without blocking, and refused (SQLITE_CANTOPEN) when the
// name holds anything but a regular file (a link there SQLite's own layer already refuses). SQLite opens
// "<file>-journal" again at every read transaction to test it for a hot journal; a FIFO put there
// would block that open for ever. Registered on the first call; any thread.
const char* safeVfsName();

// Whether two fstat results describe the same file, unchanged: device, inode, size, the time it
// was last written and its status-change time, the one time a writer cannot set back (a file
// rewritten in place with its size and times put back is another file).
bool sameUnchanged (const struct ::stat& now, const struct ::stat& then) noexcept;

// The same but for the status-change time, for a journal whose bytes are compared as well: SQLite's
// own opening of a journal, run as root, hands the journal to the database's owner again, which
// changes that time.
bool sameWritten (const struct ::stat& now, const struct ::stat& then) noexcept;

// The SHA-256 of every byte of the file behind the descriptor, read from its start whatever the
// descriptor's position; none when it cannot be read.
std::optional<Digest> contentDigest (int descriptor);

// While it lives, the safe layer lets this thread open the file at `path` only when it is the very
// file, unchanged, that `expected` (its fstat) describes (sameWritten), and its bytes are still
// the ones `content` digests: a file rewritten in place with its size and times kept is another
// file. A rollback of a hot journal then plays the journal its rehearsal read, or is refused
// (SQLITE_CANTOPEN) before SQLite writes anything. The file it is played onto, when a descriptor
// of it is given (`onto`), must still be, unchanged, the one `ontoExpected` describes
// (sameUnchanged), looked at last, the moment before SQLite plays the journal. One at a time per
// thread.
class PinnedFile
{
public:
    PinnedFile (std::string path, const struct ::stat& expected, const Digest& content, int onto = -1,
                const struct ::stat& ontoExpected = {});
    ~PinnedFile();
    PinnedFile (const PinnedFile&) = delete;
    PinnedFile& operator= (const PinnedFile&) = delete;

    // Whether a descriptor opened at the pinned path may be handed to SQLite.
    bool admits (int descriptor) const;
    const std::string& path() const noexcept { return pinned; }

private:
    std::string pinned;
    struct ::stat expected;
    Digest content;
    int onto;
    struct ::stat ontoExpected;
};

} // namespace korvell::sql::sqlite
