/*
 * Packs a finished folder into one zip and puts it at the target in a single rename. zipPack lists
 * the entries in a fixed order, checks their worst-case size against the zip limits, and writes to
 * a temporary file beside the target. BesideTarget owns that file: until moveOver succeeds, its
 * destructor deletes it, so an early return needs no clean-up of its own. Cancelling is looked at
 * during the write, after it, and once more before the move.
 */
#include "export/PackZip.h"

#include "model/DataFolder.h"
#include "persist/ExclusiveRename.h"
#include "persist/Leftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::packexport::detail
{
namespace
{
constexpr int kCompressionLevel = 6;
constexpr int kStreamBuffer = 16384;

// zlib's worst case for deflate is a few bytes per 16 KiB block plus a little; this is generous.
std::uint64_t deflatedBound (std::uint64_t bytes)
{
    // For 1,000,000 bytes this gives 1,001,064.
    return bytes + bytes / 1000 + 64;
}

// Local header 30 bytes, central directory entry 46, each with the name; the end record 22.
constexpr std::uint64_t kLocalHeader = 30;
constexpr std::uint64_t kCentralEntry = 46;
constexpr std::uint64_t kEndRecord = 22;

bool cancelled (const Progress& progress)
{
    // Without a cancel flag the build cannot be cancelled.
    return progress.cancel != nullptr && progress.cancel->load();
}

void fail (Built& built, Built::Kind kind, std::string message)
{
    built.kind = kind;
    built.message = std::move (message);
}

// A new file beside the target under a name no file had, removed again unless it was moved.
class BesideTarget
{
public:
    explicit BesideTarget (const juce::File& target)
    {
        // Held open and locked for the build's length: a sweep leaves a zip being written alone.
        int error = 0;
        // When no file could be made, path stays empty, which made() reports; the error number is
        // not passed on.
        if (auto made = library::transfer::makeWork (library::transfer::WorkKind::zipPart, appdata::pathString (target), error))
        {
            held = std::move (made->handle);
            path = juce::String::fromUTF8 (made->path.c_str());
        }
    }

    ~BesideTarget()
    {
        if (path.isNotEmpty())
            (void) ::unlink (path.toRawUTF8());
    }

    // A copy would delete the same file a second time.
    BesideTarget (const BesideTarget&) = delete;
    BesideTarget& operator= (const BesideTarget&) = delete;

    bool made() const { return path.isNotEmpty(); }
    juce::File file() const { return juce::File (path); }

    // Pushes the data to the drive and renames the file over the target in one step.
    bool moveOver (const juce::File& target)
    {
        const std::string from = path.toStdString();
        const int fd = ::open (from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        const int synced = library::transfer::syncToDrive (fd);
        ::close (fd);
        // The data must reach the drive before the rename, or a power cut could leave the target's
        // name on an incomplete file. On failure path is kept, so the destructor still removes the
        // temporary file.
        if (synced != 0 || std::rename (from.c_str(), appdata::pathString (target).c_str()) != 0)
            return false;
        // The temporary name is gone now; clearing it keeps the destructor from deleting anything
        // that takes that name later.
        path.clear();
        // Marked until it stands at the target's name, which no sweep looks at.
        library::transfer::endWork (library::transfer::WorkKind::zipPart, held, appdata::pathString (target));
        (void) library::transfer::syncFolder (appdata::pathString (target.getParentDirectory()));
        // A failed folder sync does not count as failure, because the zip already stands at the
        // target.
        return true;
    }

private:
    juce::String path;
    library::transfer::FileHandle held;
};
}

bool zipOrderBefore (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();
    for (;;)
    {
        // Upper-casing decides where the characters between Z and a fall: "aBc" sorts before
        // "a_b", since B is 0x42 and the underscore 0x5F.
        const auto x = juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        const auto y = juce::CharacterFunctions::toUpperCase (q.getAndAdvance());
        if (x != y)
            return x < y; // the end of a path is 0, so a head sorts first
        // Both paths ended together, so they differ at most in case. The exact comparison keeps
        // the order fixed where they would otherwise count as equal.
        if (x == 0)
            return a.compare (b) < 0;
    }
}

std::vector<ZipEntry> zipEntries (const juce::File& packFolder, const juce::File& packFile, const juce::String& title)
{
    // Only files are listed, so an empty folder leaves no trace in the zip.
    auto files = packFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return zipOrderBefore (a.getFullPathName(), b.getFullPathName()); });

    std::vector<ZipEntry> entries;
    entries.reserve (static_cast<std::size_t> (files.size()));
    for (const auto& file : files)
    {
        const auto inside = file == packFile ? title + ".cabpack"
                                             : file.getRelativePathFrom (packFolder).replaceCharacter ('\\', '/');
        // The size read here feeds the size bound, so the folder must not change until the zip is
        // written.
        entries.push_back ({ file, title + "/" + inside, file.getSize() });
    }
    return entries;
}

