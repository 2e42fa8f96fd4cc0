/*
 * Begins a transaction unless the caller already has, and rolls it back in the destructor unless
 * commit() succeeded.
 */
#include "kit/sql/Transaction.h"

#include <sqlite3.h>

namespace korvell::sql::sqlite
{

Transaction::Transaction (Db& db, TransactionMode mode) : db_ (db)
{
    if (mode == TransactionMode::immediate)
        db_.exec ("BEGIN IMMEDIATE");
    else if (mode == TransactionMode::exclusive)
        db_.exec ("BEGIN EXCLUSIVE");
}

Transaction::~Transaction()
{
    // The direct call drops SQLite's result, so a failed ROLLBACK throws nothing.
    if (! committed_)
        sqlite3_exec (db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    db_.exec ("COMMIT");
    committed_ = true;
}

} // namespace korvell::sql::sqlite
