#include "persist/CheckedPages.h"

#include "kit/sql/PageRead.h"
#include "kit/sql/Statement.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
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
constexpr std::uint8_t kLaterOverflow = 4;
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

// Pages as the connection reads them, padded for the varints read near a page's end.
class Pages
{
public:
    explicit Pages (sqlite::Db& db) : read_ (db) {}

    // False when the file has no such page.
    bool get (std::uint32_t pgno, std::vector<std::uint8_t>& into) { return read_.get (pgno, into, kPadding); }

    // An overflow page's first field, the number of the next page, without a copy of the page;
    // false when the file has no such page.
    bool next (std::uint32_t pgno, std::uint32_t& next)
    {
        const auto page = read_.view (pgno);
        if (page.size() < 4)
            return false;
        next = get4 (page.data());
        return true;
    }

private:
    sqlite::PageRead read_;
};

// The file's page size, what of it pages use and its page count, with what follows from them.
struct Geometry
{
    std::uint32_t pageSize = 0;
    std::uint32_t usable = 0;
    std::uint32_t pageCount = 0;

    // The largest payload a leaf cell holds on its page, and the least it keeps there.
    std::uint32_t maxLeaf() const { return usable - 35; }
    std::uint32_t minLeaf() const { return (usable - 12) * 32 / 255 - 23; }

    // The page that holds the byte SQLite locks on.
    std::uint32_t pending() const { return kPendingByte / pageSize + 1; }

    // The pointer-map page that holds the entry of a page (0 for page 1).
    std::uint32_t mapPageOf (std::uint32_t pgno) const
    {
        if (pgno < 2)
            return 0;
        const std::uint32_t perMap = usable / 5 + 1;
        auto at = (pgno - 2) / perMap * perMap + 2;
        if (at == pending())
            ++at;
        return at;
    }
};

// Read from page 1 and the page count; false when the file has no first page, or one whose page
// size SQLite itself would refuse to read (it has then refused the file before).
bool readGeometry (sqlite::Db& db, Pages& pages, Geometry& geometry, std::vector<std::uint8_t>& first)
{
    if (! pages.get (1, first))
        return false;
    const auto pageSizeField = get2 (&first[16]);
    geometry.pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    // SQLite reads no file whose pages keep less than this for their content.
    if (geometry.pageSize < 512 || geometry.pageSize - first[20] < 480)
        return false;
    geometry.usable = geometry.pageSize - first[20];
    sqlite::Statement count (db, "PRAGMA main.page_count");
    if (count.step())
        geometry.pageCount = static_cast<std::uint32_t> (count.getInt64 ("page_count"));
    return true;
}

// What a table b-tree cell says of itself (SQLite's cell parse).
struct Cell
{
    std::uint64_t key = 0;
    std::uint32_t size = 0;    // bytes on the page
    std::uint64_t payload = 0; // bytes in all
    std::uint32_t local = 0;   // bytes on the page
};

Cell parseCell (const std::uint8_t* cell, bool leaf, const Geometry& g)
{
    Cell c;
    if (! leaf)
    {
        c.size = 4 + static_cast<std::uint32_t> (varint (cell + 4, c.key));
        return c;
    }
    // SQLite reads the payload's length as 32 bits.
    const auto lengthBytes = varint (cell, c.payload);
    c.payload &= 0xffffffffu;
    const auto keyBytes = varint (cell + lengthBytes, c.key);
    const std::uint32_t head = static_cast<std::uint32_t> (lengthBytes + keyBytes);
    if (c.payload <= g.maxLeaf())
    {
        c.local = static_cast<std::uint32_t> (c.payload);
        c.size = std::max<std::uint32_t> (c.local + head, 4);
    }
    else
    {
        const auto surplus = static_cast<std::uint32_t> (g.minLeaf() + (c.payload - g.minLeaf()) % (g.usable - 4));
        c.local = surplus <= g.maxLeaf() ? surplus : g.minLeaf();
        c.size = head + c.local + 4;
    }
    return c;
}

// Pointer-map entries, each map page read once while the pages asked for go up.
class PointerMap
{
public:
    PointerMap (Pages& pages, const Geometry& geometry) : pages_ (pages), g_ (geometry) {}

