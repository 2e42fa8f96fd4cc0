#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::library::transfer
{
// The identity of one file. Two identities name the same file only when both are trusted and
// their device and inode agree; an untrusted identity equals nothing.
struct FileId
{
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    bool trusted = false;
};

bool sameIdentity (const FileId& a, const FileId& b) noexcept;
bool sameIdentity (const std::optional<FileId>& a, const std::optional<FileId>& b) noexcept;

// lstat of the path (links are not followed); none when it fails.
std::optional<FileId> fileIdentity (const std::string& path);

// fstat of an open descriptor; none when it fails.
std::optional<FileId> descriptorIdentity (int descriptor);
}

namespace vesk::library::transfer::detail
{
// The file-system type (statfs f_type) of the volume holding a path or a descriptor, or none when
// it cannot be read. Behind a replaceable function so tests can pretend to be on a FAT volume.
struct VolumeProbe
{
    std::optional<std::int64_t> (*byPath) (const char* path);
    std::optional<std::int64_t> (*byDescriptor) (int descriptor);
};

// Any thread. Installs a probe and returns the one it replaces.
VolumeProbe replaceVolumeProbe (VolumeProbe probe);
VolumeProbe systemVolumeProbe();

// FAT and exFAT hand out device and inode numbers for empty files that another empty file may
// share; FUSE passes whatever its server invents. An unreadable type counts the same.
bool emptyFilesTellApart (std::optional<std::int64_t> fileSystemType) noexcept;
}
