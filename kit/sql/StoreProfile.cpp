/*
 * Spells journal modes as words and checks a profile's numbers. validate() tests applicationId,
 * pageSize and busyTimeoutMs in that order and throws at the first that fails.
 */
#include "kit/sql/StoreProfile.h"

#include "kit/sql/StoreError.h"

#include <string>

namespace korvell::sql::sqlite
{

std::string_view journalModeWord (JournalMode mode) noexcept
{
    switch (mode)
    {
        case JournalMode::deleteJournal: return "delete";
        case JournalMode::truncateJournal: return "truncate";
        case JournalMode::persistJournal: return "persist";
        case JournalMode::walJournal: return "wal";
    }
    // Reached only by a number cast to JournalMode that matches no enumerator.
    return "?";
}

void StoreProfile::validate (const StoreProfile& profile)
{
    // SQLite's page size range; it only takes powers of two.
    constexpr std::int32_t smallestPage = 512;
    constexpr std::int32_t largestPage = 65536;
    if (profile.applicationId == 0)
        throw StoreError (StoreError::Kind::badProfile, 0, "a store profile needs a non-zero applicationId");
    const auto page = profile.pageSize;
    // A power of two shares no bit with the number below it: 16384 & 16383 is 0, while 1000 & 999
    // is 992. Zero would pass that test, but the range refuses it first.
    if (page < smallestPage || page > largestPage || (page & (page - 1)) != 0)
        throw StoreError (StoreError::Kind::badProfile, 0,
                          "pageSize " + std::to_string (page) + " is not a power of two from 512 to 65536");
    if (profile.busyTimeoutMs < 0)
        throw StoreError (StoreError::Kind::badProfile, 0,
                          "busyTimeoutMs " + std::to_string (profile.busyTimeoutMs) + " is negative");
}

} // namespace korvell::sql::sqlite
