#pragma once

#include "persist/Failure.h"
#include "persist/Id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::sql::sqlite
{
class Statement;
}

// How values cross between the records and the SQL inside library operations; every problem is
// thrown as a Refusal.
namespace vesk::library::detail
{
// The text without blanks and tabs at both ends (other white space stays); refused with
// what + " is empty" when nothing is left. what carries its article: "the mix name".
std::string trimmedOrRefuse (std::string_view text, std::string_view what);

// Absent binds NULL; NaN or an infinity is refused with what + " is not a finite number" before
// anything is bound.
void bindFinite (korvell::sql::sqlite::Statement& statement, std::string_view name, std::optional<double> value,
                 std::string_view what);

void bindOptionalId (korvell::sql::sqlite::Statement& statement, std::string_view name, std::optional<std::int64_t> id);

template <typename Tag>
void bindOptionalId (korvell::sql::sqlite::Statement& statement, std::string_view name, std::optional<Id<Tag>> id)
{
    bindOptionalId (statement, name, id ? std::optional<std::int64_t> (id->value) : std::nullopt);
}

// stepDone on a write; a clash with a unique or primary key becomes a Refusal of the given kind
// and sentence, keeping the store error's text and code. Every other failure passes unchanged.
void stepUnique (FailureKind kind, std::string sentence, korvell::sql::sqlite::Statement& statement);

// An INTEGER column the records hold in 32 bits; refused as damaged outside that range.
std::int32_t readInt (const korvell::sql::sqlite::Statement& statement, std::string_view column);
}
