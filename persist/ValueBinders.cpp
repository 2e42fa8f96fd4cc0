/*
 * Checks and converts values on their way into and out of SQL statements, turning bad input, key
 * clashes and stored numbers that do not fit into Refusals. The failure kind tells them apart:
 * invalid for what was passed in, damaged for what was stored, and the caller's choice for a
 * clash.
 */
#include "persist/ValueBinders.h"

#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <cmath>
#include <limits>

namespace vesk::library::detail
{
namespace
{
constexpr std::int32_t kUniqueClash = korvell::sql::sqlite::resultcode::constraintUnique;
constexpr std::int32_t kPrimaryKeyClash = korvell::sql::sqlite::resultcode::constraintPrimaryKey;

bool isBlankOrTab (char c) noexcept
{
    return c == ' ' || c == '\t';
}
}

// Narrows the view from both ends and copies only what remains: "\t Mix 1 " becomes "Mix 1", its
// inner blank kept.
std::string trimmedOrRefuse (std::string_view text, std::string_view what)
{
    while (! text.empty() && isBlankOrTab (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlankOrTab (text.back()))
        text.remove_suffix (1);
    if (text.empty())
        refuse (FailureKind::invalid, std::string (what) + " is empty");
    return std::string (text);
}

void bindFinite (korvell::sql::sqlite::Statement& statement, std::string_view name, std::optional<double> value,
                 std::string_view what)
{
    if (! value)
    {
        statement.bind (name, nullptr);
        return;
    }
    if (! std::isfinite (*value))
        refuse (FailureKind::invalid, std::string (what) + " is not a finite number");
    statement.bind (name, *value);
}

void bindOptionalId (korvell::sql::sqlite::Statement& statement, std::string_view name, std::optional<std::int64_t> id)
{
    if (id)
        statement.bind (name, *id);
    else
        statement.bind (name, nullptr);
}

void stepUnique (FailureKind kind, std::string sentence, korvell::sql::sqlite::Statement& statement)
{
    try
    {
        statement.stepDone();
    }
    catch (const korvell::sql::sqlite::StoreError& e)
    {
        // Only these two key clashes are translated; other constraint failures keep their original
        // exception.
        if (e.code() != kUniqueClash && e.code() != kPrimaryKeyClash)
            throw;
        Refusal r;
        r.kind = kind;
        r.message = std::move (sentence);
        r.detail = e.what();
        r.sqliteCode = e.code();
        throw r;
    }
}

std::int32_t readInt (const korvell::sql::sqlite::Statement& statement, std::string_view column)
{
    // Read in 64 bits so that the range is checked before narrowing: 2147483648 is refused instead
    // of turning negative.
    const auto value = statement.getInt64 (column);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        refuse (FailureKind::damaged, "a stored value is out of range (" + std::string (column) + ")");
    return static_cast<std::int32_t> (value);
}
}