std::uint64_t zipSizeBound (const std::vector<ZipEntry>& entries)
{
    std::uint64_t bound = kEndRecord;
    for (const auto& entry : entries)
    {
        const auto nameBytes = static_cast<std::uint64_t> (entry.name.getNumBytesAsUTF8());
        // The name is counted twice because both headers carry it. A 1000-byte file with a 10-byte
        // name adds 30 + 46 + 20 + 1065 = 1161.
        bound += kLocalHeader + kCentralEntry + 2 * nameBytes + deflatedBound (static_cast<std::uint64_t> (entry.bytes));
    }
    return bound;
}

void zipPack (const juce::File& packFolder, const juce::File& packFile, const juce::String& title,
              const juce::File& target, const Progress& progress, Built& built)
{
    const auto entries = zipEntries (packFolder, packFile, title);
    built.fileCount = static_cast<std::int32_t> (entries.size());

    // Checked before anything is created, so a pack that is too large costs no writing.
    if (auto problem = zipLimitProblem (entries.size(), zipSizeBound (entries)); ! problem.empty())
        return fail (built, Built::Kind::ioFailed, std::move (problem));

    // What a killed build left beside the target goes first.
    library::transfer::sweepLeftovers (library::transfer::WorkKind::zipPart, appdata::pathString (target.getParentDirectory()), {});
    // Declared before the stream so that on an early return the stream closes first and the file
    // is deleted after it.
    BesideTarget temporary (target);
    std::unique_ptr<juce::FileOutputStream> stream;
    if (temporary.made())
        stream = std::make_unique<juce::FileOutputStream> (temporary.file(), kStreamBuffer);
    if (stream == nullptr || ! stream->openedOk())
        return fail (built, Built::Kind::ioFailed, "the zip could not be created beside its target");

    ZipRun run;
    run.compressionLevel = kCompressionLevel;
    run.mostThreads = progress.mostThreads;
    run.progress = [&progress] (double fraction)
    {
        // The writer's fraction covers the build's last fifth: 0.5 is reported as 0.895.
        if (progress.report)
            progress.report (0.8 + 0.19 * fraction);
        return ! cancelled (progress);
    };
    const bool written = writeZip (entries, *stream, run);

    // Asked before the write's result, so a write that stopped on a cancel is not reported as a
    // drive failure.
    if (cancelled (progress))
        return fail (built, Built::Kind::cancelled, {});
    if (! written)
        return fail (built, Built::Kind::ioFailed, "the zip was not written");
    // The last buffered bytes may reach the file only now, so the status is read after the flush.
    stream->flush();
    if (stream->getStatus().failed())
        return fail (built, Built::Kind::ioFailed, "the zip was not written");
    // Closes the file before moveOver opens it again by name.
    stream.reset();

    if (cancelled (progress))
        return fail (built, Built::Kind::cancelled, {});
    if (! temporary.moveOver (target))
        return fail (built, Built::Kind::ioFailed, "the zip could not be put in its place");

    built.bytes = target.getSize();
    if (progress.report)
        progress.report (1.0);
    built.kind = Built::Kind::saved;
    built.message.clear();
}
}
