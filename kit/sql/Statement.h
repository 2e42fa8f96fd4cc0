#pragma once

#include "kit/sql/Db.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3_stmt;

namespace korvell::sql::sqlite
{

// How a caller names a parameter: ":name" written with its colon exactly as in the SQL, or a
// 1-based position for a statement of bare question marks.
class Param
{
public:
    Param (const char* name) : name_ (name) {}
    Param (std::string_view name) : name_ (name) {}
    Param (const std::string& name) : name_ (name) {}
    Param (int position) : position_ (position) {}

    bool byName() const noexcept { return position_ == 0; }
    std::string_view name() const noexcept { return name_; }
    int position() const noexcept { return position_; }
    // The name, or "?#" and the position.
    std::string label() const;

private:
    std::string_view name_;
    int position_ = 0;
};

// One prepared statement over a Db's connection. It holds exactly one statement whose parameters
// are all named or all positional, requires every parameter bound before the first step, and
// reads result columns by exact name and only as the type they hold. Every operation throws
// StoreError. The Db must outlive it.
class Statement
{
public:
    Statement (Db& db, std::string_view sqlText);
    Statement (Statement&& other) noexcept;
    Statement& operator= (Statement&& other) noexcept;
    Statement (const Statement&) = delete;
    Statement& operator= (const Statement&) = delete;
    ~Statement();

    // Binds chain. Text and blobs are copied by SQLite at the bind, so the caller's buffer may die
    // at once; an empty text or blob binds as empty, never as NULL.
    Statement& bind (const Param& param, std::int64_t value);
    // Any other integer that fits a 64-bit signed value (bool, int, long long, uint32_t...).
    template <std::integral T>
        requires (std::is_signed_v<T> || sizeof (T) < sizeof (std::int64_t))
    Statement& bind (const Param& param, T value)
    {
        return bind (param, static_cast<std::int64_t> (value));
    }
    Statement& bind (const Param& param, double value);
    Statement& bind (const Param& param, std::string_view text);
    Statement& bind (const Param& param, const char* text) { return bind (param, std::string_view (text)); }
    Statement& bind (const Param& param, const std::string& text) { return bind (param, std::string_view (text)); }
    Statement& bind (const Param& param, std::span<const std::uint8_t> blob);
    Statement& bind (const Param& param, std::span<const std::byte> blob);
    Statement& bind (const Param& param, const std::vector<std::uint8_t>& blob) { return bind (param, std::span<const std::uint8_t> (blob)); }
    Statement& bind (const Param& param, std::nullptr_t);
    // A blob SQLite reads where it lies, uncopied: for bytes too large to copy on every write. They
    // must stay alive and unchanged until the statement is reset or destroyed.
    Statement& bindUncopied (const Param& param, std::span<const std::byte> blob);

    // The SQLite index of a parameter, 1 to n.
    int parameterIndex (const Param& param) const;
    // Throws for a non-zero SQLite result of a bind, else marks the parameter bound.
    void bound (const Param& param, int resultCode);

    // True when a row is ready, false when the statement is done.
    bool step();
    // Steps a statement that must not return a row (INSERT, UPDATE, DELETE).
    void stepDone();
    // Clears bindings, bound marks and the row; the next execution binds every parameter again.
    void reset();

    bool isNull (std::string_view column) const;
    std::int64_t getInt64 (std::string_view column) const;
    // REAL or INTEGER.
    double getDouble (std::string_view column) const;
    std::string getText (std::string_view column) const;
    // Bytes in SQLite's memory, valid until the next step or reset; empty gives {nullptr, 0}.
    std::span<const std::uint8_t> getBlob (std::string_view column) const;

    // The SQL as SQLite keeps it; empty when unavailable.
    std::string sql() const;

    ::sqlite3_stmt* handle() const noexcept { return statement_; }

private:
    int columnIndex (std::string_view column) const;
    int typedColumn (std::string_view column, int acceptedType, int alsoAccepted, std::string_view wanted) const;
    std::string parameterLabel (int index) const;
    Statement& bindBytes (const Param& param, const void* data, std::size_t size);

    ::sqlite3* connection_ = nullptr;
    ::sqlite3_stmt* statement_ = nullptr;
    std::vector<bool> bound_;
    bool bindsByName_ = false;
    bool rowReady_ = false;
    bool allBoundChecked_ = false;
};

} // namespace korvell::sql::sqlite
