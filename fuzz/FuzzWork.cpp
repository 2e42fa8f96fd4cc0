#include "fuzz/FuzzWork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vesk::fuzzing
{
namespace
{
namespace fs = std::filesystem;

fs::path& madeFolder()
{
    static fs::path folder;
    return folder;
}

void removeWorkFolder()
{
    std::error_code ignored;
    fs::remove_all (madeFolder(), ignored);
}
}

const fs::path& workFolder()
{
    auto& folder = madeFolder();
    if (folder.empty())
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-fuzz-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit (removeWorkFolder);
    }
    return folder;
}

fs::path writeInput (const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const auto file = workFolder() / name;
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    out.close();
    if (! out)
        fail ("fuzz", "the input could not be written");
    return file;
}

bool emptyOrMissing (const fs::path& folder)
{
    std::error_code error;
    return ! fs::exists (folder, error) || fs::is_empty (folder, error);
}

void fail (const char* target, const std::string& why)
{
    std::fprintf (stderr, "%s: %s\n", target, why.c_str());
    std::abort();
}
}

// Takes the place of the C library's mkdtemp for the whole target, the code under test included:
// the six X become the lowest number (000000, 000001, ...) whose folder is not there yet. A random
// name's bytes reach the paths the code compares, and libFuzzer's comparison traces feed them to
// its mutations, so that two runs of one commit would fuzz different inputs. Within the temporary
// folder of its own that the doors give each process, a name taken is a folder still there, and
// the folder is as private (0700) as mkdtemp's.
extern "C" __attribute__ ((no_sanitize ("coverage"))) char* mkdtemp (char* pattern)
{
    constexpr std::size_t digits = 6;
    const auto length = std::strlen (pattern);
    if (length < digits || std::strcmp (pattern + length - digits, "XXXXXX") != 0)
    {
        errno = EINVAL;
        return nullptr;
    }
    for (unsigned number = 0; number < 1000000; ++number)
    {
        std::snprintf (pattern + length - digits, digits + 1, "%06u", number);
        if (::mkdir (pattern, 0700) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// Take the place of the C library's stat calls for the whole target: the temporary folder's
// volume shows one device number on every run. The doors give each process a fresh memory-backed
// volume there, whose files are numbered the same way on every run, but whose device number is
// whichever the kernel had free at the mount, so it changes with the other mounts of the moment.
// Device numbers reach compared values (a file's identity, the name of a library's lock file), and
// libFuzzer's comparison traces feed those to its mutations. Every other volume keeps its number;
// no real volume has the one shown.
namespace
{
const dev_t kShownDevice = makedev (0xfff, 0xfffff);

__attribute__ ((no_sanitize ("coverage"))) dev_t tempDevice()
{
    static const dev_t device = [] {
        const char* folder = std::getenv ("TMPDIR");
        struct stat info {};
        if (folder == nullptr || folder[0] == '\0')
            folder = "/tmp";
        return ::syscall (SYS_newfstatat, AT_FDCWD, folder, &info, 0) == 0 ? info.st_dev : kShownDevice;
    }();
    return device;
}

__attribute__ ((no_sanitize ("coverage"))) int shown (long rc, struct stat* info)
{
    if (rc == 0 && info->st_dev == tempDevice())
        info->st_dev = kShownDevice;
    return static_cast<int> (rc);
}
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int fstatat (int folder, const char* path, struct stat* info, int flags)
{
    return shown (::syscall (SYS_newfstatat, folder, path, info, flags), info);
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int stat (const char* path, struct stat* info)
{
    return shown (::syscall (SYS_newfstatat, AT_FDCWD, path, info, 0), info);
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int lstat (const char* path, struct stat* info)
{
    return shown (::syscall (SYS_newfstatat, AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW), info);
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int fstat (int descriptor, struct stat* info)
{
    return shown (::syscall (SYS_fstat, descriptor, info), info);
}

// The same calls under their large-file names, which code built with 64-bit file offsets (SQLite)
// calls; on this platform the two structures are one.
static_assert (sizeof (struct stat) == sizeof (struct stat64));

extern "C" __attribute__ ((no_sanitize ("coverage"))) int fstatat64 (int folder, const char* path, struct stat64* info, int flags)
{
    return fstatat (folder, path, reinterpret_cast<struct stat*> (info), flags);
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int stat64 (const char* path, struct stat64* info)
{
    return stat (path, reinterpret_cast<struct stat*> (info));
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int lstat64 (const char* path, struct stat64* info)
{
    return lstat (path, reinterpret_cast<struct stat*> (info));
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int fstat64 (int descriptor, struct stat64* info)
{
    return fstat (descriptor, reinterpret_cast<struct stat*> (info));
}

extern "C" __attribute__ ((no_sanitize ("coverage"))) int statx (int folder, const char* path, int flags, unsigned int mask, struct statx* info)
{
    const auto rc = ::syscall (SYS_statx, folder, path, flags, mask, info);
    if (rc == 0 && makedev (info->stx_dev_major, info->stx_dev_minor) == tempDevice())
    {
        info->stx_dev_major = major (kShownDevice);
        info->stx_dev_minor = minor (kShownDevice);
    }
    return static_cast<int> (rc);
}