    // The entry of a page: false for a map page itself, or the page SQLite never uses.
    bool entry (std::uint32_t page, std::uint8_t& type, std::uint32_t& parent)
    {
        const auto at = g_.mapPageOf (page);
        if (page < 2 || page <= at)
            return false;
        if (at != mapPage_)
        {
            // A map page past the end reads as zeros, as SQLite's pager gives it.
            mapPage_ = at;
            mapRead_ = pages_.get (at, map_);
        }
        const auto offset = 5 * (page - at - 1);
        type = mapRead_ ? map_[offset] : 0;
        parent = mapRead_ ? get4 (&map_[offset + 1]) : 0;
        return true;
    }

    // The fault of an entry other than the one expected, in SQLite's words; none when it matches.
    std::optional<std::string> mismatch (std::uint32_t page, std::uint8_t type, std::uint32_t parent, const std::string& where)
    {
        std::uint8_t got = 0;
        std::uint32_t gotParent = 0;
        if (! entry (page, got, gotParent))
            return where + "Failed to read ptrmap key=" + std::to_string (page);
        if (got == type && gotParent == parent)
            return std::nullopt;
        return where + "Bad ptr map entry key=" + std::to_string (page) + " expected=(" + std::to_string (type) + ","
               + std::to_string (parent) + ") got=(" + std::to_string (got) + "," + std::to_string (gotParent) + ")";
    }

private:
    Pages& pages_;
    const Geometry& g_;
    std::vector<std::uint8_t> map_;
    std::uint32_t mapPage_ = 0;
    bool mapRead_ = false;
};

// One pointer-map entry the walk expects, with where it met the pointer.
struct Expected
{
    std::uint32_t page;
    std::uint8_t type;
    std::uint32_t parent;
    std::string where;
};

// SQLite's reference count of the pages a check reaches: in range, no pointer-map page, and only
// once. The first fault, or none.
class References
{
public:
    explicit References (const Geometry& geometry) : g_ (geometry) {}
    virtual ~References() = default;
    References (const References&) = delete;
    References& operator= (const References&) = delete;

    // False (the page must not be followed) with the fault noted.
    bool take (std::uint32_t pgno, const std::string& where, std::optional<std::string>& fault)
    {
        std::optional<std::string> found;
        if (pgno == 0 || pgno > g_.pageCount)
            found = where + "invalid page number " + std::to_string (pgno);
        else if (! mark (pgno))
            found = where + "2nd reference to page " + std::to_string (pgno);
        else if (pgno >= 2 && g_.mapPageOf (pgno) == pgno)
            found = "Page " + std::to_string (pgno) + ": pointer map referenced";
        if (! found)
            return true;
        if (! fault)
            fault = std::move (found);
        return false;
    }

    // Marks a page as reached; false when it was already.
    virtual bool mark (std::uint32_t pgno) = 0;

protected:
    const Geometry& g_;
};

// Every page of the file, for the walk of whole trees.
class AllPages final : public References
{
public:
    explicit AllPages (const Geometry& geometry) : References (geometry), seen_ (geometry.pageCount + 1, false)
    {
        mark (1);
        if (g_.pending() <= g_.pageCount)
            mark (g_.pending());
    }

    bool mark (std::uint32_t pgno) override
    {
        if (pgno < 1 || pgno > g_.pageCount)
            return true;
        if (seen_[pgno])
            return false;
        seen_[pgno] = true;
        return true;
    }

    bool reached (std::uint32_t pgno) const { return pgno >= 1 && pgno <= g_.pageCount && seen_[pgno]; }

private:
    std::vector<bool> seen_;
};

// The pages of one overflow chain, besides the first page and the lock page, which no chain reaches.
class ChainPages final : public References
{
public:
    explicit ChainPages (const Geometry& geometry) : References (geometry) {}

    bool mark (std::uint32_t pgno) override
    {
        return pgno != 1 && pgno != g_.pending() && seen_.insert (pgno).second;
    }

private:
    std::unordered_set<std::uint32_t> seen_;
};

// How many overflow pages a cell's payload takes, the first one included.
std::uint32_t overflowPages (const Cell& cell, const Geometry& g)
{
    return static_cast<std::uint32_t> ((cell.payload - cell.local + g.usable - 5) / (g.usable - 4));
}

