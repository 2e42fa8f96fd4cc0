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

    // Defensive mode and trusted_schema, set through the C interface rather than a pragma: a
    // pragma is prepared, and preparing may already read the file's schema. Throw StoreError of
    // kind open with SQLite's code; pathText names the file in the message.
    void setDefensive (bool on, std::string_view pathText);
    void setTrustedSchema (bool on, std::string_view pathText);
    // Whether each is on, read back from the connection.
    bool defensive() const noexcept;
    bool trustedSchema() const noexcept;

    // How long the connection waits for another connection's lock; throws StoreError when SQLite
    // refuses.
    void setBusyTimeout (int milliseconds);

    // SQLite's own test of whether the main file it has open was moved, renamed or deleted since
    // it was opened; true when the test itself fails.
    bool mainFileMoved() const noexcept;

private:
    ::sqlite3* connection_ = nullptr;
};

} // namespace korvell::sql::sqlite
