#pragma once

#include "kit/sql/Statement.h"
#include "persist/Id.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "persist/Library.h"

// Small reads and binds shared by the library's queries: NULL becomes an empty optional and back.
namespace vesk::library::detail
{
using korvell::sql::sqlite::Statement;

std::optional<std::string> optionalText (const Statement& statement, std::string_view column);
std::optional<std::int64_t> optionalInt64 (const Statement& statement, std::string_view column);
std::optional<double> optionalReal (const Statement& statement, std::string_view column);

template <typename Tag>
Id<Tag> readId (const Statement& statement, std::string_view column)
{
    return Id<Tag> { statement.getInt64 (column) };
}

template <typename Tag>
std::optional<Id<Tag>> optionalId (const Statement& statement, std::string_view column)
{
    if (statement.isNull (column))
        return std::nullopt;
    return Id<Tag> { statement.getInt64 (column) };
}

// A lookup column as its code; NULL gives none, an unknown id is refused as damaged.
std::optional<std::string> optionalCode (Library& library, const Statement& statement, std::string_view column, Lookup lookup);

void bindOptionalText (Statement& statement, std::string_view name, const std::optional<std::string>& text);
// A lookup code as its row id, NULL when absent; an unknown code is refused as invalid.
void bindOptionalCode (Statement& statement, std::string_view name, Library& library, Lookup lookup,
                       const std::optional<std::string>& code);
void bindFlag (Statement& statement, std::string_view name, bool value);

// A digest or uid column of exactly N bytes; a NULL or another length is refused as damaged
// ("a stored digest has the wrong length").
std::array<std::uint8_t, 16> readUid (const Statement& statement, std::string_view column);
std::array<std::uint8_t, 32> readSeal (const Statement& statement, std::string_view column);

// The row id of the last INSERT on the library's connection (rows inserted by triggers do not
// count, so a trigger's own writes never show here).
std::int64_t lastInsertedId (Library& library);

// The rows the last INSERT, UPDATE or DELETE on the library's connection changed.
std::int64_t changedRows (Library& library);
}
