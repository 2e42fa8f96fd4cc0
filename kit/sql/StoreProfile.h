#pragma once

#include <cstdint>
#include <string_view>

namespace korvell::sql::sqlite
{

enum class JournalMode : std::int32_t
{
    deleteJournal = 0,
    truncateJournal = 1,
    persistJournal = 2,
    walJournal = 3,
};

// The word a journal mode is written as in pragmas: "delete", "truncate", "persist", "wal".
std::string_view journalModeWord (JournalMode mode) noexcept;

// An application id made of four ASCII characters read as a big-endian number.
constexpr std::uint32_t fourCharCode (const char (&code)[5]) noexcept
{
    return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16)
         | (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
}

// What every file of one kind of store must be. An existing file is compared with it, never changed.
struct StoreProfile
{
    std::uint32_t applicationId = 0; // never 0: 0 is what every foreign SQLite file carries
    std::int32_t pageSize = 0;       // bytes, a power of two from 512 to 65536
    std::int32_t autoVacuum = 0;     // 0 none, 1 full, 2 incremental
    JournalMode journalMode = JournalMode::deleteJournal;
    std::int32_t synchronous = 2; // 2 is FULL
    bool fullfsync = true;
    std::int32_t busyTimeoutMs = 0;

    // Throws StoreError of kind badProfile.
    static void validate (const StoreProfile& profile);
};

// The wait for another connection's lock in both kinds of store.
inline constexpr std::int32_t kBusyTimeoutMs = 5000;

inline constexpr StoreProfile kLibraryProfile { fourCharCode ("QVLB"), 16384, 2, JournalMode::deleteJournal, 2, true, kBusyTimeoutMs };
// A pack is written once, so it never needs to give pages back.
inline constexpr StoreProfile kPackProfile { fourCharCode ("CABP"), 16384, 0, JournalMode::deleteJournal, 2, true, kBusyTimeoutMs };

} // namespace korvell::sql::sqlite
