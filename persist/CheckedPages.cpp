#include "persist/CheckedPages.h"

#include "kit/sql/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace vesk::library::transfer::detail
{
namespace
{
namespace sqlite = korvell::sql::sqlite;

// Pointer-map entry types.
constexpr std::uint8_t kRootPage = 1;
constexpr std::uint8_t kFreePage = 2;
constexpr std::uint8_t kFirstOverflow = 3;
constexpr std::uint8_t kTreePage = 5;

// Table b-tree page types.
constexpr std::uint8_t kInteriorTable = 0x05;
constexpr std::uint8_t kLeafTable = 0x0d;

// The page that holds the byte SQLite locks on: never part of the file's content.
constexpr std::uint32_t kPendingByte = 0x40000000;

// SQLite's cursors read no tree deeper than this (BTCURSOR_MAX_DEPTH); a deeper one is damaged,
// and the walk's own recursion stays bounded.
constexpr int kMaxDepth = 20;

// A varint may run past the last byte of a cell SQLite reads; the copy is padded the same way.
constexpr std::size_t kPadding = 32;

std::uint32_t get2 (const std::uint8_t* p) { return (std::uint32_t { p[0] } << 8) | p[1]; }
std::uint32_t get4 (const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8) | p[3];
}

// SQLite's varint: up to nine bytes, the ninth giving all eight of its bits. Returns its length.
int varint (const std::uint8_t* p, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 8; ++i)
    {
        value = (value << 7) | (p[i] & 0x7f);
        if (p[i] < 0x80)
            return i + 1;
    }
    value = (value << 8) | p[8];
    return 9;
}

// Reads pages through the connection's own pager, so a view a connection sees (a journal's
// rollback rehearsed) is read as the connection reads it.
class Pages
{
public:
    explicit Pages (sqlite::Db& db) : read_ (db, "SELECT data FROM main.sqlite_dbpage WHERE pgno = :p") {}

    // The page padded with zeros, or false when the file has no such page.
    bool get (std::uint32_t pgno, std::vector<std::uint8_t>& into)
    {
        read_.reset();
        read_.bind (":p", static_cast<std::int64_t> (pgno));
        if (! read_.step())
            return false;
        const auto data = read_.getBlob ("data");
        into.assign (data.begin(), data.end());
        into.resize (into.size() + kPadding, 0);
        read_.reset();
        return true;
    }

private:
    sqlite::Statement read_;
};

// One pointer-map entry the walk expects, with where it met the pointer.
struct Expected
{
    std::uint32_t page;
    std::uint8_t type;
    std::uint32_t parent;
    std::string where;
};

class Walk
{
public:
    Walk (Pages& pages, std::uint32_t pageCount, std::uint32_t pageSize, std::uint32_t usable)
        : pages_ (pages), pageCount_ (pageCount), pageSize_ (pageSize), usable_ (usable), seen_ (pageCount + 1, false),
          maxLeaf_ (usable - 35), minLeaf_ ((usable - 12) * 32 / 255 - 23)
    {
        if (pending() <= pageCount_)
            seen_[pending()] = true;
    }

    const std::optional<std::string>& fault() const { return fault_; }

    // Marks a page the check does not walk, so a walked pointer to it counts as its second use.
    void mark (std::uint32_t pgno)
    {
        if (pgno >= 1 && pgno <= pageCount_)
            seen_[pgno] = true;
    }

    void expect (std::uint32_t page, std::uint8_t type, std::uint32_t parent, std::string where)
    {
        expected_.push_back ({ page, type, parent, std::move (where) });
    }

    void freeList (std::uint32_t trunk, std::uint32_t count)
    {
        const std::string where = "Freelist: ";
        std::uint32_t left = count;
        std::vector<std::uint8_t> data;
        while (trunk != 0 && ! fault_)
        {
            if (refer (trunk, where))
                return;
            --left;
            if (! pages_.get (trunk, data))
                return fail (where + "failed to get page " + std::to_string (trunk));
            expect (trunk, kFreePage, 0, where);
            const auto leaves = get4 (&data[4]);
            if (leaves > usable_ / 4 - 2)
                return fail (where + "freelist leaf count too big on page " + std::to_string (trunk));
            for (std::uint32_t i = 0; i < leaves && ! fault_; ++i)
            {
                const auto leaf = get4 (&data[8 + 4 * i]);
                expect (leaf, kFreePage, 0, where);
                refer (leaf, where);
            }
            left -= leaves;
            trunk = get4 (&data[0]);
        }
        if (left != 0 && ! fault_)
            fail (where + "size is " + std::to_string (count - left) + " but should be " + std::to_string (count));
    }

