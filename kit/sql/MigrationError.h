#pragma once

#include "kit/sql/Sha256.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvell::sql
{

// A store's migrations do not fit the program's chain, or a chain is malformed.
class MigrationError : public std::runtime_error
{
public:
    // The numbers are compared by the library and the pack reader.
    enum class Kind : std::int32_t
    {
        fileName = 0,       // a migration file is not named NNNN_name.sql
        versionTwice = 1,   // version = the repeated version
        versionMissing = 2, // version = the missing one, or where the order breaks
        newerStore = 3,     // version = the highest recorded
        edited = 4,         // version = the edited one; recorded and program hold both digests
        nameChanged = 5,    // version = the renamed one
        notOurStore = 6,    // version 0
        foreignKeys = 7,    // version = the chain's newest; table = the table concerned
        readOnlyBehind = 8, // version = the store's current
    };

    MigrationError (Kind kind, std::int32_t version, const std::string& message,
                    std::optional<Digest> recorded = {}, std::optional<Digest> program = {}, std::string table = {});

    Kind kind() const noexcept { return kind_; }
    std::int32_t version() const noexcept { return version_; }
    const std::optional<Digest>& recorded() const noexcept { return recorded_; }
    const std::optional<Digest>& program() const noexcept { return program_; }
    const std::string& table() const noexcept { return table_; }

private:
    Kind kind_;
    std::int32_t version_;
    std::optional<Digest> recorded_;
    std::optional<Digest> program_;
    std::string table_;
};

} // namespace korvell::sql
