#pragma once

#include "kit/sql/Db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::library::transfer::detail
{
// A b-tree of the file: its name in the schema and its root page.
struct Tree
{
    std::string name;
    std::uint32_t root = 0;
};

// What SQLite's own check of single tables leaves out of the pages a write may change, checked as
// its check of the whole file checks them: the b-tree pages of the walked trees (cell pointers,
// free blocks, fragmented bytes, child page numbers, key order, each page reached once), the
// pointer-map entry of every page whose parent that shows (roots, children, the first overflow page
// of each cell, free pages), the free-page list against the header's count, the header's largest
// root page against the schema's roots, and last that no page is left that nothing uses (the
// other trees' pages counted through SQLite's own walk of them). The overflow pages after the
// first are counted from their cells' payloads and left to rowFault. The first fault in SQLite's
// words, or none. Reads through the connection's own pages,
// in one read transaction when none is open; throws StoreError when SQLite cannot read a page.
std::optional<std::string> pageFault (korvell::sql::sqlite::Db& db, const std::vector<Tree>& walked,
                                      const std::vector<Tree>& allTrees);

// One row of a table b-tree and every byte of it, checked as SQLite's check of the whole file
// checks it: its cell, found down the tree from the root, and its overflow chain, each page
// reached once, inside the file and no pointer-map page, the first page's pointer-map entry
// naming the cell's page and each later page's the page before it, as many pages as the payload
// needs, so the last page's next-page field is zero. With the first page of every chain
// reached once (pageFault), no page is reached twice in the whole file. The first fault in
// SQLite's words, or none. Reads through the connection's own pages, in one read transaction
// when none is open; throws StoreError when SQLite cannot read a page.
std::optional<std::string> rowFault (korvell::sql::sqlite::Db& db, std::uint32_t root, std::int64_t rowid);
}
