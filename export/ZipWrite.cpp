#include "export/ZipWrite.h"

#include "export/CountedStream.h"
#include "model/Workers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vesk::packexport::detail
{
namespace
{
constexpr std::int64_t kPiece = 1 << 20;
constexpr std::int64_t kWindow = 32768; // what deflate may look back: the piece before primes the next
constexpr std::uint16_t kMadeOnUnix = (3 << 8) | 30; // host 3, the format's version 3.0
constexpr std::uint16_t kNeedsStored = 10;
constexpr std::uint16_t kNeedsDeflate = 20;
constexpr std::uint16_t kUtf8Name = 1 << 11;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kUnicodePathField = 0x7075;

// One piece of an entry's file, read and deflated on a worker.
struct Piece
{
    std::size_t entry = 0;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool last = false;
    // Filled by its job:
    std::vector<unsigned char> raw;
    std::vector<unsigned char> deflated;
    std::uint32_t crc = 0;
    std::size_t packed = 0; // the deflated bytes' count, kept once they are freed
    mode_t mode = 0;
    std::int64_t modifiedNanos = 0;
    bool ok = false;
    bool done = false; // its job has ended (calling thread's view)
    std::uint32_t firstCrc = 0; // of an entry read again: what its first reading gave
};

struct Bytes
{
    std::vector<unsigned char> data;

    void u16 (std::uint32_t v)
    {
        data.push_back (static_cast<unsigned char> (v & 0xff));
        data.push_back (static_cast<unsigned char> ((v >> 8) & 0xff));
    }
    void u32 (std::uint32_t v)
    {
        u16 (v & 0xffff);
        u16 (v >> 16);
    }
    void add (const void* bytes, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*> (bytes);
        data.insert (data.end(), p, p + n);
    }
};

bool readAt (int fd, unsigned char* into, std::int64_t length, std::int64_t offset)
{
    while (length > 0)
    {
        const auto n = ::pread (fd, into, static_cast<std::size_t> (length), static_cast<off_t> (offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        length -= n;
        offset += n;
    }
    return true;
}

// Raw deflate of the piece, primed with what precedes it; a piece that is not the last ends on a
// byte boundary with an empty stored block, so the pieces join into one stream.
bool deflatePiece (Piece& piece, const unsigned char* primer, std::size_t primerBytes, int level)
{
    z_stream z {};
    if (deflateInit2 (&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = primerBytes == 0 || deflateSetDictionary (&z, primer, static_cast<uInt> (primerBytes)) == Z_OK;
    piece.deflated.resize (deflateBound (&z, static_cast<uLong> (piece.raw.size())) + 16);
    z.next_in = piece.raw.data();
    z.avail_in = static_cast<uInt> (piece.raw.size());
    std::size_t produced = 0;
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    while (ok)
    {
        if (produced == piece.deflated.size())
            piece.deflated.resize (piece.deflated.size() * 2);
        z.next_out = piece.deflated.data() + produced;
        z.avail_out = static_cast<uInt> (piece.deflated.size() - produced);
        const int result = deflate (&z, flush);
        produced = piece.deflated.size() - z.avail_out;
        if (result == Z_STREAM_END || (flush == Z_SYNC_FLUSH && result == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
        ok = result == Z_OK || result == Z_BUF_ERROR;
    }
    deflateEnd (&z);
    piece.deflated.resize (produced);
    return ok;
}

std::int64_t nanosOf (const timespec& t)
{
    return static_cast<std::int64_t> (t.tv_sec) * 1000000000 + t.tv_nsec;
}

void runPiece (Piece& piece, const ZipEntry& entry, int level)
{
    const int fd = ::open (entry.file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file as it was before and after the read: a file written meanwhile is not zipped.
    struct stat info {}, after {};
    const auto primerBytes = std::min (kWindow, piece.offset);
    piece.raw.resize (static_cast<std::size_t> (primerBytes + piece.length));
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size == entry.bytes
              && readAt (fd, piece.raw.data(), primerBytes + piece.length, piece.offset - primerBytes)
              && ::fstat (fd, &after) == 0 && after.st_size == info.st_size && nanosOf (after.st_mtim) == nanosOf (info.st_mtim);
    ::close (fd);
    if (! ok)
        return;
    piece.mode = info.st_mode & 07777;
    piece.modifiedNanos = nanosOf (info.st_mtim);

    // The primer leads the buffer; it is deflate's dictionary, not part of this piece.
    const std::vector<unsigned char> primer (piece.raw.begin(), piece.raw.begin() + primerBytes);
    piece.raw.erase (piece.raw.begin(), piece.raw.begin() + primerBytes);
    piece.crc = static_cast<std::uint32_t> (crc32 (0, piece.raw.data(), static_cast<uInt> (piece.raw.size())));
    piece.ok = level <= 0 || deflatePiece (piece, primer.data(), primer.size(), level);
    piece.packed = piece.deflated.size();
}

void freeBytes (Piece& piece)
{
    std::vector<unsigned char>().swap (piece.raw);
    std::vector<unsigned char>().swap (piece.deflated);
}

// Where an entry's pieces are, and what its records say once they are in.
struct Record
{
    std::size_t firstPiece = 0;
    std::size_t pieces = 0;
    std::size_t done = 0;
    std::uint16_t method = kStored;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedBytes = 0;
    std::uint32_t mode = 0;
    std::uint32_t offset = 0;
    std::int64_t modifiedNanos = 0;
    std::string name;
    Bytes extra;
    bool headerWritten = false;
    // An entry larger than a batch is written as it is read, under a header whose fields are put
    // in after it, so that no more than a batch of it is ever held. Where deflate did not make it
    // smaller it is read again (`again`) and written stored over its deflated bytes: those stop
    // before they come to its size (`packedSoFar`), so the stored bytes cover them all.
    std::uint64_t packedSoFar = 0;
    bool again = false;
};

// The fields both headers share, from the version needed on.
void sharedFields (Bytes& b, const Record& r, std::int64_t bytes)
{
    b.u16 (r.method == kDeflated ? kNeedsDeflate : kNeedsStored);
    b.u16 (kUtf8Name);
    b.u16 (r.method);
    b.u16 (r.time);
    b.u16 (r.date);
    b.u32 (r.crc);
    b.u32 (r.packedBytes);
    b.u32 (static_cast<std::uint32_t> (bytes));
    b.u16 (static_cast<std::uint32_t> (r.name.size()));
    b.u16 (static_cast<std::uint32_t> (r.extra.data.size()));
}

// Info-ZIP's Unicode path field: version 1, the CRC of the header's name, the name in UTF-8.
Bytes unicodePathField (const std::string& name)
{
    Bytes field;
    if (std::all_of (name.begin(), name.end(), [] (char c) { return static_cast<unsigned char> (c) < 0x80; }))
        return field;
    field.u16 (kUnicodePathField);
    field.u16 (static_cast<std::uint32_t> (5 + name.size()));
    field.data.push_back (1);
    field.u32 (static_cast<std::uint32_t> (crc32 (0, reinterpret_cast<const Bytef*> (name.data()), static_cast<uInt> (name.size()))));
    field.add (name.data(), name.size());
    return field;
}

// Writes what the zip holds in memory to out, keeping count of the offset; goes back over what it
// wrote to fill in a header or write an entry again.
class Sink
{
public:
    Sink (juce::OutputStream& out, std::int64_t total, CountedStream::ProgressFn progress)
        : target (out), origin (out.getPosition()), counted (out, total, std::move (progress))
    {
    }

    // Bytes written over earlier ones (a header filled in, an entry written again stored) were
    // counted then: for those the progress is only asked.
    bool put (const void* data, std::size_t bytes)
    {
        if (bytes == 0)
            return true;
        const auto* from = static_cast<const unsigned char*> (data);
        const auto over = static_cast<std::size_t> (std::min<std::uint64_t> (bytes, extent - position));
        if (over > 0 && ! (goOn() && target.write (from, over)))
            return false;
        if (bytes > over && ! counted.write (from + over, bytes - over))
            return false;
        position += bytes;
        extent = std::max (extent, position);
        return position <= kMaxZipBytes;
    }
    bool put (const Bytes& b) { return put (b.data.data(), b.data.size()); }
    bool moveTo (std::uint64_t offset)
    {
        if (! target.setPosition (origin + static_cast<juce::int64> (offset)))
            return false;
        position = offset;
        return true;
    }
    // Writes b over the bytes at offset and goes back to where the zip had come.
    bool putAt (std::uint64_t offset, const Bytes& b)
    {
        const auto end = position;
        return moveTo (offset) && put (b) && moveTo (end);
    }
    // Asks the progress whether to go on while nothing is written (an empty write).
    bool goOn()
    {
        static const unsigned char none = 0;
        return counted.write (&none, 0);
    }
    bool failed() const { return counted.anyWriteFailed(); }
    std::uint64_t at() const { return position; }

private:
    juce::OutputStream& target;
    juce::int64 origin;
    CountedStream counted;
    std::uint64_t position = 0;
    std::uint64_t extent = 0; // the end of what has been written
};
}

std::pair<std::uint16_t, std::uint16_t> zipTimeAndDate (juce::Time t)
{
    if (t.getYear() < 1980)
        return { 0, static_cast<std::uint16_t> (1 | (1 << 5)) };
    const auto time = t.getSeconds() / 2 | (t.getMinutes() << 5) | (t.getHours() << 11);
    const auto date = t.getDayOfMonth() | ((t.getMonth() + 1) << 5) | (std::min (t.getYear() - 1980, 127) << 9);
    return { static_cast<std::uint16_t> (time), static_cast<std::uint16_t> (date) };
}

std::string zipLimitProblem (std::size_t entryCount, std::uint64_t sizeBound)
{
    if (entryCount > kMaxZipEntries)
        return "the zip would hold " + std::to_string (entryCount) + " files, more than 65535";
    if (sizeBound > kMaxZipBytes)
        return "the zip could grow to " + std::to_string (sizeBound) + " bytes, more than 4 GiB";
    return {};
}

bool writeZip (const std::vector<ZipEntry>& entries, juce::OutputStream& out, const ZipRun& run)
{
    if (! zipLimitProblem (entries.size(), 0).empty())
        return false;

    std::vector<Record> records (entries.size());
    std::vector<Piece> pieces;
    std::int64_t total = 0;
    for (std::size_t e = 0; e < entries.size(); ++e)
    {
        if (entries[e].bytes < 0 || static_cast<std::uint64_t> (entries[e].bytes) > kMaxZipBytes)
            return false;
        records[e].firstPiece = pieces.size();
        std::int64_t offset = 0;
        do
        {
            Piece piece;
            piece.entry = e;
            piece.offset = offset;
            piece.length = std::min (kPiece, entries[e].bytes - offset);
            offset += piece.length;
            piece.last = offset == entries[e].bytes;
            pieces.push_back (std::move (piece));
        } while (offset < entries[e].bytes);
        records[e].pieces = pieces.size() - records[e].firstPiece;
        records[e].name = entries[e].name.toStdString();
        records[e].extra = unicodePathField (records[e].name);
        total += entries[e].bytes;
    }

    Sink sink (out, total, run.progress);
    std::atomic<bool> stop { false };
    const auto batchBytes = std::max<std::int64_t> (run.batchBytes, 1);

    // The header's fields, once every piece of the entry has been read; false when the file's
    // time was not the same all through.
    const auto settle = [&] (std::size_t e)
    {
        auto& r = records[e];
        const auto begin = pieces.begin() + static_cast<std::ptrdiff_t> (r.firstPiece);
        const auto end = begin + static_cast<std::ptrdiff_t> (r.pieces);
        std::uint64_t packed = 0;
        r.crc = begin->crc;
        for (auto p = begin; p != end; ++p)
        {
            if (p->modifiedNanos != begin->modifiedNanos)
                return false;
            packed += p->packed;
            if (p != begin)
                r.crc = static_cast<std::uint32_t> (crc32_combine (r.crc, p->crc, static_cast<z_off_t> (p->length)));
        }
        const auto bytes = entries[e].bytes;
        r.method = run.compressionLevel > 0 && packed < static_cast<std::uint64_t> (bytes) ? kDeflated : kStored;
        r.packedBytes = static_cast<std::uint32_t> (r.method == kDeflated ? packed : static_cast<std::uint64_t> (bytes));
        r.modifiedNanos = begin->modifiedNanos;
        std::tie (r.time, r.date) = zipTimeAndDate (juce::Time (begin->modifiedNanos / 1000000));
        r.mode = static_cast<std::uint32_t> (S_IFREG | begin->mode);
        return true;
    };

    const auto localHeader = [&] (std::size_t e)
    {
        const auto& r = records[e];
        Bytes header;
        header.u32 (0x04034b50);
        sharedFields (header, r, entries[e].bytes);
        header.add (r.name.data(), r.name.size());
        header.add (r.extra.data.data(), r.extra.data.size());
        return header;
    };
    const auto putHeader = [&] (std::size_t e)
    {
        auto& r = records[e];
        r.offset = static_cast<std::uint32_t> (sink.at());
        r.headerWritten = true;
        return sink.put (localHeader (e));
    };

    // Writes every piece that is in, in order, and frees them. An entry read in one batch waits
    // for all its pieces and goes under its header; a larger one goes piece by piece.
    std::size_t nextPiece = 0;
    const auto writeReady = [&]
    {
        while (! stop && nextPiece < pieces.size())
        {
            auto& piece = pieces[nextPiece];
            auto& r = records[piece.entry];
            if (! r.headerWritten)
            {
                if (r.done != r.pieces)
                    return;
                if (! settle (piece.entry) || ! putHeader (piece.entry))
                {
                    stop = true;
                    return;
                }
            }
            if (! piece.done)
                return;
            const bool same = ! r.again || (piece.crc == piece.firstCrc && piece.modifiedNanos == r.modifiedNanos);
            const bool cameToSize = r.method == kDeflated
                                    && (r.packedSoFar += piece.packed) >= static_cast<std::uint64_t> (entries[piece.entry].bytes);
            const auto& data = r.method == kDeflated ? piece.deflated : piece.raw;
            if (! same || (! cameToSize && ! sink.put (data.data(), data.size())))
                stop = true;
            freeBytes (piece);
            ++nextPiece;
        }
    };

    // Runs pieces [first, last) on the workers at the level given, writing those ready as each ends.
    const auto runPieces = [&] (std::size_t first, std::size_t last, int level)
    {
        workers::runEach (last - first, [&] (std::size_t i)
        {
            auto& piece = pieces[first + i];
            if (! stop)
                runPiece (piece, entries[piece.entry], level);
        }, [&] (std::size_t i)
        {
            auto& piece = pieces[first + i];
            if (! piece.ok)
                stop = true;
            piece.done = true;
            ++records[piece.entry].done;
            writeReady();
        }, run.mostThreads);
    };
    // A large entry's batches of pieces: each holds whole rounds of the workers' pieces (all but
    // its last are of one size), so that none waits idle at its end.
    const auto threads = static_cast<std::int64_t> (
        std::max<std::size_t> (1, run.mostThreads != 0 ? std::min<std::size_t> (run.mostThreads, std::thread::hardware_concurrency())
                                                        : std::thread::hardware_concurrency()));
    auto piecesPerBatch = std::max<std::int64_t> (1, batchBytes / kPiece);
    if (piecesPerBatch >= threads)
        piecesPerBatch -= piecesPerBatch % threads;
    // Reads and writes all of a large entry's pieces, a batch at a time; false when it stopped.
    const auto stream = [&] (const Record& r, int level)
    {
        const auto last = r.firstPiece + r.pieces;
        for (auto from = r.firstPiece; from < last && ! stop && sink.goOn();)
        {
            const auto to = std::min (last, from + static_cast<std::size_t> (piecesPerBatch));
            runPieces (from, to, level);
            from = to;
        }
        return ! stop && nextPiece == last;
    };

    // Entries that fit a batch go in batches of whole entries; a larger one is written as it is
    // read, its header's fields put in after it, or, where deflate did not make it smaller, read
    // again and written stored in the place of its deflated bytes.
    for (std::size_t e = 0; e < entries.size() && ! stop; ++e)
    {
        auto& r = records[e];
        if (entries[e].bytes <= batchBytes)
        {
            std::size_t next = e + 1;
            for (std::int64_t held = entries[e].bytes; next < entries.size() && held + entries[next].bytes <= batchBytes; ++next)
                held += entries[next].bytes;
            runPieces (r.firstPiece, records[next - 1].firstPiece + records[next - 1].pieces, run.compressionLevel);
            e = next - 1;
            continue;
        }
        r.method = run.compressionLevel > 0 ? kDeflated : kStored;
        const auto writtenAs = r.method;
        bool ok = putHeader (e) && stream (r, run.compressionLevel) && settle (e);
        if (ok && r.method == writtenAs)
            ok = sink.putAt (r.offset, localHeader (e));
        else if (ok)
        {
            for (auto p = r.firstPiece; p < r.firstPiece + r.pieces; ++p)
            {
                pieces[p].firstCrc = pieces[p].crc;
                pieces[p].done = false;
            }
            r.again = true;
            nextPiece = r.firstPiece;
            ok = sink.moveTo (r.offset) && putHeader (e) && stream (r, 0);
        }
        stop = stop || ! ok;
    }
    if (stop || nextPiece != pieces.size())
        return false;

    const auto directoryStart = sink.at();
    for (std::size_t e = 0; e < records.size(); ++e)
    {
        const auto& r = records[e];
        Bytes central;
        central.u32 (0x02014b50);
        central.u16 (kMadeOnUnix);
        sharedFields (central, r, entries[e].bytes);
        central.u16 (0); // comment
        central.u16 (0); // disk
        central.u16 (0); // internal attributes
        central.u32 (r.mode << 16);
        central.u32 (r.offset);
        central.add (r.name.data(), r.name.size());
        central.add (r.extra.data.data(), r.extra.data.size());
        if (! sink.put (central))
            return false;
    }
    const auto directoryBytes = sink.at() - directoryStart;
    Bytes end;
    end.u32 (0x06054b50);
    end.u16 (0);
    end.u16 (0);
    end.u16 (static_cast<std::uint32_t> (records.size()));
    end.u16 (static_cast<std::uint32_t> (records.size()));
    end.u32 (static_cast<std::uint32_t> (directoryBytes));
    end.u32 (static_cast<std::uint32_t> (directoryStart));
    end.u16 (0);
    return sink.put (end) && ! sink.failed();
}
}
