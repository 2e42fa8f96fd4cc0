#pragma once

#include "kit/sql/Db.h"
#include "persist/FileHandle.h"
#include "persist/LockFile.h"
#include "persist/Result.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace vesk::library::transfer
{
// A library file that passed the check: still held open read-only and locked, so the opening
// that follows can prove it reaches the very file that was checked.
struct Checked
{
    std::string path; // canonical
    FileId id;        // lstat of the path; always trusted here
    FileHandle handle;
    LockFile lock;
    bool hotJournal = false; // a cut-short write must be rolled back before the file is used
};

// Whether the check also reads every page a write may change (Scan::smallTables). The samples' own
// bytes, most of a library of takes, are read afterwards in the background (readSamples) while the
// library is in use.
enum class ReadPages { no, yes };

// Any thread. Looks at an existing library file without changing it: a regular SQLite file with
// the library's application id and storage settings, not WAL, recording only known migrations,
// holding exactly the schema objects those migrations make, as long as its header says, with no
// journal beside it that is not a regular file.
Result<Checked> check (const std::string& path, ReadPages pages = ReadPages::yes);

// Any thread, with a read-only connection of its own: reads every recording's and DI sample's
// bytes of the library file at the canonical path, which must still be the file with the identity
// id, walking each row's overflow chain as SQLite's check of the whole file walks it (rowFault);
// a fault is the damaged verdict. One row a read transaction, so a write of the library's own
// connection waits for one row at most. Stops with success as soon as stop is set. For the
// library in use, after its opening.
Result<void> readSamples (const std::string& canonicalPath, const FileId& id, const std::atomic<bool>& stop);
}

namespace vesk::library::transfer::detail
{
// The first 100 bytes of an SQLite file are its header.
constexpr std::size_t kHeaderBytes = 100;

// The refusal of a file whose header does not suit a library, none when the header passes.
std::optional<Failure> headerFailure (std::string_view action, const unsigned char* header, std::size_t length);

// The refusal of a journal beside the library that is not a regular file: SQLite would open a
// FIFO or a device there and wait on it for ever. None when there is no journal or it is a file.
std::optional<Failure> journalFailure (std::string_view action, const std::string& libraryPath);

// The refusal of a file whose size is not its header's page count times its page size, when the
// header's count is valid; none when it agrees.
std::optional<Failure> sizeFailure (std::string_view action, const unsigned char* header, std::size_t length,
                                    std::int64_t fileBytes, const std::string& path);

// How much of the file SQLite's own check reads after the content is compared: nothing, every
// page (quick_check), every page a write may change (smallTables: SQLite's integrity check of
// every table but the two of samples with its indexes, of the schema and the free-page list, and
// of the AUTOINCREMENT counters; the samples' own b-tree pages, the pointer map and the header
// (pageFault); and every foreign key; the recordings' overflow chains are walked afterwards by
// readSamples), or every page and every index against its table (integrity_check); a check that
// reads every page also checks every foreign key.
enum class Scan { none, quick, smallTables, integrity };

// The damaged verdict when the check of every page a write may change (Scan::smallTables) finds
// a fault (or cannot read it for a damaged page); none otherwise, and none when the check itself
// could not run for another cause.
std::optional<Failure> indexFailure (std::string_view action, korvell::sql::sqlite::Db& db, const std::string& path);

// Runs read on a read-only connection of its own to the file at the canonical path, once that
// connection is proven to reach the file with the identity id; its refusal, or what SQLite met.
Result<void> onOwnConnection (const std::string& canonicalPath, const FileId& id,
                              const std::function<std::optional<Failure> (korvell::sql::sqlite::Db&)>& read);

// SQLite's own check with the scan given, on a read-only connection of its own to the file at the
// canonical path, which must still be the file with the identity id.
Result<void> scanFile (const std::string& canonicalPath, const FileId& id, Scan scan);

// Through a connection already proven to reach the file behind the descriptor: the migration
// records, the schema objects against a new library's, the file's size against its header and,
// when asked, SQLite's own check. A refusal with the action text, or none; hotJournal is set (and
// nothing more looked at) when the connection met a journal to roll back. Throws the migration
// comparison's MigrationError.
std::optional<Failure> contentFailure (std::string_view action, korvell::sql::sqlite::Db& db, int descriptor,
                                       const std::string& path, Scan scan, bool& hotJournal);
}
