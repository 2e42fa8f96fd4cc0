#pragma once

#include "kit/sql/Db.h"

namespace korvell::sql::sqlite
{

enum class TransactionMode
{
    immediate, // "BEGIN IMMEDIATE": library and pack writes
    exclusive, // "BEGIN EXCLUSIVE": the migration runner
    begun,     // the caller has just run BEGIN through Db::exec; the guard only ends it
};

// A scoped transaction: rolls back when it ends uncommitted, on unwinding and on a plain return
// (read-only work inside a transaction ends this way). Never throws from its destructor.
class Transaction
{
public:
    // Armed only once BEGIN succeeded: a failed BEGIN throws and rolls nothing back.
    explicit Transaction (Db& db, TransactionMode mode = TransactionMode::immediate);
    Transaction (const Transaction&) = delete;
    Transaction& operator= (const Transaction&) = delete;
    ~Transaction();

    // A COMMIT that fails throws with the guard still uncommitted, so it rolls back at its end.
    void commit();

private:
    Db& db_;
    bool committed_ = false;
};

} // namespace korvell::sql::sqlite
