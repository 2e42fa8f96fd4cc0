#pragma once

#include "kit/sql/StoreError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvell::sql::sqlite
{

// A store setting read back from a connection differs from what its profile (or the open) needs.
// Always kind profileMismatch with code 0.
class ProfileMismatch : public StoreError
{
public:
    // Setting indexes, in the order the settings are checked and named in messages.
    enum Setting : std::int32_t
    {
        pageSize = 0,
        autoVacuum = 1,
        applicationId = 2,
        journalMode = 3,
        synchronous = 4,
        fullfsync = 5,
        foreignKeys = 6,
        busyTimeout = 7,
        trustedSchema = 8,
        defensive = 9,
    };

    ProfileMismatch (std::string_view pathText, std::int32_t setting, std::string wanted, std::string found);

    std::int32_t setting() const noexcept { return setting_; }
    const std::string& wanted() const noexcept { return wanted_; }
    const std::string& found() const noexcept { return found_; }

    // "page_size", "auto_vacuum", ... "SQLITE_DBCONFIG_DEFENSIVE"; "?" outside 0 to 9.
    static std::string_view settingName (std::int32_t setting) noexcept;

private:
    std::int32_t setting_;
    std::string wanted_;
    std::string found_;
};

} // namespace korvell::sql::sqlite
