#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace datafolder::detail
{
// Clears the flag of the folder open at fd, then walks its folders through descriptors: each is
// opened relative to the one that holds it and never through a symbolic link, so a folder swapped
// for a link while the walk goes on leads nowhere outside. Closes fd.
inline void clearImmutableBelow (int fd, const std::filesystem::path& reached,
                                 const std::function<void (const std::filesystem::path&)>& opening)
{
    int flags = 0;
    if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0)
    {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
    }

    // The listing reads through a descriptor of its own: closedir closes it, fd stays for openat.
    const int listed = ::dup (fd);
    DIR* folder = listed >= 0 ? ::fdopendir (listed) : nullptr;
    if (folder == nullptr)
    {
        if (listed >= 0)
            ::close (listed);
        ::close (fd);
        return;
    }
    std::vector<std::string> names;
    while (const auto* entry = ::readdir (folder))
    {
        const std::string_view name (entry->d_name);
        if (name != "." && name != ".." && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            names.emplace_back (name);
    }
    ::closedir (folder);
    for (const auto& name : names)
    {
        if (opening)
            opening (reached / name);
        const int child = ::openat (fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            clearImmutableBelow (child, reached / name, opening);
    }
    ::close (fd);
}
}

// Clears the immutable flag of every folder below and at path: a test that sets it to refuse new
// files even to root and is killed before it clears it again leaves a folder nobody can remove,
// and a later process given the same pid would meet it. Run as root, it clears no flag outside
// path, whatever is swapped for a symbolic link meanwhile. `opening` is told of each folder below
// path just before it is opened.
inline void clearImmutableFolders (const std::filesystem::path& path,
                                   const std::function<void (const std::filesystem::path&)>& opening = {})
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        datafolder::detail::clearImmutableBelow (fd, path, opening);
}

// A data folder of the test's own, with a home folder inside: HALCYRA_DATA_DIR and HOME point
// into it, so no test touches the real ~/.config. The caller removes it.
inline std::filesystem::path makeDataFolder (const std::string& name)
{
    const auto data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string (::getpid()));
    clearImmutableFolders (data);
    std::filesystem::remove_all (data);
    std::filesystem::create_directories (data / "home");
    ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
    ::setenv ("HOME", (data / "home").c_str(), 1);
    return data;
}
