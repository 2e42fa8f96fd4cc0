/*
 * Page reads go through one prepared statement, rewound and rebound for each page; a separate
 * guard wraps a run of reads in a transaction when none is open.
 */
#include "kit/sql/PageRead.h"

#include <sqlite3.h>

namespace korvell::sql::sqlite
{

PageRead::PageRead (Db& db) : read_ (db, "SELECT data FROM main.sqlite_dbpage WHERE pgno = :p") {}

bool PageRead::get (std::uint32_t pgno, std::vector<std::uint8_t>& into, std::size_t padding)
{
    read_.reset();
    read_.bind (":p", static_cast<std::int64_t> (pgno));
    if (! read_.step())
        return false;
    const auto data = read_.getBlob ("data");
    into.assign (data.begin(), data.end());
    into.resize (into.size() + padding, 0);
    // The bytes are copied by now, so the read can end here; view stays on the row its span
    // depends on.
    read_.reset();
    return true;
}

std::span<const std::uint8_t> PageRead::view (std::uint32_t pgno)
{
    read_.reset();
    read_.bind (":p", static_cast<std::int64_t> (pgno));
    if (! read_.step())
        return {};
    return read_.getBlob ("data");
}

ReadTransaction::ReadTransaction (Db& db) : db_ (db), own_ (sqlite3_get_autocommit (db.handle()) != 0)
{
    if (own_)
        db_.exec ("BEGIN");
}

ReadTransaction::~ReadTransaction()
{
    // Called directly and its result dropped, so the destructor cannot throw.
    if (own_)
        sqlite3_exec (db_.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace korvell::sql::sqlite
