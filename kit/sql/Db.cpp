/*
 * Wraps one SQLite connection: it owns the handle, runs scripts on it and sets its switches,
 * limits, handler and timeout. The calls go straight to SQLite's C interface, and the connection
 * handle is the only state kept here. Failures surface in two ways: some methods throw StoreError
 * with SQLite's code, while the noexcept ones report through their return value or not at all.
 */
#include "kit/sql/Db.h"

#include "kit/sql/SqliteText.h"
#include "kit/sql/StoreError.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace korvell::sql::sqlite
{

Db::Db (::sqlite3* connection) noexcept : connection_ (connection) {}

// The source is left with nullptr, for which sqlite3_close_v2 does nothing, so the connection is
// closed once.
Db::Db (Db&& other) noexcept : connection_ (std::exchange (other.connection_, nullptr)) {}

Db& Db::operator= (Db&& other) noexcept
{
    // On self-assignment the close below would hit the very connection that is then kept.
    if (this != &other)
    {
        sqlite3_close_v2 (connection_);
        connection_ = std::exchange (other.connection_, nullptr);
    }
    return *this;
}

Db::~Db()
{
    // close_v2 defers the close until the last statement is finalized, so order never matters.
    sqlite3_close_v2 (connection_);
}

void Db::exec (std::string_view script)
{
    // sqlite3_exec needs a terminated string, which a string_view does not promise.
    const std::string text (script);
    char* error = nullptr;
    const int rc = sqlite3_exec (connection_, text.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        return;
    // The message belongs to SQLite, so it is copied before being freed, and freed before the
    // throw. Statements ahead of the failing one have already run; the script is not undone as a
    // whole unless it opened a transaction that the caller rolls back.
    std::string why = error != nullptr ? std::string (error) : std::string (sqlite3_errstr (rc));
    sqlite3_free (error);
    throw StoreError (StoreError::Kind::exec, rc, "SQL failed (" + text + "): " + why);
}

namespace
{
void configure (::sqlite3* connection, int option, bool on, std::string_view pathText, const char* what)
{
    // The arguments are variadic, so the null needs its pointer type spelled out. It means that
    // the resulting value is not wanted.
    const int rc = sqlite3_db_config (connection, option, on ? 1 : 0, static_cast<int*> (nullptr));
    if (rc != SQLITE_OK)
        throw StoreError (StoreError::Kind::open, rc,
                          "cannot make " + std::string (pathText) + " " + what + ": " + detail::sqliteText (connection, rc));
}

bool configured (::sqlite3* connection, int option) noexcept
{
    // A value of -1 asks for the setting without changing it. A failed query reads as off.
    int value = 0;
    return sqlite3_db_config (connection, option, -1, &value) == SQLITE_OK && value == 1;
}
} // namespace

void Db::setDefensive (bool on, std::string_view pathText)
{
    configure (connection_, SQLITE_DBCONFIG_DEFENSIVE, on, pathText, on ? "defensive" : "not defensive");
}

void Db::setTrustedSchema (bool on, std::string_view pathText)
{
    configure (connection_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, on, pathText, on ? "trust its schema" : "distrust its schema");
}

bool Db::defensive() const noexcept
{
    return configured (connection_, SQLITE_DBCONFIG_DEFENSIVE);
}

bool Db::trustedSchema() const noexcept
{
    return configured (connection_, SQLITE_DBCONFIG_TRUSTED_SCHEMA);
}

// The returned value is the state after the call, not a success flag: switching off successfully
// gives 0, so compare it with what was asked.
int Db::setSwitch (Switch which, bool on) noexcept
{
    int option = SQLITE_DBCONFIG_DEFENSIVE;
    switch (which)
    {
        case Switch::defensive: option = SQLITE_DBCONFIG_DEFENSIVE; break;
        case Switch::trustedSchema: option = SQLITE_DBCONFIG_TRUSTED_SCHEMA; break;
        case Switch::triggers: option = SQLITE_DBCONFIG_ENABLE_TRIGGER; break;
        case Switch::views: option = SQLITE_DBCONFIG_ENABLE_VIEW; break;
    }
    int reported = -1;
    if (sqlite3_db_config (connection_, option, on ? 1 : 0, &reported) != SQLITE_OK)
        return -1;
    return reported;
}

void Db::setLimit (Limit which, int value) noexcept
{
    int id = SQLITE_LIMIT_LENGTH;
    switch (which)
    {
        case Limit::length: id = SQLITE_LIMIT_LENGTH; break;
        case Limit::sqlLength: id = SQLITE_LIMIT_SQL_LENGTH; break;
        case Limit::exprDepth: id = SQLITE_LIMIT_EXPR_DEPTH; break;
        case Limit::column: id = SQLITE_LIMIT_COLUMN; break;
        case Limit::compoundSelect: id = SQLITE_LIMIT_COMPOUND_SELECT; break;
        case Limit::functionArg: id = SQLITE_LIMIT_FUNCTION_ARG; break;
        case Limit::attached: id = SQLITE_LIMIT_ATTACHED; break;
    }
    // A negative value leaves the limit as it was. The previous limit, which SQLite returns, is
    // dropped.
    sqlite3_limit (connection_, id, value);
}

void Db::setProgressHandler (int instructions, ProgressHandler handler, void* argument) noexcept
{
    // SQLite keeps the argument pointer, so what it points to must live as long as the handler is
    // registered. An instruction count below 1 also removes the handler.
    sqlite3_progress_handler (connection_, instructions, handler, argument);
}

void Db::setBusyTimeout (int milliseconds)
{
    // Zero or less turns waiting off, so a locked database is reported at once.
    const int rc = sqlite3_busy_timeout (connection_, milliseconds);
    if (rc != SQLITE_OK)
        throw StoreError (StoreError::Kind::open, rc, "cannot set the busy timeout: " + std::string (sqlite3_errstr (rc)));
}

bool Db::mainFileMoved() const noexcept
{
    int moved = 0;
    // Having no connection counts as moved, like a failed test, so false is returned only when
    // SQLite has confirmed that the file is in place.
    if (connection_ == nullptr || sqlite3_file_control (connection_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return true;
    return moved != 0;
}

// The underlying call is variadic, hence the casts to the exact types it reads. With a null
// connection no database's schema enters into the seed.
void seedRandomness (unsigned seed) noexcept
{
    ::sqlite3_test_control (SQLITE_TESTCTRL_PRNG_SEED, static_cast<int> (seed), static_cast<::sqlite3*> (nullptr));
}

} // namespace korvell::sql::sqlite
