#pragma once

#include "persist/FileHandle.h"
#include "persist/LockFile.h"
#include "persist/Result.h"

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

// Any thread. Looks at an existing library file without changing it: a regular SQLite file with
// the library's application id and storage settings, not WAL, recording only known migrations.
Result<Checked> check (const std::string& path);
}

namespace vesk::library::transfer::detail
{
// The first 100 bytes of an SQLite file are its header.
constexpr std::size_t kHeaderBytes = 100;

// The refusal of a file whose header does not suit a library, none when the header passes.
std::optional<Failure> headerFailure (std::string_view action, const unsigned char* header, std::size_t length);
}
