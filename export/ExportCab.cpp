/*
 * Stores the cab name a session uses in its file names. The name is trimmed and checked before the
 * statement is prepared, so a refused one never reaches the table.
 */
#include "export/ExportCab.h"

#include "kit/sql/Statement.h"

#include <string>

namespace vesk::library
{
namespace
{
// RETURNING tells a missing session by its row, without asking the connection for its changes.
constexpr std::string_view kSetExportCab = "UPDATE session SET export_cab = :cab WHERE id = :id RETURNING id";

// The same limit as kCabNameLength in the export plan, so a name from cleanCabName fits.
constexpr std::size_t kMostBytes = 32;

std::string_view trimmedName (std::string_view name)
{
    constexpr std::string_view blanks = " \t\n\r";
    const auto first = name.find_first_not_of (blanks);
    if (first == std::string_view::npos)
        return {};
    // For "  V30 " first is 2 and the last is 4, which gives a length of 3.
    return name.substr (first, name.find_last_not_of (blanks) - first + 1);
}

bool isNameByte (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
}

Result<void> setExportCab (Library& library, Id<SessionTag> session, std::string_view name, std::string_view action)
{
    return library.guard (action, [&library, session, name]
    {
        const auto text = trimmedName (name);
        if (text.size() > kMostBytes)
            detail::refuse (FailureKind::invalid, "the cab's name for the files is longer than 32 characters");
        for (const auto c : text)
            if (! isNameByte (c))
                detail::refuse (FailureKind::invalid, "the cab's name for the files takes letters, digits and dashes only");

        korvell::sql::sqlite::Statement update (library.db, kSetExportCab);
        // An empty name is stored as NULL, not as empty text.
        if (text.empty())
            update.bind (":cab", nullptr);
        else
            update.bind (":cab", text);
        update.bind (":id", session.value);
        if (! update.step())
            detail::refuse (FailureKind::gone, "the session is not in the library");
        // A statement with RETURNING is finished only when a step yields no further row.
        while (update.step()) {}
    });
}
}
