/*
 * Turns script files named by number into an ordered chain of migrations. buildChain parses each
 * name with parseMigrationName, sorts by version and has checkNumbering confirm the run from 1.
 * Any fault throws MigrationError.
 */
#include "kit/sql/Migration.h"

#include "kit/sql/Migrate.h"
#include "kit/sql/MigrationError.h"
#include "kit/sql/Versions.h"

#include <algorithm>
#include <limits>

namespace korvell::sql
{

// "0012_add_tag.sql" gives version 12 and name "add_tag". refuse always throws, so the code after
// each test can rely on it.
MigrationName parseMigrationName (std::string_view fileName)
{
    const auto refuse = [fileName] {
        throw MigrationError (MigrationError::Kind::fileName, 0,
                              "migration file \"" + std::string (fileName)
                                  + "\" is not named NNNN_name.sql (four or more digits, '_', a name of a-z 0-9 _, .sql)");
    };
    constexpr std::string_view suffix = ".sql";
    // Fixed-width numbers keep the files in version order in a folder listing.
    constexpr std::size_t minimumDigits = 4;

    if (fileName.size() < suffix.size() + 1 || ! fileName.ends_with (suffix))
        refuse();
    const std::string_view stem = fileName.substr (0, fileName.size() - suffix.size());

    std::int64_t version = 0;
    std::size_t at = 0;
    for (; at < stem.size() && stem[at] >= '0' && stem[at] <= '9'; ++at)
    {
        version = version * 10 + (stem[at] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the number is.
        if (version > std::numeric_limits<std::int32_t>::max())
            refuse();
    }
    // The end-of-text test comes first because it guards stem[at]. "001_a.sql" has too few digits,
    // and "0000_a.sql" fails as version 0.
    if (at == stem.size() || stem[at] != '_' || at < minimumDigits || version < 1)
        refuse();

    const std::string_view name = stem.substr (at + 1);
    const auto allowed = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    if (name.empty() || ! std::all_of (name.begin(), name.end(), allowed))
        refuse();
    return { std::int32_t (version), std::string (name) };
}

std::vector<Migration> buildChain (std::span<const MigrationFile> files)
{
    std::vector<Migration> chain;
    chain.reserve (files.size());
    for (const auto& file : files)
    {
        auto parsed = parseMigrationName (file.fileName);
        chain.push_back ({ parsed.version, std::move (parsed.name), std::string (file.script) });
    }
    std::stable_sort (chain.begin(), chain.end(), [] (const Migration& a, const Migration& b) { return a.version < b.version; });

    // Afterwards chain[v - 1] holds version v. No files give an empty chain.
    checkNumbering (detail::versionsOf (chain), "the program's migrations");
    return chain;
}

} // namespace korvell::sql
