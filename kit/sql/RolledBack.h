#pragma once

#include "kit/sql/Db.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace korvell::sql::sqlite
{

// A database file as rolling its rollback journal back would leave it, seen without writing to
// either and without copying the file: the file's own pages, overlaid by the original pages the
// journal holds, cut or grown to the page count the journal started from. The journal is read
// the way SQLite's own hot-journal rollback reads it (each header with its record count,
// checksum nonce, start size, sector and page size; records of a page number, the page and a
// checksum; the first record that does not check, a truncated record or a page number 0 ends
// the rollback), so what the view shows is what that rollback would write.
//
// Both descriptors are borrowed: they must stay open while the RolledBack value or a connection
// opened on it lives. Any thread, one at a time.
class RolledBack
{
public:
    // Reads the journal. A journal SQLite would not roll back (empty, its first byte zero, beside
    // an empty file, or naming a super-journal that is gone) leaves the file as it is. Throws
    // StoreError of kind open when either file cannot be read.
    static RolledBack read (int database, int journal);

    // The size of the file once rolled back, in bytes.
    std::int64_t size() const noexcept;
    // How many pages the rollback writes back; the page size they are written in (0 when none).
    std::size_t pagesRestored() const noexcept;
    std::uint32_t pageSize() const noexcept;

    // Fills `length` bytes from `offset` of the rolled-back file; what lies past its end reads as
    // zeros. The number of bytes that lay inside it; throws StoreError of kind open on a failed read.
    std::size_t readAt (unsigned char* into, std::size_t length, std::int64_t offset) const;

    // Called on the reading thread each time a connection reads a page of the view it has not
    // read before, with how many it has read so far and how many the view holds: a check of every
    // page has checked that many of them. An empty step takes it away. The step must outlive the
    // reads.
    using PageRead = std::function<void (std::int64_t read, std::int64_t pages)>;
    void watchPages (PageRead step) const;

    // Whether the file behind the descriptor now holds what the view shows: its size, and every
    // page the rollback writes back. Reads only those pages.
    bool heldBy (int database) const;

    // A read-only connection (extended result codes, serialized) that reads the view, under the
    // given file name, which only names it: nothing is opened by that name. It takes no locks and
    // sees no journal. Throws StoreError of kind open.
    Db open (const std::string& name) const;

    struct State;

private:
    explicit RolledBack (std::shared_ptr<const State> state);
    std::shared_ptr<const State> state_;
};

} // namespace korvell::sql::sqlite
