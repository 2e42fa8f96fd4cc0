#pragma once

#include "persist/FileId.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::library::transfer
{
// What says a library file is still the one that was looked at: its identity, size and times,
// and SQLite's change counter (header bytes 24 to 27), which every commit moves on.
struct FileStamp
{
    FileId id;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0, changedNs = 0;
    std::uint32_t changeCounter = 0;
};

// Any thread. The path's stamp (links not followed), the change counter read through a descriptor
// held open on that very file: no descriptor of it is opened and closed here, which would drop a
// lock an SQLite connection of this process holds on it. None when the path cannot be read or
// names another file than the descriptor's.
std::optional<FileStamp> stampOf (const std::string& path, int descriptor);

// The path's stamp without its change counter, read without opening the file.
std::optional<FileStamp> stampOf (const std::string& path);

// Whether identity, size and times agree; the change counter aside.
bool sameOutside (const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) noexcept;

bool sameStamp (const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) noexcept;
}
