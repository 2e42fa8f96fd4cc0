#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korvell::sql::sqlite
{

// Reads whole pages of the main database through the connection's own pager (sqlite_dbpage), so
// a view a connection sees (a journal's rollback rehearsed) is read as the connection reads it.
// Throws StoreError. The Db must outlive it.
class PageRead
{
public:
    explicit PageRead (Db& db);

    // The page with `padding` zero bytes after it, or false when the file has no such page.
    bool get (std::uint32_t pgno, std::vector<std::uint8_t>& into, std::size_t padding = 0);

    // The page's bytes as SQLite handed them over, valid until the next read; empty when the
    // file has no such page.
    std::span<const std::uint8_t> view (std::uint32_t pgno);

private:
    Statement read_;
};

// While it lives, one read transaction holds the connection's view of the file still, when the
// connection has none open; inside an open transaction it does nothing. BEGIN throws StoreError;
// the end never throws.
class ReadTransaction
{
public:
    explicit ReadTransaction (Db& db);
    ~ReadTransaction();
    ReadTransaction (const ReadTransaction&) = delete;
    ReadTransaction& operator= (const ReadTransaction&) = delete;

private:
    Db& db_;
    bool own_;
};

} // namespace korvell::sql::sqlite
