#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::sql
{

// One numbered schema script of a chain, compiled into the program.
struct Migration
{
    std::int32_t version = 0; // the number at the head of the file name, 1 and above
    std::string name;         // the record name: a-z, 0-9 and _
    std::string sql;          // the whole script
};

// What a migration file name says.
struct MigrationName
{
    std::int32_t version = 0;
    std::string name;
};

// One script as the build carries it in.
struct MigrationFile
{
    std::string_view fileName; // "0001_library.sql"
    std::string_view script;
};

// "NNNN_name.sql": four or more digits making a version of 1 to 2147483647, '_', a name of
// a-z 0-9 _, ".sql". Throws MigrationError fileName.
MigrationName parseMigrationName (std::string_view fileName);

// The chain sorted by version and checked to run 1, 2, 3...; throws MigrationError.
std::vector<Migration> buildChain (std::span<const MigrationFile> files);
inline std::vector<Migration> buildChain (std::initializer_list<MigrationFile> files)
{
    return buildChain (std::span<const MigrationFile> (files.begin(), files.size()));
}

} // namespace korvell::sql
