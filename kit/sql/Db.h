#pragma once

#include <string_view>

struct sqlite3;

namespace korvell::sql::sqlite
{

// One SQLite connection, owned: destroying the Db closes it. Moved, never copied; a moved-from Db
// holds no connection. Used by one thread at a time.
class Db
{
public:
    Db() noexcept = default;
    // Takes ownership of an open connection (or of nullptr).
    explicit Db (::sqlite3* connection) noexcept;
    Db (Db&& other) noexcept;
    Db& operator= (Db&& other) noexcept;
    Db (const Db&) = delete;
    Db& operator= (const Db&) = delete;
    ~Db();

    // The raw connection for SQLite calls the kit does not wrap (changes, last rowid, limits,
    // progress handler, file controls); nullptr when the Db holds none.
    ::sqlite3* handle() const noexcept { return connection_; }

    // Runs one or more statements (scripts, setting pragmas, BEGIN/COMMIT) without a row callback.
    // Throws StoreError of kind exec.
    void exec (std::string_view script);

private:
    ::sqlite3* connection_ = nullptr;
};

} // namespace korvell::sql::sqlite
