/*
 * Builds a stamp from what lstat says about a path and, given a descriptor, adds the change
 * counter read from the file's header. The descriptor must be proven to be the path's file first,
 * or the counter of one file would be joined to the size and times of another.
 */
#include "persist/FileStamp.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::library::transfer
{
namespace
{
constexpr off_t kChangeCounterOffset = 24;

std::int64_t nanoseconds (const timespec& t)
{
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t> (t.tv_sec) * 1000000000 + t.tv_nsec;
}
}

std::optional<FileStamp> stampOf (const std::string& path)
{
    struct stat named {};
    const auto id = fileIdentity (path);
    if (! id || ::lstat (path.c_str(), &named) != 0 || ! S_ISREG (named.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.id = *id;
    stamp.size = static_cast<std::int64_t> (named.st_size);
    stamp.modifiedNs = nanoseconds (named.st_mtim);
    stamp.changedNs = nanoseconds (named.st_ctim);
    return stamp;
}

std::optional<FileStamp> stampOf (const std::string& path, int descriptor)
{
    auto stamp = stampOf (path);
    const auto held = descriptorIdentity (descriptor);
    if (! stamp || ! held || ! sameIdentity (*held, stamp->id))
        return std::nullopt;
    unsigned char counter[4] {};
    ssize_t n = 0;
    // pread takes its own offset and leaves the descriptor's file position alone.
    do
        n = ::pread (descriptor, counter, sizeof (counter), kChangeCounterOffset);
    while (n < 0 && errno == EINTR);
    // The counter is stored big-endian: bytes 0, 0, 1, 2 give 258. A file shorter than 28 bytes
    // gives a short read, and the counter stays 0.
    if (n == static_cast<ssize_t> (sizeof (counter)))
        stamp->changeCounter = (std::uint32_t { counter[0] } << 24) | (std::uint32_t { counter[1] } << 16)
                              | (std::uint32_t { counter[2] } << 8) | counter[3];
    return stamp;
}

bool sameOutside (const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) noexcept
{
    return a && b && sameIdentity (a->id, b->id) && a->size == b->size && a->modifiedNs == b->modifiedNs
           && a->changedNs == b->changedNs;
}

bool sameStamp (const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) noexcept
{
    // sameOutside comes first because it also establishes that both stamps are present before they
    // are dereferenced.
    return sameOutside (a, b) && a->changeCounter == b->changeCounter;
}
}
