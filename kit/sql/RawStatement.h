#pragma once

#include "kit/sql/Db.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace korvell::sql::sqlite
{
// A statement over columns not known in advance (SELECT * of any table), read by position and by
// the storage class each value has. Bare: no parameters, no type checks. Throws StoreError of kind
// prepare or step with the SQLite extended code. The Db must outlive it.
class RawStatement
{
public:
    enum class Class { integer = 1, real = 2, text = 3, blob = 4, null = 5 };

    RawStatement (Db& db, std::string_view sqlText);
    RawStatement (const RawStatement&) = delete;
    RawStatement& operator= (const RawStatement&) = delete;
    ~RawStatement();

    // True for a row, false when done.
    bool step();

    int columnCount() const noexcept;
    std::string_view columnName (int column) const noexcept;
    Class columnClass (int column) const noexcept;
    std::int64_t integer (int column) const noexcept;
    double real (int column) const noexcept;
    // The text is fetched before its length is asked for, as SQLite requires.
    std::string_view text (int column) const noexcept;
    std::span<const std::uint8_t> blob (int column) const noexcept;

private:
    ::sqlite3* connection_ = nullptr;
    ::sqlite3_stmt* statement_ = nullptr;
};
} // namespace korvell::sql::sqlite
