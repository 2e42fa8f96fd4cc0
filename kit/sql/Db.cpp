#include "kit/sql/Db.h"

#include "kit/sql/StoreError.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace korvell::sql::sqlite
{

Db::Db (::sqlite3* connection) noexcept : connection_ (connection) {}

Db::Db (Db&& other) noexcept : connection_ (std::exchange (other.connection_, nullptr)) {}

Db& Db::operator= (Db&& other) noexcept
{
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
    const std::string text (script);
    char* error = nullptr;
    const int rc = sqlite3_exec (connection_, text.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        return;
    std::string why = error != nullptr ? std::string (error) : std::string (sqlite3_errstr (rc));
    sqlite3_free (error);
    throw StoreError (StoreError::Kind::exec, rc, "SQL failed (" + text + "): " + why);
}

} // namespace korvell::sql::sqlite