    void tree (const Tree& tree)
    {
        if (tree.root > 1)
            expect (tree.root, kRootPage, 0, "Tree " + std::to_string (tree.root) + ": ");
        std::int64_t minKey = 0;
        treePage (tree.root, tree.root, minKey, INT64_MAX, "Tree " + std::to_string (tree.root) + ": ");
    }

    // Every expected entry, each pointer-map page read once.
    void pointerMap()
    {
        std::stable_sort (expected_.begin(), expected_.end(), [] (const Expected& a, const Expected& b) { return a.page < b.page; });
        std::vector<std::uint8_t> map;
        std::uint32_t mapPage = 0;
        bool mapRead = false;
        for (const auto& e : expected_)
        {
            if (fault_)
                return;
            const auto at = mapPageOf (e.page);
            if (e.page < 2 || e.page <= at) // a map page itself, or the page SQLite never uses
            {
                fail (e.where + "Failed to read ptrmap key=" + std::to_string (e.page));
                continue;
            }
            if (at != mapPage)
            {
                // A map page past the end reads as zeros, as SQLite's pager gives it.
                mapPage = at;
                mapRead = pages_.get (at, map);
            }
            const auto offset = 5 * (e.page - at - 1);
            const std::uint8_t type = mapRead ? map[offset] : 0;
            const std::uint32_t parent = mapRead ? get4 (&map[offset + 1]) : 0;
            if (type != e.type || parent != e.parent)
                fail (e.where + "Bad ptr map entry key=" + std::to_string (e.page) + " expected=(" + std::to_string (e.type) + ","
                      + std::to_string (e.parent) + ") got=(" + std::to_string (type) + "," + std::to_string (parent) + ")");
        }
    }

private:
    std::uint32_t pending() const { return kPendingByte / pageSize_ + 1; }

    std::uint32_t mapPageOf (std::uint32_t pgno) const
    {
        if (pgno < 2)
            return 0;
        const std::uint32_t perMap = usable_ / 5 + 1;
        auto at = (pgno - 2) / perMap * perMap + 2;
        if (at == pending())
            ++at;
        return at;
    }

    void fail (std::string message)
    {
        if (! fault_)
            fault_ = std::move (message);
    }

    // SQLite's reference count: in range, and only once. True when the page must not be followed.
    bool refer (std::uint32_t pgno, const std::string& where)
    {
        if (pgno == 0 || pgno > pageCount_)
        {
            fail (where + "invalid page number " + std::to_string (pgno));
            return true;
        }
        if (seen_[pgno])
        {
            fail (where + "2nd reference to page " + std::to_string (pgno));
            return true;
        }
        if (pgno >= 2 && mapPageOf (pgno) == pgno)
        {
            fail ("Page " + std::to_string (pgno) + ": pointer map referenced");
            return true;
        }
        seen_[pgno] = true;
        return false;
    }

    // Port of SQLite's check of one table b-tree page and, through it, of its children; returns
    // the depth as SQLite's does (0 for a page not followed).
    int treePage (std::uint32_t root, std::uint32_t pgno, std::int64_t& minKey, std::int64_t maxKey, const std::string& where)
    {
        if (fault_ || pgno == 0)
            return 0;
        if (refer (pgno, where))
            return 0;
        if (nesting_ >= kMaxDepth)
        {
            fail (where + "the tree is deeper than " + std::to_string (kMaxDepth) + " pages");
            return 0;
        }
        ++nesting_;
        const auto depth = treePageAt (root, pgno, minKey, maxKey);
        --nesting_;
        return depth;
    }

