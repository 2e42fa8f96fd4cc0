/*
 * Turns columns of the current result row into optionals, codes and fixed-size arrays, binds such
 * values back, and asks SQLite about the last write. The read helpers test for NULL before they
 * fetch, so the statement must already stand on a row. The last two functions read state that
 * SQLite keeps per connection: they describe whichever write ran last there, so call them before
 * another write follows.
 */
#include "persist/RowReads.h"

#include "persist/Failure.h"
#include "persist/Library.h"

#include <algorithm>

namespace vesk::library::detail
{
namespace
{
constexpr std::string_view kLastInsertedId = "SELECT last_insert_rowid() AS id";

constexpr std::string_view kChangedRows = "SELECT changes() AS n";

// NULL and a wrong size end in the same refusal, so a caller handles one failure. With N = 16, a
// blob of 15 or 17 bytes is refused, not cut or padded.
template <std::size_t N>
std::array<std::uint8_t, N> readFixedBlob (const Statement& statement, std::string_view column)
{
    if (statement.isNull (column))
        refuse (FailureKind::damaged, "a stored digest has the wrong length");
    const auto bytes = statement.getBlob (column);
    if (bytes.data() == nullptr || bytes.size() != N)
        refuse (FailureKind::damaged, "a stored digest has the wrong length");
    std::array<std::uint8_t, N> out {};
    std::copy (bytes.begin(), bytes.end(), out.begin());
    return out;
}
}

std::optional<std::string> optionalText (const Statement& statement, std::string_view column)
{
    if (statement.isNull (column))
        return std::nullopt;
    return statement.getText (column);
}

std::optional<std::int64_t> optionalInt64 (const Statement& statement, std::string_view column)
{
    if (statement.isNull (column))
        return std::nullopt;
    return statement.getInt64 (column);
}

std::optional<double> optionalReal (const Statement& statement, std::string_view column)
{
    if (statement.isNull (column))
        return std::nullopt;
    return statement.getDouble (column);
}

std::optional<std::string> optionalCode (Library& library, const Statement& statement, std::string_view column, Lookup lookup)
{
    if (statement.isNull (column))
        return std::nullopt;
    return library.lookupCode (lookup, statement.getInt64 (column));
}

void bindOptionalText (Statement& statement, std::string_view name, const std::optional<std::string>& text)
{
    if (text)
        statement.bind (name, std::string_view (*text));
    else
        statement.bind (name, nullptr);
}

void bindOptionalCode (Statement& statement, std::string_view name, Library& library, Lookup lookup,
                       const std::optional<std::string>& code)
{
    if (code)
        statement.bind (name, library.lookupId (lookup, *code));
    else
        statement.bind (name, nullptr);
}

void bindFlag (Statement& statement, std::string_view name, bool value)
{
    statement.bind (name, std::int64_t { value ? 1 : 0 });
}

std::array<std::uint8_t, 16> readUid (const Statement& statement, std::string_view column)
{
    return readFixedBlob<16> (statement, column);
}

std::array<std::uint8_t, 32> readSeal (const Statement& statement, std::string_view column)
{
    return readFixedBlob<32> (statement, column);
}

std::int64_t lastInsertedId (Library& library)
{
    // The value is read while the reused statement is still held, since the row belongs to that
    // statement.
    auto reused = library.reuse (kLastInsertedId);
    reused->step();
    return reused->getInt64 ("id");
}

// SELECT statements leave changes() alone, so asking does not disturb the answer. An UPDATE that
// matches a row counts it even when the new values equal the old ones; 0 means that nothing
// matched.
std::int64_t changedRows (Library& library)
{
    Statement statement (library.db, kChangedRows);
    statement.step();
    return statement.getInt64 ("n");
}
}
