#include "tests/app/shell/DataFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
namespace fs = std::filesystem;

// The folder's immutable flag through a descriptor of its own; -1 when it cannot be read.
int immutableFlag (const fs::path& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int flags = 0;
    const bool read = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close (fd);
    return read ? ((flags & FS_IMMUTABLE_FL) != 0 ? 1 : 0) : -1;
}

// Sets or clears the flag; the errno text when it cannot be (no root, or a file system without it).
std::string setImmutable (const fs::path& folder, bool on)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::strerror (errno);
    int flags = 0;
    std::string why;
    if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) != 0)
        why = std::strerror (errno);
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    if (why.empty() && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) != 0)
        why = std::strerror (errno);
    ::close (fd);
    return why;
}
}

// Folders left immutable at every depth are cleared; one swapped for a symbolic link to a folder
// outside while the walk is under way leads the walk nowhere outside: the outside folder keeps
// its flag, and the folder that was swapped away is still walked and cleared.
TEST (ImmutableFolders, AreClearedBelowThePathAndNeverThroughALinkSwappedIn)
{
    const auto root = fs::temp_directory_path() / ("halcyra-immutable-" + std::to_string (::getpid()));
    const auto own = root / "own", outside = root / "outside";
    clearImmutableFolders (root);
    fs::remove_all (root);
    fs::create_directories (own / "a" / "b");
    fs::create_directories (outside / "b");
    if (const auto why = setImmutable (outside / "b", true); ! why.empty())
    {
        fs::remove_all (root);
        GTEST_SKIP() << "the immutable flag cannot be set here: " << why;
    }
    for (const auto& folder : { own / "a" / "b", own / "a", own })
        ASSERT_EQ (setImmutable (folder, true), "") << folder;

    std::vector<fs::path> reached;
    clearImmutableFolders (own, [&] (const fs::path& folder)
    {
        reached.push_back (folder);
        if (folder != own / "a" / "b")
            return;
        // The walk has listed a and is about to open b: a is moved away and a link to the
        // outside takes its name.
        fs::rename (own / "a", own / "moved");
        fs::create_directory_symlink (outside, own / "a");
    });

    EXPECT_EQ (reached, (std::vector<fs::path> { own / "a", own / "a" / "b" })) << "the walk went on in the folder it had entered";
    EXPECT_EQ (immutableFlag (outside / "b"), 1) << "the flag outside the path was cleared through the link";
    for (const auto& folder : { own, own / "moved", own / "moved" / "b" })
        EXPECT_EQ (immutableFlag (folder), 0) << folder;

    // A path that is itself a link is not followed either.
    clearImmutableFolders (own / "a");
    EXPECT_EQ (immutableFlag (outside / "b"), 1) << "the flag was cleared through a link given as the path";

    EXPECT_EQ (setImmutable (outside / "b", false), "");
    fs::remove_all (root);
}
