#pragma once

#include "persist/FileHandle.h"
#include "persist/PackLimits.h"

#include "kit/sql/Db.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vesk::pack::detail
{
// The picked file, held open through its descriptor from the first step to the end of the read.
// No SQL ever runs on it: it is read for its header and for the copy only.
struct Source
{
    std::string pathText;
    library::transfer::FileHandle file;
    std::uint64_t size = 0; // from the status taken right after the open
    std::array<std::uint8_t, 100> header {};
    std::size_t headerBytes = 0;
};

// Opens the path (links followed, non-blocking so a pipe cannot hang the open), proves it is a
// regular file, and reads the 100-byte SQLite header. Throws Refused.
Source openSource (const std::filesystem::path& path);

// Checks the SQLite header fields a pack's storage settings fix and returns the user version, the
// file's format step. Throws Refused.
std::int32_t checkHeader (std::span<const std::uint8_t, 100> header, std::size_t knownMigrations);

// Copies the whole source, header first, into a new file made exclusively at the copy's path,
// counting bytes against maxBytes and polling the cancel flag once per block. Throws Refused.
void copyIn (Source& source, const std::filesystem::path& copy, std::uint64_t maxBytes, const std::atomic<bool>* cancel);

// Writes every byte, continuing after short writes. Throws Refused naming the copy.
void writeAll (int descriptor, std::span<const std::uint8_t> bytes, const std::string& copyPathText);

// Opens the copy with its schema distrusted, triggers and views off, tight limits and the budget
// registered, and makes SQLite parse the schema under them. Throws Refused or the store kit's errors.
korvell::sql::sqlite::Db openHardened (const std::filesystem::path& copy, Budget& budget, std::int64_t openMillis,
                                       std::uint64_t openTicks);

// The switch is set and read back; another value refuses as an internal error.
void requireSwitch (korvell::sql::sqlite::Db& db, korvell::sql::sqlite::Db::Switch which, bool on);

// "0x" and eight upper-case hex digits.
std::string hexId (std::uint32_t id);
}
