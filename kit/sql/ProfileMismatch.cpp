/*
 * Carries a setting's index with its wanted and found values as text, and builds the error's
 * message from them before the values are moved into the object.
 */
#include "kit/sql/ProfileMismatch.h"

#include <array>

namespace korvell::sql::sqlite
{

namespace
{
// With path a.db, setting 0, wanted 4096 and found 1024 this gives "a.db: the store needs
// page_size = 4096, the database has 1024".
std::string mismatchMessage (std::string_view pathText, std::int32_t setting, const std::string& wanted, const std::string& found)
{
    std::string message (pathText);
    message += ": the store needs ";
    message += ProfileMismatch::settingName (setting);
    message += " = " + wanted + ", the database has " + found;
    return message;
}
} // namespace

ProfileMismatch::ProfileMismatch (std::string_view pathText, std::int32_t setting, std::string wanted, std::string found)
    : StoreError (Kind::profileMismatch, 0, mismatchMessage (pathText, setting, wanted, found)),
      setting_ (setting), wanted_ (std::move (wanted)), found_ (std::move (found))
{
}

std::string_view ProfileMismatch::settingName (std::int32_t setting) noexcept
{
    // Indexed by Setting, so the order must follow the enum: 3 gives journal_mode.
    static constexpr std::array<std::string_view, 10> names {
        "page_size", "auto_vacuum", "application_id", "journal_mode", "synchronous",
        "fullfsync", "foreign_keys", "busy_timeout", "trusted_schema", "SQLITE_DBCONFIG_DEFENSIVE",
    };
    if (setting < 0 || setting >= std::int32_t (names.size()))
        return "?";
    return names[std::size_t (setting)];
}

} // namespace korvell::sql::sqlite
