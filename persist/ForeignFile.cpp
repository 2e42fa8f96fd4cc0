#include "persist/ForeignFile.h"

#include "kit/sql/StoreError.h"

#include <sqlite3.h>

namespace vesk::library::transfer
{
namespace
{
void configure (korvell::sql::sqlite::Db& db, int option, int value, const std::string& path, const char* what)
{
    // Set through the C interface rather than a pragma: a pragma would be prepared, and preparing
    // may already read the file's schema.
    const int code = ::sqlite3_db_config (db.handle(), option, value, static_cast<int*> (nullptr));
    if (code != SQLITE_OK)
        throw korvell::sql::sqlite::StoreError (korvell::sql::sqlite::StoreError::Kind::open, code,
                                                "cannot make " + path + " " + what + ": " + ::sqlite3_errstr (code));
}
}

korvell::sql::sqlite::Db openForeignFile (const std::string& path, korvell::sql::sqlite::OpenMode mode)
{
    auto db = korvell::sql::sqlite::openFile (path, mode);
    configure (db, SQLITE_DBCONFIG_DEFENSIVE, 1, path, "defensive");
    configure (db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, path, "distrust its schema");
    return db;
}

void setBusyTimeout (korvell::sql::sqlite::Db& connection, int milliseconds)
{
    const int code = ::sqlite3_busy_timeout (connection.handle(), milliseconds);
    if (code != SQLITE_OK)
        throw korvell::sql::sqlite::StoreError (korvell::sql::sqlite::StoreError::Kind::open, code,
                                                "cannot set the busy timeout: " + std::string (::sqlite3_errstr (code)));
}
}
