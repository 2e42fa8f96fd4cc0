/*
 * Takes a pack file from its path to an open SQLite connection on a private copy, refusing it at
 * the first thing that doesn't fit. openSource reads the first 100 bytes, checkHeader judges them
 * without SQLite, copyIn writes the copy, and openHardened opens it under limits and a work
 * budget. Source carries the descriptor, its read position and the header between the steps.
 * copyIn continues where openSource stopped reading, so the two must run in that order and once
 * per Source.
 */
#include "persist/PackSource.h"

#include "persist/PackRefusal.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::sqlite::Db;

constexpr std::size_t kBlockBytes = 65536;
constexpr std::uint32_t kPageSize = 16384;
constexpr std::uint32_t kSchemaFormat = 4;
constexpr std::uint32_t kUtf8 = 1;

constexpr const char* kUnreadable = "the file could not be read";
constexpr const char* kNotAPack = "it is not a Halcyra pack";
constexpr const char* kNoCopy = "a temporary copy could not be made";
constexpr const char* kOtherSettings = "the file was made with other storage settings than a pack's";
constexpr const char* kTooLarge = "the file is larger than a pack can be";

// Returns no row; preparing it is what matters, as SQLite must load the schema to resolve the
// table.
constexpr std::string_view kProbe = "SELECT 1 AS one FROM main.sqlite_schema LIMIT 0";

// The copy's limits while its schema is read and checked; the work phase raises only the first two.
constexpr struct
{
    // Some of these bound the schema itself: a table of more than 64 columns fails to parse. With
    // attached at 0, no further database can be attached to the connection.
    Db::Limit limit;
    int value;
} kOpenLimits[] = {
    { Db::Limit::length, 4096 },      { Db::Limit::sqlLength, 4096 },  { Db::Limit::exprDepth, 100 },
    { Db::Limit::column, 64 },        { Db::Limit::compoundSelect, 4 }, { Db::Limit::functionArg, 8 },
    { Db::Limit::attached, 0 },
};

std::uint32_t bigEndian (std::span<const std::uint8_t, 100> header, std::size_t at, std::size_t width)
{
    // The bytes 40 00 give 0x40 shifted left by 8, which is 16384. A width of up to 4 fits the
    // result, and at plus width must stay within the 100 bytes, as the span doesn't check.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | header[at + i];
    return value;
}

bool zeros (std::span<const std::uint8_t, 100> header, std::size_t at)
{
    return header[at] == 0 && header[at + 1] == 0 && header[at + 2] == 0 && header[at + 3] == 0;
}