// Port of SQLite's check of one overflow chain, after the cell's own pointer to it: each page
// reached once, each later page's pointer-map entry naming the page before it, as many pages as
// the payload needs; a last page whose next-page field is not zero leads on to a fault. Every
// page of the chain is read. The first fault, or none.
std::optional<std::string> chainFault (Pages& pages, const Geometry& g, PointerMap& map, References& references,
                                       std::uint32_t first, const Cell& cell, const std::string& where)
{
    const auto expected = overflowPages (cell, g);
    std::uint32_t left = expected; // wraps below zero as SQLite's count does, so a longer chain is still found
    std::optional<std::string> fault;
    for (auto page = first; page != 0;)
    {
        if (! references.take (page, where, fault))
            return fault;
        --left;
        std::uint32_t next = 0;
        if (! pages.next (page, next))
            return where + "failed to get page " + std::to_string (page);
        if (left > 0)
            if (auto bad = map.mismatch (next, kLaterOverflow, page, where))
                return bad;
        page = next;
    }
    if (left != 0)
        return where + "overflow list length is " + std::to_string (expected - left) + " but should be " + std::to_string (expected);
    return std::nullopt;
}

class Walk
{
public:
    Walk (Pages& pages, const Geometry& geometry) : pages_ (pages), g_ (geometry), references_ (geometry), map_ (pages, geometry) {}

    const std::optional<std::string>& fault() const { return fault_; }

    // Marks a page the check does not walk, so a walked pointer to it counts as its second use.
    void mark (std::uint32_t pgno) { references_.mark (pgno); }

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
            if (! refer (trunk, where))
                return;
            --left;
            if (! pages_.get (trunk, data))
                return fail (where + "failed to get page " + std::to_string (trunk));
            expect (trunk, kFreePage, 0, where);
            const auto leaves = get4 (&data[4]);
            if (leaves > g_.usable / 4 - 2)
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

    // SQLite's last word on the file: a page that no tree, chain, free list or pointer map reaches
    // is never used. The later pages of the walked chains are not read here: each chain takes as
    // many as its cell's payload needs, and the read of the samples walks each of them. Only when
    // more pages are left than they take are the chains followed, through the pointer map, to
    // name the first page left over.
    void unusedPages()
    {
        if (fault_)
            return;
        const auto left = [this] (std::uint32_t pgno) { return ! references_.reached (pgno) && g_.mapPageOf (pgno) != pgno; };
        std::uint64_t leftOver = 0;
        for (std::uint32_t pgno = 2; pgno <= g_.pageCount; ++pgno)
            leftOver += left (pgno) ? 1 : 0;
        if (leftOver <= laterPages_)
            return;

        // The page each later overflow page's entry names as the one before it.
        std::unordered_map<std::uint32_t, std::uint32_t> after;
        for (std::uint32_t pgno = 2; pgno <= g_.pageCount; ++pgno)
        {
            std::uint8_t type = 0;
            std::uint32_t parent = 0;
            if (left (pgno) && map_.entry (pgno, type, parent) && type == kLaterOverflow)
                after.emplace (parent, pgno);
        }
        std::vector<bool> onChain (g_.pageCount + std::size_t { 1 }, false);
        for (const auto& [first, later] : chains_)
        {
            auto page = first;
            for (std::uint32_t i = 0; i < later; ++i)
            {
                const auto next = after.find (page);
                if (next == after.end() || onChain[next->second])
                    break;
                page = next->second;
                onChain[page] = true;
            }
        }
        for (std::uint32_t pgno = 2; pgno <= g_.pageCount; ++pgno)
            if (left (pgno) && ! onChain[pgno])
                return fail ("Page " + std::to_string (pgno) + ": never used");
    }

    // Every expected entry, each pointer-map page read once.
    void pointerMap()
    {
        std::stable_sort (expected_.begin(), expected_.end(), [] (const Expected& a, const Expected& b) { return a.page < b.page; });
        for (const auto& e : expected_)
        {
            if (fault_)
                return;
            if (auto bad = map_.mismatch (e.page, e.type, e.parent, e.where))
                fail (std::move (*bad));
        }
    }

private:
    void fail (std::string message)
    {
        if (! fault_)
            fault_ = std::move (message);
    }