    int treePageAt (std::uint32_t root, std::uint32_t pgno, std::int64_t& minKey, std::int64_t maxKey)
    {
        const auto page = "Tree " + std::to_string (root) + " page " + std::to_string (pgno) + ": ";
        std::vector<std::uint8_t> data;
        if (! pages_.get (pgno, data))
        {
            fail (page + "unable to get the page");
            return 0;
        }
        const std::uint32_t hdr = pgno == 1 ? 100 : 0;
        const auto flags = data[hdr];
        const bool leaf = flags == kLeafTable;
        const std::uint32_t childBytes = leaf ? 0 : 4;
        const auto nCell = get2 (&data[hdr + 3]);
        if ((flags != kLeafTable && flags != kInteriorTable) || nCell > (pageSize_ - 8) / 6)
        {
            fail (page + "btreeInitPage() returns error code 11");
            return 0;
        }
        const auto contentField = get2 (&data[hdr + 5]);
        const std::uint32_t top = contentField == 0 ? 65536 : contentField;
        if (! freeSpaceSound (data, hdr, top, hdr + 8 + childBytes + 2 * nCell))
        {
            fail (page + "free space corruption");
            return 0;
        }

        const auto cellAt = [&] (std::uint32_t i) { return "Tree " + std::to_string (root) + " page " + std::to_string (pgno) + " cell " + std::to_string (i) + ": "; };
        const std::uint32_t cellStart = hdr + 12 - 4 * (leaf ? 1 : 0);
        int depth = -1;
        bool keyCanBeEqual = true;
        if (! leaf)
        {
            const auto right = get4 (&data[hdr + 8]);
            const auto rightWhere = "Tree " + std::to_string (root) + " page " + std::to_string (pgno) + " right child: ";
            expect (right, kTreePage, pgno, rightWhere);
            depth = treePage (root, right, maxKey, maxKey, rightWhere);
            keyCanBeEqual = false;
        }

        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans; // first and last byte
        for (std::uint32_t n = nCell; n-- > 0 && ! fault_;)
        {
            const auto pc = get2 (&data[cellStart + 2 * n]);
            if (pc < top || pc > usable_ - 4)
            {
                fail (cellAt (n) + "Offset " + std::to_string (pc) + " out of range " + std::to_string (top) + ".." + std::to_string (usable_ - 4));
                return depth + 1;
            }
            const auto* cell = &data[pc];
            std::uint64_t key = 0;
            std::uint32_t size = 0;
            std::uint64_t payload = 0;
            std::uint32_t local = 0;
            if (leaf)
            {
                // SQLite reads the payload's length as 32 bits.
                const auto lengthBytes = varint (cell, payload);
                payload &= 0xffffffffu;
                const auto keyBytes = varint (cell + lengthBytes, key);
                const std::uint32_t head = static_cast<std::uint32_t> (lengthBytes + keyBytes);
                if (payload <= maxLeaf_)
                {
                    local = static_cast<std::uint32_t> (payload);
                    size = std::max<std::uint32_t> (local + head, 4);
                }
                else
                {
                    const auto surplus = static_cast<std::uint32_t> (minLeaf_ + (payload - minLeaf_) % (usable_ - 4));
                    local = surplus <= maxLeaf_ ? surplus : minLeaf_;
                    size = head + local + 4;
                }
            }
            else
                size = 4 + static_cast<std::uint32_t> (varint (cell + 4, key));
            if (pc + size > usable_)
            {
                fail (cellAt (n) + "Extends off end of page");
                return depth + 1;
            }

            const auto signedKey = static_cast<std::int64_t> (key);
            if (keyCanBeEqual ? signedKey > maxKey : signedKey >= maxKey)
                fail (cellAt (n) + "Rowid " + std::to_string (signedKey) + " out of order");
            maxKey = signedKey;
            keyCanBeEqual = false;

            if (payload > local)
            {
                // The first overflow page's owner is known; its bytes and the rest of its chain
                // are left to the read of the samples.
                const auto overflow = get4 (&cell[size - 4]);
                expect (overflow, kFirstOverflow, pgno, cellAt (n));
                refer (overflow, cellAt (n));
            }

            if (! leaf)
            {
                const auto child = get4 (cell);
                expect (child, kTreePage, pgno, cellAt (n));
                const auto childDepth = treePage (root, child, maxKey, maxKey, cellAt (n));
                keyCanBeEqual = false;
                if (childDepth != depth && ! fault_)
                {
                    fail (cellAt (n) + "Child page depth differs");
                    depth = childDepth;
                }
            }
            spans.emplace_back (pc, pc + size - 1);
        }
        minKey = maxKey;
        if (! fault_)
            coverage (data, hdr, top, spans, pgno);
        return depth + 1;
    }