int openRetrying (const char* path, int flags, mode_t mode = 0)
{
    // A signal can interrupt the call before anything is opened, so EINTR means trying again. For
    // any other failure errno is left for the caller's errnoText.
    int fd = -1;
    do
        fd = ::open (path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t readRetrying (int fd, void* into, std::size_t bytes)
{
    // May return fewer bytes than asked for, and 0 at the end of the file; callers loop for the
    // rest.
    ssize_t got = -1;
    do
        got = ::read (fd, into, bytes);
    while (got < 0 && errno == EINTR);
    return got;
}
}

std::string hexId (std::uint32_t id)
{
    // Ten characters and the terminating zero fit: 255 gives "0x000000FF".
    char text[16];
    std::snprintf (text, sizeof text, "0x%08X", id);
    return text;
}

Source openSource (const std::filesystem::path& path)
{
    Source source;
    source.pathText = path.string();
    // Without O_NONBLOCK, opening a named pipe for reading would wait until something opened it
    // for writing, before the regular-file test below could turn it away.
    const int fd = openRetrying (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse (RefusalKind::ioFailed, kUnreadable, "cannot open " + source.pathText + ": " + errnoText());
    // Handed over before the next check that can refuse, so that unwinding closes the descriptor.
    source.file = library::transfer::FileHandle (fd);

    struct stat info {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read even if the path is replaced meanwhile.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        refuse (RefusalKind::notAPack, kNotAPack, source.pathText + " is not a regular file");
    // The size at this moment only; copyIn counts the bytes it really gets.
    source.size = static_cast<std::uint64_t> (info.st_size);
    // The flag was needed for the open alone, so the reads that follow go back to ordinary
    // blocking mode.
    if (const int flags = ::fcntl (fd, F_GETFL); flags != -1)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    // One read may return less than the whole header. A file shorter than 100 bytes reaches its
    // end inside this loop and is refused as no pack.
    while (source.headerBytes < source.header.size())
    {
        const auto got = readRetrying (fd, source.header.data() + source.headerBytes, source.header.size() - source.headerBytes);
        if (got < 0)
            refuse (RefusalKind::ioFailed, kUnreadable, source.pathText + ": " + errnoText());
        if (got == 0)
            refuse (RefusalKind::notAPack, kNotAPack, "no SQLite header");
        source.headerBytes += static_cast<std::size_t> (got);
    }
    return source;
}

std::int32_t checkHeader (std::span<const std::uint8_t, 100> header, std::size_t knownMigrations)
{
    // Fifteen characters and the terminating zero, which is part of SQLite's 16-byte magic.
    static constexpr char kMagic[16] = "SQLite format 3";
    if (std::memcmp (header.data(), kMagic, sizeof kMagic) != 0)
        refuse (RefusalKind::notAPack, kNotAPack, "no SQLite header");

    // Identity is settled first, then the format version, then the storage settings. A foreign
    // database is thus reported as not a pack, and a newer pack as needing an update, even when
    // its page size differs too.
    const auto applicationId = bigEndian (header, 68, 4);
    if (applicationId != korvell::sql::sqlite::kPackProfile.applicationId)
    {
        if (applicationId == korvell::sql::sqlite::kLibraryProfile.applicationId)
            refuse (RefusalKind::isLibrary, "it is a Halcyra library, not a pack", "application_id " + hexId (applicationId));
        refuse (RefusalKind::notAPack, kNotAPack, "application_id " + hexId (applicationId));
    }

    // Read as unsigned, so a negative user_version is a huge number here and counts as newer. With
    // 5 known migrations, 5 passes and 6 is refused.
    const auto userVersion = bigEndian (header, 60, 4);
    if (userVersion > knownMigrations)
        refuse (RefusalKind::newerApp, "it was made by a newer version of the app; update the app",
                "format " + std::to_string (userVersion) + ", this app reads up to " + std::to_string (knownMigrations));

    if (bigEndian (header, 16, 2) != kPageSize)
        refuse (RefusalKind::notAsWritten, kOtherSettings, "page size");
    // These are the file format's write and read versions, 1 for a rollback journal and 2 for WAL.
    // Only the one file gets copied, so changes still held in a WAL file beside it would be lost.
    if (header[18] != 1 || header[19] != 1)
        refuse (RefusalKind::notAsWritten, kOtherSettings, "not a rollback-journal file (WAL)");
    if (const auto format = bigEndian (header, 44, 4); format != kSchemaFormat)
        refuse (RefusalKind::notAsWritten, kOtherSettings, "schema format " + std::to_string (format));
    // SQLite keeps a non-zero page number at 52 in auto-vacuum files, and a non-zero value at 64
    // for the incremental mode.
    if (! zeros (header, 52) || ! zeros (header, 64))
        refuse (RefusalKind::notAsWritten, kOtherSettings, "auto-vacuum");
    if (const auto encoding = bigEndian (header, 56, 4); encoding != kUtf8)
        refuse (RefusalKind::notAsWritten, kOtherSettings, "text encoding " + std::to_string (encoding) + ", not UTF-8");
    // At most the chain's length, which is far below 2^31.
    return static_cast<std::int32_t> (userVersion);
}

void writeAll (int descriptor, std::span<const std::uint8_t> bytes, const std::string& copyPathText)
{
    while (! bytes.empty())
    {
        // A write may take only part of the bytes: if 40000 of 65536 go out, the loop continues
        // with the remaining 25536.
        const auto put = ::write (descriptor, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            // A write that returns 0 sets no errno, so one is supplied to keep errnoText from
            // reporting an older error.
            if (put == 0)
                errno = EIO;
            refuse (RefusalKind::ioFailed, kNoCopy, copyPathText + ": " + errnoText());
        }
        bytes = bytes.subspan (static_cast<std::size_t> (put));
    }
}

void copyIn (Source& source, const std::filesystem::path& copy, std::uint64_t maxBytes, const std::atomic<bool>* cancel)
{
    const auto copyText = copy.string();
    // O_EXCL makes the call fail if the name already exists, so the copy is always a new file, and
    // mode 0600 keeps it to its owner.
    const int fd = openRetrying (copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        refuse (RefusalKind::ioFailed, kNoCopy, copyText + ": " + errnoText());
    library::transfer::FileHandle out (fd);

    // The header comes from memory, not from a second read, so the bytes checkHeader accepted are
    // the ones in the copy even if the file has changed since. The descriptor already stands just
    // behind them.
    writeAll (fd, std::span (source.header.data(), source.headerBytes), copyText);
    std::uint64_t count = source.headerBytes;
    std::vector<std::uint8_t> block (kBlockBytes);
    for (;;)
    {
        const auto got = readRetrying (source.file.descriptor(), block.data(), block.size());
        if (got < 0)
            refuse (RefusalKind::ioFailed, kUnreadable, source.pathText + ": " + errnoText());
        if (got == 0)
            return; // the copy is not synced: it lives only as long as the read
        // Checked once per block, so a cancel takes effect after at most 64 KiB more. The
        // unfinished copy goes when the private folder is removed.
        if (cancel != nullptr && cancel->load())
            refuse (RefusalKind::cancelled, "it was cancelled");
        // Starts from the header's 100 bytes and is tested before the block is written, so the
        // copy does not grow past maxBytes; a file of exactly that size passes.
        count += static_cast<std::uint64_t> (got);
        // A file that grew after its size was taken is caught here.
        if (count > maxBytes)
            refuse (RefusalKind::tooLarge, kTooLarge, "more than " + std::to_string (maxBytes) + " bytes");
        writeAll (fd, std::span (block.data(), static_cast<std::size_t> (got)), copyText);
    }
}

void requireSwitch (Db& db, Db::Switch which, bool on)
{
    // setSwitch reports the state the switch ended up in, so a setting that silently didn't take
    // is caught here.
    if (db.setSwitch (which, on) != (on ? 1 : 0))
        refuse (RefusalKind::internal, "an internal error", "a connection setting did not take");
}

Db openHardened (const std::filesystem::path& copy, Budget& budget, std::int64_t openMillis, std::uint64_t openTicks)
{
    // Nothing of a store profile runs here: no pragma may read the file before the limits hold.
    auto db = korvell::sql::sqlite::openFile (copy, korvell::sql::sqlite::OpenMode::create);
    // The switches come before the probe below makes SQLite parse the schema. With triggers and
    // views off, later statements on this connection neither fire the copy's triggers nor read
    // through its views.
    requireSwitch (db, Db::Switch::defensive, true);
    requireSwitch (db, Db::Switch::trustedSchema, false);
    requireSwitch (db, Db::Switch::triggers, false);
    requireSwitch (db, Db::Switch::views, false);
    db.exec ("PRAGMA cell_size_check = ON");
    for (const auto& [limit, value] : kOpenLimits)
        db.setLimit (limit, value);

    // One handler call per 4 instructions keeps the open's small allowance exact enough.
    db.setProgressHandler (4, spend, &budget);
    // Milliseconds to nanoseconds, so 250 becomes 250000000. The clock starts here, which leaves
    // the time spent copying out of the allowance. The handler keeps a pointer to the budget, so
    // the budget must outlive the returned connection.
    budget.deadline = steadyNanos() + openMillis * 1000000;
    // Counted in handler calls, not instructions: readSteps divides by the interval of 4, so 10000
    // instructions arrive as 2500.
    budget.ticks = openTicks;

    // Preparing makes SQLite read and parse the copy's schema under the limits and the budget.
    korvell::sql::sqlite::Statement probe (db, kProbe);
    return db;
}
}
