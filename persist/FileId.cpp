/*
 * Takes device and inode numbers from lstat or fstat and decides whether they prove which file it
 * is. The volume's type is asked for empty files alone, through a replaceable probe; an unreadable
 * type or one of the listed ones makes the identity untrusted. The comparisons reject untrusted
 * identities, so a doubtful file matches nothing, not even itself.
 */
#include "persist/FileId.h"

#include <atomic>

#include <sys/stat.h>
#include <sys/vfs.h>

namespace vesk::library::transfer::detail
{
namespace
{
// statfs f_type magic numbers of the volumes whose empty files cannot be told apart.
constexpr std::int64_t kMsdosMagic = 0x4d44;
constexpr std::int64_t kExfatMagic = 0x2011BAB0;
constexpr std::int64_t kFuseMagic = 0x65735546;

std::optional<std::int64_t> typeOfPath (const char* path)
{
    struct statfs info {};
    if (::statfs (path, &info) != 0)
        return std::nullopt;
    // The width of f_type differs between platforms. The magic numbers here all fit a positive
    // 32-bit integer, so widening keeps them comparable.
    return static_cast<std::int64_t> (info.f_type);
}

std::optional<std::int64_t> typeOfDescriptor (int descriptor)
{
    struct statfs info {};
    if (::fstatfs (descriptor, &info) != 0)
        return std::nullopt;
    return static_cast<std::int64_t> (info.f_type);
}

using ByPath = std::optional<std::int64_t> (*) (const char*);
using ByDescriptor = std::optional<std::int64_t> (*) (int);

std::atomic<ByPath> pathProbe { &typeOfPath };
std::atomic<ByDescriptor> descriptorProbe { &typeOfDescriptor };
}

VolumeProbe systemVolumeProbe()
{
    return { &typeOfPath, &typeOfDescriptor };
}

VolumeProbe replaceVolumeProbe (VolumeProbe probe)
{
    // Passing the returned pair back in restores the earlier probes.
    return { pathProbe.exchange (probe.byPath), descriptorProbe.exchange (probe.byDescriptor) };
}

bool emptyFilesTellApart (std::optional<std::int64_t> fileSystemType) noexcept
{
    if (! fileSystemType.has_value())
        return false;
    const auto type = *fileSystemType;
    return type != kMsdosMagic && type != kExfatMagic && type != kFuseMagic;
}
}

namespace vesk::library::transfer
{
namespace
{
FileId fromStat (const struct stat& info, bool trusted)
{
    return { static_cast<std::int64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino), trusted };
}
}

bool sameIdentity (const FileId& a, const FileId& b) noexcept
{
    return a.trusted && b.trusted && a.device == b.device && a.inode == b.inode;
}

bool sameIdentity (const std::optional<FileId>& a, const std::optional<FileId>& b) noexcept
{
    // Two absent identities are not the same file: a failed lookup proves nothing.
    return a.has_value() && b.has_value() && sameIdentity (*a, *b);
}

std::optional<FileId> fileIdentity (const std::string& path)
{
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0)
        return std::nullopt;

    bool trusted = true;
    // A file of 0 bytes on exFAT comes out untrusted; with 1 byte in it, it is trusted without
    // asking the volume. A symbolic link is not a regular file here, so statfs, which would follow
    // it, is not called for one.
    if (S_ISREG (info.st_mode) && info.st_size == 0)
        trusted = detail::emptyFilesTellApart (detail::pathProbe.load() (path.c_str()));
    return fromStat (info, trusted);
}

std::optional<FileId> descriptorIdentity (int descriptor)
{
    struct stat info {};
    if (::fstat (descriptor, &info) != 0)
        return std::nullopt;

    // Descriptors are only ever opened on regular files, so the file type is not asked.
    bool trusted = true;
    if (info.st_size == 0)
        trusted = detail::emptyFilesTellApart (detail::descriptorProbe.load() (descriptor));
    return fromStat (info, trusted);
}
}