    // SQLite's computation of a page's free space: the free blocks in order, inside the page,
    // with the cell pointers before the content.
    bool freeSpaceSound (const std::vector<std::uint8_t>& data, std::uint32_t hdr, std::uint32_t top, std::uint32_t cellFirst) const
    {
        auto pc = get2 (&data[hdr + 1]);
        std::uint32_t free = data[hdr + 7] + top;
        if (pc > 0)
        {
            if (pc < top)
                return false;
            std::uint32_t next = 0;
            std::uint32_t size = 0;
            while (true)
            {
                if (pc > usable_ - 4)
                    return false;
                next = get2 (&data[pc]);
                size = get2 (&data[pc + 2]);
                free += size;
                if (next <= pc + size + 3)
                    break;
                pc = next;
            }
            if (next > 0 || pc + size > usable_)
                return false;
        }
        return free <= usable_ && free >= cellFirst;
    }

    // Cells and free blocks use each byte once; what they leave is the fragment count.
    void coverage (const std::vector<std::uint8_t>& data, std::uint32_t hdr, std::uint32_t top,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans, std::uint32_t pgno)
    {
        for (auto at = get2 (&data[hdr + 1]); at > 0; at = get2 (&data[at]))
            spans.emplace_back (at, at + get2 (&data[at + 2]) - 1);
        std::sort (spans.begin(), spans.end());
        std::uint32_t fragments = 0;
        std::uint32_t previous = top - 1;
        for (const auto& [first, last] : spans)
        {
            if (previous >= first)
                return fail ("Multiple uses for byte " + std::to_string (first) + " of page " + std::to_string (pgno));
            fragments += first - previous - 1;
            previous = last;
        }
        fragments += usable_ - previous - 1;
        if (fragments != data[hdr + 7])
            fail ("Fragmentation of " + std::to_string (fragments) + " bytes reported as " + std::to_string (data[hdr + 7])
                  + " on page " + std::to_string (pgno));
    }

    Pages& pages_;
    std::uint32_t pageCount_;
    std::uint32_t pageSize_;
    std::uint32_t usable_;
    std::vector<bool> seen_;
    std::uint32_t maxLeaf_;
    std::uint32_t minLeaf_;
    std::vector<Expected> expected_;
    std::optional<std::string> fault_;
    int nesting_ = 0;
};

// Holds one read transaction over the walk when the connection has none open.
class ReadTransaction
{
public:
    explicit ReadTransaction (sqlite::Db& db) : db_ (db), own_ (sqlite3_get_autocommit (db.handle()) != 0)
    {
        if (own_)
            db_.exec ("BEGIN");
    }
    ~ReadTransaction()
    {
        if (own_)
            sqlite3_exec (db_.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction (const ReadTransaction&) = delete;
    ReadTransaction& operator= (const ReadTransaction&) = delete;

private:
    sqlite::Db& db_;
    bool own_;
};
}

std::optional<std::string> pageFault (sqlite::Db& db, const std::vector<Tree>& walked, const std::vector<Tree>& allTrees)
{
    const ReadTransaction transaction (db);
    Pages pages (db);
    std::vector<std::uint8_t> first;
    if (! pages.get (1, first))
        return std::nullopt;
    const auto pageSizeField = get2 (&first[16]);
    const std::uint32_t pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const std::uint32_t usable = pageSize - first[20];
    std::uint32_t pageCount = 0;
    {
        sqlite::Statement count (db, "PRAGMA main.page_count");
        if (count.step())
            pageCount = static_cast<std::uint32_t> (count.getInt64 ("page_count"));
    }

    std::uint32_t largestRoot = 1;
    for (const auto& tree : allTrees)
        largestRoot = std::max (largestRoot, tree.root);
    const auto inHeader = get4 (&first[52]);
    if (largestRoot != inHeader)
        return "max rootpage (" + std::to_string (largestRoot) + ") disagrees with header (" + std::to_string (inHeader) + ")";

    Walk walk (pages, pageCount, pageSize, usable);
    walk.mark (1);
    for (const auto& tree : allTrees)
    {
        const bool walkedHere = std::any_of (walked.begin(), walked.end(), [&] (const Tree& w) { return w.root == tree.root; });
        if (! walkedHere)
        {
            walk.mark (tree.root);
            if (tree.root > 1)
                walk.expect (tree.root, kRootPage, 0, "Tree " + std::to_string (tree.root) + ": ");
        }
    }
    walk.freeList (get4 (&first[32]), get4 (&first[36]));
    for (const auto& tree : walked)
        walk.tree (tree);
    walk.pointerMap();
    return walk.fault();
}
}
