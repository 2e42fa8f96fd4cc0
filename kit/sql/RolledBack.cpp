#include "kit/sql/RolledBack.h"

#include "kit/sql/SqliteText.h"
#include "kit/sql/StoreError.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace korvell::sql::sqlite
{

struct RolledBack::State
{
    int database = -1;
    int journal = -1;
    std::uint32_t pageSize = 0;
    std::int64_t size = 0;
    std::map<std::uint32_t, std::int64_t> pages; // page number -> where its original bytes start in the journal
    // The pages a connection has read, counted once each, in the size the reads come in.
    mutable std::int64_t readSize = 0;
    mutable std::vector<bool> read;
    mutable std::int64_t pagesRead = 0;
    mutable RolledBack::PageRead onPage;
};

namespace
{
constexpr unsigned char kJournalMagic[8] = { 0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7 };
// A record count that stands for "as many records as the rest of the journal holds" (a journal
// written without syncing).
constexpr std::uint32_t kCountFromSize = 0xffffffff;
// The sector size the unix layer reports where writes cannot tear a sector, which it assumes:
// the size the first header is first looked for in.
constexpr std::int64_t kLocalSectorSize = 512;
constexpr std::uint32_t kSmallestSector = 32, kLargestSector = 0x10000;
constexpr std::uint32_t kSmallestPage = 512, kLargestPage = 65536;
// The byte SQLite locks on; the page that holds it is never part of a database.
constexpr std::int64_t kPendingByte = 0x40000000;
// A super-journal name is read only when shorter than the unix layer's longest path.
constexpr std::uint32_t kLongestPath = 512;

[[noreturn]] void cannotRead (const char* what, int error)
{
    throw StoreError (StoreError::Kind::open, SQLITE_IOERR_READ,
                      std::string ("the rollback could not be rehearsed: the ") + what + " could not be read: " + std::strerror (error));
}

// Reads up to length bytes at offset, fewer only where the file ends; the count read.
std::size_t readUpTo (int descriptor, unsigned char* into, std::size_t length, std::int64_t offset, const char* what)
{
    std::size_t got = 0;
    while (got < length)
    {
        const auto n = ::pread (descriptor, into + got, length - got, static_cast<off_t> (offset + static_cast<std::int64_t> (got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotRead (what, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t> (n);
    }
    return got;
}

std::int64_t sizeOf (int descriptor, const char* what)
{
    struct stat status {};
    if (::fstat (descriptor, &status) != 0)
        cannotRead (what, errno);
    return static_cast<std::int64_t> (status.st_size);
}

// A big-endian 32-bit field of the journal; none when the journal ends before it.
std::optional<std::uint32_t> field (int journal, std::int64_t offset)
{
    unsigned char bytes[4] {};
    if (readUpTo (journal, bytes, sizeof (bytes), offset, "journal") < sizeof (bytes))
        return std::nullopt;
    return (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16) | (std::uint32_t { bytes[2] } << 8) | bytes[3];
}

bool powerOfTwo (std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// A journal may end with the name of a super-journal, which makes it one of several journals
// committed together; when that super-journal is gone the commit went through and the journal
// rolls nothing back.
bool superJournalGone (int journal, std::int64_t journalBytes)
{
    if (journalBytes < 16)
        return false;
    const auto length = field (journal, journalBytes - 16);
    const auto checksum = field (journal, journalBytes - 12);
    unsigned char magic[8] {};
    if (! length || ! checksum || *length == 0 || *length > kLongestPath || *length > journalBytes - 16
        || readUpTo (journal, magic, sizeof (magic), journalBytes - 8, "journal") < sizeof (magic)
        || std::memcmp (magic, kJournalMagic, sizeof (magic)) != 0)
        return false;
    std::string name (*length, '\0');
    readUpTo (journal, reinterpret_cast<unsigned char*> (name.data()), name.size(), journalBytes - 16 - *length, "journal");
    std::uint32_t sum = *checksum;
    // The sum runs over the name's bytes as the platform's char, as the writer summed them.
    for (const char c : name)
        sum -= static_cast<std::uint32_t> (static_cast<int> (c));
    if (sum != 0 || name[0] == '\0')
        return false;
    // The unix layer's existence test: any file there, unless it is an empty regular file.
    struct stat status {};
    const bool exists = ::stat (name.c_str(), &status) == 0 && (! S_ISREG (status.st_mode) || status.st_size > 0);
    return ! exists;
}

// The rollback's own checksum of a page: the nonce plus every 200th byte from the end.
std::uint32_t pageChecksum (std::uint32_t nonce, const unsigned char* page, std::uint32_t pageSize)
{
    std::uint32_t sum = nonce;
    for (auto i = static_cast<std::int64_t> (pageSize) - 200; i > 0; i -= 200)
        sum += page[i];
    return sum;
}

// The segments and records of the journal, in the order the rollback plays them back.
void readRecords (RolledBack::State& state, std::int64_t journalBytes, std::int64_t fileBytes)
{
    const int journal = state.journal;
    std::int64_t at = 0;
    std::int64_t sector = kLocalSectorSize;
    std::uint32_t startPages = 0;
    std::vector<unsigned char> page;
    for (bool first = true;; first = false)
    {
        const std::int64_t header = at == 0 ? 0 : ((at - 1) / sector + 1) * sector;
        unsigned char magic[8] {};
        if (header + sector > journalBytes || readUpTo (journal, magic, sizeof (magic), header, "journal") < sizeof (magic)
            || std::memcmp (magic, kJournalMagic, sizeof (magic)) != 0)
            return;
        const auto countField = field (journal, header + 8);
        const auto nonceField = field (journal, header + 12);
        const auto pagesField = field (journal, header + 16);
        if (! countField || ! nonceField || ! pagesField)
            return;
        auto records = *countField;
        const auto nonce = *nonceField;
        const auto pages = *pagesField;
        if (first)
        {
            const auto sectorField = field (journal, header + 20);
            const auto pageField = field (journal, header + 24);
            if (! sectorField || ! pageField)
                return;
            // Only journals older than any SQLite this program meets leave the page size out.
            if (*pageField == 0)
                throw StoreError (StoreError::Kind::open, SQLITE_CORRUPT, "the rollback could not be rehearsed: the journal does not give its page size");
            if (*pageField < kSmallestPage || *pageField > kLargestPage || ! powerOfTwo (*pageField) || *sectorField < kSmallestSector
                || *sectorField > kLargestSector || ! powerOfTwo (*sectorField))
                return;
            sector = *sectorField;
            state.pageSize = *pageField;
            startPages = pages;

            // The file is cut to its start size, or grown by one zeroed last page when it falls
            // a whole page or more short of it.
            const auto startBytes = static_cast<std::int64_t> (pages) * state.pageSize;
            if (fileBytes > startBytes || fileBytes + state.pageSize <= startBytes)
                state.size = startBytes;
            page.resize (state.pageSize);
        }
        at = header + sector;

        const std::int64_t recordBytes = static_cast<std::int64_t> (state.pageSize) + 8;
        if (records == kCountFromSize)
            records = static_cast<std::uint32_t> ((journalBytes - sector) / recordBytes);
        const auto lockPage = static_cast<std::uint32_t> (kPendingByte / state.pageSize + 1);
        for (std::uint32_t r = 0; r < records; ++r, at += recordBytes)
        {
            const auto number = field (journal, at);
            if (! number || readUpTo (journal, page.data(), page.size(), at + 4, "journal") < page.size())
                return;
            if (*number == 0 || *number == lockPage)
                return;
            if (*number > startPages)
                continue;
            const auto checksum = field (journal, at + 4 + state.pageSize);
            if (! checksum || pageChecksum (nonce, page.data(), state.pageSize) != *checksum)
                return;
            // A page written back past the file's end makes the file that long.
            state.pages[*number] = at + 4;
            state.size = std::max (state.size, static_cast<std::int64_t> (*number) * state.pageSize);
        }
    }
}

// The rolled-back bytes [offset, offset + length) of the file, zeros past its end.
std::size_t readView (const RolledBack::State& state, unsigned char* into, std::size_t length, std::int64_t offset)
{
    if (offset >= state.size)
    {
        std::memset (into, 0, length);
        return 0;
    }
    const auto inside = static_cast<std::size_t> (std::min<std::int64_t> (static_cast<std::int64_t> (length), state.size - offset));
    // Only what no read fills is zeroed: a pass over every byte would cost as much as the reads.
    std::memset (into + inside, 0, length - inside);
    for (std::size_t done = 0; done < inside;)
    {
        const std::int64_t at = offset + static_cast<std::int64_t> (done);
        std::size_t piece = inside - done;
        if (state.pageSize != 0)
        {
            const auto number = static_cast<std::uint32_t> (at / state.pageSize + 1);
            const auto within = at % state.pageSize;
            piece = std::min<std::size_t> (piece, static_cast<std::size_t> (state.pageSize - within));
            if (const auto restored = state.pages.find (number); restored != state.pages.end())
            {
                if (readUpTo (state.journal, into + done, piece, restored->second + within, "journal") < piece)
                    cannotRead ("journal", EIO);
                done += piece;
                continue;
            }
        }
        // The file's own bytes; what it lacks up to the rolled-back size reads as zeros.
        const auto got = readUpTo (state.database, into + done, piece, at, "database file");
        std::memset (into + done + got, 0, piece - got);
        done += piece;
    }
    // Once read, a page of the pager's (a whole one at its own place) counts as read.
    const auto readLength = static_cast<std::int64_t> (length);
    if (state.readSize == 0 && length >= kSmallestPage && length <= kLargestPage)
    {
        state.readSize = readLength;
        state.read.assign (static_cast<std::size_t> ((state.size + readLength - 1) / readLength), false);
    }
    if (readLength == state.readSize && offset % readLength == 0 && inside == length)
    {
        const auto pages = static_cast<std::int64_t> (state.read.size());
        const auto index = static_cast<std::size_t> (offset / readLength);
        if (! state.read[index])
        {
            state.read[index] = true;
            ++state.pagesRead;
            if (state.onPage)
                state.onPage (state.pagesRead, pages);
        }
    }
    return inside;
}

// The file layer the view is read through.
struct ViewFile
{
    sqlite3_file base;
    std::shared_ptr<const RolledBack::State> state;
};

sqlite3_vfs* unixVfs = nullptr;
sqlite3_vfs viewVfs {};
sqlite3_io_methods viewMethods {};
constexpr const char* kVfsName = "korvell-rolled-back";

// The view the current thread's opening hands to the file layer's open.
thread_local const std::shared_ptr<const RolledBack::State>* opening = nullptr;

ViewFile& viewOf (sqlite3_file* file) { return *reinterpret_cast<ViewFile*> (file); }

int viewClose (sqlite3_file* file)
{
    viewOf (file).~ViewFile();
    return SQLITE_OK;
}

int viewRead (sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    try
    {
        const auto length = static_cast<std::size_t> (amount);
        return readView (*viewOf (file).state, static_cast<unsigned char*> (into), length, offset) == length ? SQLITE_OK
                                                                                                          : SQLITE_IOERR_SHORT_READ;
    }
    catch (...)
    {
        return SQLITE_IOERR_READ;
    }
}

int viewWrite (sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int viewTruncate (sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int viewSync (sqlite3_file*, int) { return SQLITE_OK; }

int viewFileSize (sqlite3_file* file, sqlite3_int64* size)
{
    *size = viewOf (file).state->size;
    return SQLITE_OK;
}

// No locks: the view is read by its one connection only, and the real file is left to SQLite's
// own locks when it is rolled back.
int viewLock (sqlite3_file*, int) { return SQLITE_OK; }
int viewCheckReservedLock (sqlite3_file*, int* reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}
int viewFileControl (sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int viewSectorSize (sqlite3_file*) { return static_cast<int> (kLocalSectorSize); }
// Immutable: SQLite then looks for no journal beside it and takes no lock.
int viewDeviceCharacteristics (sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

int viewOpen (sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // Temporary files of a statement go to the unix layer as they would on any connection.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
        return unixVfs->xOpen (unixVfs, name, file, flags, outFlags);
    file->pMethods = nullptr;
    if (opening == nullptr || (flags & SQLITE_OPEN_READONLY) == 0)
        return SQLITE_CANTOPEN;
    auto* view = new (file) ViewFile {};
    view->base.pMethods = &viewMethods;
    view->state = *opening;
    if (outFlags != nullptr)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// Nothing exists beside the view: no journal, no WAL.
int viewAccess (sqlite3_vfs*, const char*, int, int* result)
{
    *result = 0;
    return SQLITE_OK;
}

int viewDelete (sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

void registerViewVfs()
{
    if (sqlite3_initialize() != SQLITE_OK)
        throw std::runtime_error ("SQLite could not be initialised");
    unixVfs = sqlite3_vfs_find ("unix");
    if (unixVfs == nullptr)
        throw std::runtime_error ("SQLite has no unix file layer to build on");

    viewMethods.iVersion = 1;
    viewMethods.xClose = &viewClose;
    viewMethods.xRead = &viewRead;
    viewMethods.xWrite = &viewWrite;
    viewMethods.xTruncate = &viewTruncate;
    viewMethods.xSync = &viewSync;
    viewMethods.xFileSize = &viewFileSize;
    viewMethods.xLock = &viewLock;
    viewMethods.xUnlock = &viewLock;
    viewMethods.xCheckReservedLock = &viewCheckReservedLock;
    viewMethods.xFileControl = &viewFileControl;
    viewMethods.xSectorSize = &viewSectorSize;
    viewMethods.xDeviceCharacteristics = &viewDeviceCharacteristics;

    // Names, randomness, time and sleeping as the unix layer does them.
    viewVfs = *unixVfs;
    viewVfs.pNext = nullptr;
    viewVfs.zName = kVfsName;
    viewVfs.szOsFile = std::max (unixVfs->szOsFile, static_cast<int> (sizeof (ViewFile)));
    viewVfs.xOpen = &viewOpen;
    viewVfs.xAccess = &viewAccess;
    viewVfs.xDelete = &viewDelete;
    if (sqlite3_vfs_register (&viewVfs, 0) != SQLITE_OK)
        throw std::runtime_error ("SQLite refused the rolled-back view's file layer");
}

const char* viewVfsName()
{
    static std::once_flag once;
    std::call_once (once, registerViewVfs);
    return kVfsName;
}
} // namespace

RolledBack::RolledBack (std::shared_ptr<const State> state) : state_ (std::move (state)) {}

RolledBack RolledBack::read (int database, int journal)
{
    auto state = std::make_shared<State>();
    state->database = database;
    state->journal = journal;
    const auto fileBytes = sizeOf (database, "database file");
    const auto journalBytes = sizeOf (journal, "journal");
    state->size = fileBytes;

    // SQLite deletes a journal beside an empty file, and leaves one whose first byte is zero.
    unsigned char first = 0;
    const bool hot = fileBytes > 0 && readUpTo (journal, &first, 1, 0, "journal") == 1 && first != 0;
    if (hot && ! superJournalGone (journal, journalBytes))
        readRecords (*state, journalBytes, fileBytes);
    return RolledBack (std::move (state));
}

std::int64_t RolledBack::size() const noexcept { return state_->size; }
std::size_t RolledBack::pagesRestored() const noexcept { return state_->pages.size(); }
std::uint32_t RolledBack::pageSize() const noexcept { return state_->pageSize; }

void RolledBack::watchPages (PageRead step) const { state_->onPage = std::move (step); }

std::size_t RolledBack::readAt (unsigned char* into, std::size_t length, std::int64_t offset) const
{
    return readView (*state_, into, length, offset);
}

bool RolledBack::heldBy (int database) const
{
    if (sizeOf (database, "database file") != state_->size)
        return false;
    std::vector<unsigned char> wanted (state_->pageSize), found (state_->pageSize);
    for (const auto& [number, at] : state_->pages)
    {
        if (readUpTo (state_->journal, wanted.data(), wanted.size(), at, "journal") < wanted.size())
            return false;
        const auto offset = static_cast<std::int64_t> (number - 1) * state_->pageSize;
        if (readUpTo (database, found.data(), found.size(), offset, "database file") < found.size() || wanted != found)
            return false;
    }
    return true;
}

Db RolledBack::open (const std::string& name) const
{
    const char* vfs = viewVfsName();
    ::sqlite3* connection = nullptr;
    opening = &state_;
    const int rc = sqlite3_open_v2 (name.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE, vfs);
    opening = nullptr;
    Db db (connection);
    if (rc != SQLITE_OK)
        throw StoreError (StoreError::Kind::open, rc, "cannot open the rolled-back view of " + name + ": " + detail::sqliteText (connection, rc));
    return db;
}

} // namespace korvell::sql::sqlite