    bool refer (std::uint32_t pgno, const std::string& where) { return references_.take (pgno, where, fault_); }

    // Port of SQLite's check of one table b-tree page and, through it, of its children; returns
    // the depth as SQLite's does (0 for a page not followed).
    int treePage (std::uint32_t root, std::uint32_t pgno, std::int64_t& minKey, std::int64_t maxKey, const std::string& where)
    {
        if (fault_ || pgno == 0)
            return 0;
        if (! refer (pgno, where))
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
        if ((flags != kLeafTable && flags != kInteriorTable) || nCell > (g_.pageSize - 8) / 6)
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
            if (pc < top || pc > g_.usable - 4)
            {
                fail (cellAt (n) + "Offset " + std::to_string (pc) + " out of range " + std::to_string (top) + ".." + std::to_string (g_.usable - 4));
                return depth + 1;
            }
            const auto* cell = &data[pc];
            const auto info = parseCell (cell, leaf, g_);
            if (pc + info.size > g_.usable)
            {
                fail (cellAt (n) + "Extends off end of page");
                return depth + 1;
            }

            const auto signedKey = static_cast<std::int64_t> (info.key);
            if (keyCanBeEqual ? signedKey > maxKey : signedKey >= maxKey)
                fail (cellAt (n) + "Rowid " + std::to_string (signedKey) + " out of order");
            maxKey = signedKey;
            keyCanBeEqual = false;

            if (info.payload > info.local)
            {
                // The first overflow page's owner is known; the rest of its chain is left to the
                // read of the samples (rowFault).
                const auto overflow = get4 (&cell[info.size - 4]);
                expect (overflow, kFirstOverflow, pgno, cellAt (n));
                refer (overflow, cellAt (n));
                const auto later = overflowPages (info, g_) - 1;
                chains_.emplace_back (overflow, later);
                laterPages_ += later;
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
            spans.emplace_back (pc, pc + info.size - 1);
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
                if (pc > g_.usable - 4)
                    return false;
                next = get2 (&data[pc]);
                size = get2 (&data[pc + 2]);
                free += size;
                if (next <= pc + size + 3)
                    break;
                pc = next;
            }
            if (next > 0 || pc + size > g_.usable)
                return false;
        }
        return free <= g_.usable && free >= cellFirst;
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
        fragments += g_.usable - previous - 1;
        if (fragments != data[hdr + 7])
            fail ("Fragmentation of " + std::to_string (fragments) + " bytes reported as " + std::to_string (data[hdr + 7])
                  + " on page " + std::to_string (pgno));
    }

    Pages& pages_;
    const Geometry& g_;
    AllPages references_;
    PointerMap map_;
    std::vector<Expected> expected_;
    // The first page of each walked chain, and how many pages follow it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chains_;
    std::uint64_t laterPages_ = 0;
    std::optional<std::string> fault_;
    int nesting_ = 0;
};

// Marks every page of a tree the walk leaves to SQLite's own check, its overflow pages too, as
// SQLite's own walk of the tree finds them.
void markTree (sqlite::Db& db, Walk& walk, const std::string& name)
{
    sqlite::Statement pages (db, "SELECT pageno FROM main.dbstat WHERE name = :name");
    pages.bind (":name", name);
    while (pages.step())
        walk.mark (static_cast<std::uint32_t> (pages.getInt64 ("pageno")));
}

// The leaf cell of the row, found down the tree from its root as SQLite's search finds it; the
// fault that stops the way, or none with the leaf page, the cell's index and its bytes' offset.
struct Found
{
    std::uint32_t page = 0;
    std::uint32_t index = 0;
    std::uint32_t offset = 0;
    Cell cell;
};

