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
    // Connection switches that a reader of untrusted files turns off or on one by one.
    enum class Switch { defensive, trustedSchema, triggers, views };

    // SQLite's per-connection limits that a reader of untrusted files lowers.
    enum class Limit { length, sqlLength, exprDepth, column, compoundSelect, functionArg, attached };

    // Called every n virtual-machine instructions of a statement; non-zero interrupts it.
    using ProgressHandler = int (*) (void* argument);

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

    // Sets a switch and returns the value SQLite reports afterwards: 0 or 1, -1 when the call failed.
    int setSwitch (Switch which, bool on) noexcept;

    // Sets a limit; SQLite clamps it to its compile-time maximum.
    void setLimit (Limit which, int value) noexcept;

    // Registers the handler with its argument, replacing any earlier one; a null handler removes it.
    void setProgressHandler (int instructions, ProgressHandler handler, void* argument) noexcept;

    // How long the connection waits for another connection's lock; throws StoreError when SQLite
    // refuses.
    void setBusyTimeout (int milliseconds);

    // SQLite's own test of whether the main file it has open was moved, renamed or deleted since
    // it was opened; true when the test itself fails.
    bool mainFileMoved() const noexcept;

private:
    ::sqlite3* connection_ = nullptr;
};

// Seeds SQLite's random numbers (journal nonces, temporary names) for the whole process, so that a
// program whose files must come out byte for byte the same on every run can have them; 0 goes back
// to the system's randomness.
void seedRandomness (unsigned seed) noexcept;

} // namespace korvell::sql::sqlite
