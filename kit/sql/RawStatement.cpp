/*
 * Prepares one SQL text, steps it row by row and reads the current row's columns by position. A
 * failed prepare or step throws, while the column readers report no errors. The views they return
 * point into SQLite's memory and last no longer than the row.
 */
#include "kit/sql/RawStatement.h"

#include "kit/sql/SqliteText.h"
#include "kit/sql/StoreError.h"

#include <sqlite3.h>

namespace korvell::sql::sqlite
{
RawStatement::RawStatement (Db& db, std::string_view sqlText) : connection_ (db.handle())
{
    const int rc = sqlite3_prepare_v2 (connection_, sqlText.data(), int (sqlText.size()), &statement_, nullptr);
    // Empty or comment-only SQL prepares with SQLITE_OK but yields no statement, so it throws here
    // too, with code 0.
    if (rc != SQLITE_OK || statement_ == nullptr)
    {
        const auto why = detail::sqliteText (connection_, rc);
        sqlite3_finalize (statement_);
        statement_ = nullptr;
        throw StoreError (StoreError::Kind::prepare, rc, "cannot prepare (" + std::string (sqlText) + "): " + why);
    }
}

RawStatement::~RawStatement()
{
    sqlite3_finalize (statement_);
}

bool RawStatement::step()
{
    const int rc = sqlite3_step (statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // A step returns only the primary code unless extended codes are switched on, so the extended
    // one is asked of the connection.
    const int code = sqlite3_extended_errcode (connection_);
    throw StoreError (StoreError::Kind::step, code, "statement failed: " + detail::sqliteText (connection_, code));
}

int RawStatement::columnCount() const noexcept
{
    return sqlite3_column_count (statement_);
}

std::string_view RawStatement::columnName (int column) const noexcept
{
    const char* name = sqlite3_column_name (statement_, column);
    return name == nullptr ? std::string_view {} : std::string_view (name);
}

RawStatement::Class RawStatement::columnClass (int column) const noexcept
{
    // The enum's values are SQLite's own type codes. Ask before text or blob: those may convert
    // the value, after which its type is undefined.
    return static_cast<Class> (sqlite3_column_type (statement_, column));
}

std::int64_t RawStatement::integer (int column) const noexcept
{
    return sqlite3_column_int64 (statement_, column);
}

double RawStatement::real (int column) const noexcept
{
    return sqlite3_column_double (statement_, column);
}

std::string_view RawStatement::text (int column) const noexcept
{
    const auto* bytes = sqlite3_column_text (statement_, column);
    const auto length = sqlite3_column_bytes (statement_, column);
    return bytes == nullptr ? std::string_view {} : std::string_view (reinterpret_cast<const char*> (bytes), std::size_t (length));
}

std::span<const std::uint8_t> RawStatement::blob (int column) const noexcept
{
    const auto* bytes = sqlite3_column_blob (statement_, column);
    const auto length = sqlite3_column_bytes (statement_, column);
    // A zero-length blob comes back as a null pointer just as NULL does; columnClass tells them
    // apart.
    return bytes == nullptr ? std::span<const std::uint8_t> {}
                            : std::span<const std::uint8_t> (static_cast<const std::uint8_t*> (bytes), std::size_t (length));
}
} // namespace korvell::sql::sqlite
