/*
 * Sets both protections on the connection before the caller receives it and can run a statement.
 */
#include "persist/ForeignFile.h"

namespace vesk::library::transfer
{
korvell::sql::sqlite::Db openForeignFile (const std::string& path, korvell::sql::sqlite::OpenMode mode)
{
    auto db = korvell::sql::sqlite::openFile (path, mode);
    db.setDefensive (true, path);
    db.setTrustedSchema (false, path);
    return db;
}
}