std::optional<std::string> findRow (Pages& pages, const Geometry& g, std::uint32_t root, std::int64_t rowid,
                                    std::vector<std::uint8_t>& data, Found& found)
{
    const auto tree = "Tree " + std::to_string (root) + ": ";
    auto pgno = root;
    for (int depth = 0;; ++depth)
    {
        const auto page = "Tree " + std::to_string (root) + " page " + std::to_string (pgno) + ": ";
        if (depth >= kMaxDepth)
            return tree + "the tree is deeper than " + std::to_string (kMaxDepth) + " pages";
        if (pgno == 0 || pgno > g.pageCount)
            return tree + "invalid page number " + std::to_string (pgno);
        if (! pages.get (pgno, data))
            return page + "unable to get the page";
        const std::uint32_t hdr = pgno == 1 ? 100 : 0;
        const auto flags = data[hdr];
        const bool leaf = flags == kLeafTable;
        const auto nCell = get2 (&data[hdr + 3]);
        if ((flags != kLeafTable && flags != kInteriorTable) || nCell > (g.pageSize - 8) / 6)
            return page + "btreeInitPage() returns error code 11";
        const std::uint32_t cellStart = hdr + 12 - 4 * (leaf ? 1 : 0);
        std::uint32_t child = get4 (&data[hdr + 8]); // the right child, unless a cell's key is at least the row's
        for (std::uint32_t n = 0; n < nCell; ++n)
        {
            const auto pc = get2 (&data[cellStart + 2 * n]);
            if (pc < cellStart + 2 * nCell || pc > g.usable - 4)
                return page + "cell " + std::to_string (n) + ": Offset " + std::to_string (pc) + " out of range";
            const auto cell = parseCell (&data[pc], leaf, g);
            if (pc + cell.size > g.usable)
                return page + "cell " + std::to_string (n) + ": Extends off end of page";
            const auto key = static_cast<std::int64_t> (cell.key);
            if (leaf && key == rowid)
            {
                found = { pgno, n, pc, cell };
                return std::nullopt;
            }
            if (! leaf && key >= rowid)
            {
                child = get4 (&data[pc]);
                break;
            }
        }
        if (leaf)
            return page + "rowid " + std::to_string (rowid) + " is not on the leaf its tree leads to";
        pgno = child;
    }
}
}

std::optional<std::string> pageFault (sqlite::Db& db, const std::vector<Tree>& walked, const std::vector<Tree>& allTrees)
{
    const sqlite::ReadTransaction transaction (db);
    Pages pages (db);
    std::vector<std::uint8_t> first;
    Geometry geometry;
    if (! readGeometry (db, pages, geometry, first))
        return std::nullopt;

    std::uint32_t largestRoot = 1;
    for (const auto& tree : allTrees)
        largestRoot = std::max (largestRoot, tree.root);
    const auto inHeader = get4 (&first[52]);
    if (largestRoot != inHeader)
        return "max rootpage (" + std::to_string (largestRoot) + ") disagrees with header (" + std::to_string (inHeader) + ")";

    Walk walk (pages, geometry);
    markTree (db, walk, "sqlite_schema");
    for (const auto& tree : allTrees)
    {
        const bool walkedHere = std::any_of (walked.begin(), walked.end(), [&] (const Tree& w) { return w.root == tree.root; });
        if (! walkedHere)
        {
            walk.mark (tree.root);
            markTree (db, walk, tree.name);
            if (tree.root > 1)
                walk.expect (tree.root, kRootPage, 0, "Tree " + std::to_string (tree.root) + ": ");
        }
    }
    walk.freeList (get4 (&first[32]), get4 (&first[36]));
    for (const auto& tree : walked)
        walk.tree (tree);
    walk.pointerMap();
    walk.unusedPages();
    return walk.fault();
}

std::optional<std::string> rowFault (sqlite::Db& db, std::uint32_t root, std::int64_t rowid)
{
    const sqlite::ReadTransaction transaction (db);
    Pages pages (db);
    std::vector<std::uint8_t> data;
    Geometry geometry;
    if (! readGeometry (db, pages, geometry, data))
        return std::nullopt;

    Found found;
    if (auto fault = findRow (pages, geometry, root, rowid, data, found))
        return fault;
    if (found.cell.payload <= found.cell.local)
        return std::nullopt;

    const auto where = "Tree " + std::to_string (root) + " page " + std::to_string (found.page) + " cell " + std::to_string (found.index) + ": ";
    const auto overflow = get4 (&data[found.offset + found.cell.size - 4]);
    PointerMap map (pages, geometry);
    if (auto bad = map.mismatch (overflow, kFirstOverflow, found.page, where))
        return bad;
    ChainPages chain (geometry);
    return chainFault (pages, geometry, map, chain, overflow, found.cell, where);
}
}
