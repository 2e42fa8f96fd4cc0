#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Clears the immutable flag of every folder below and at path: a test that sets it to refuse new
// files even to root and is killed before it clears it again leaves a folder nobody can remove,
// and a later process given the same pid would meet it.
inline void clearImmutableFolders (const std::filesystem::path& path)
{
    const auto clear = [] (const std::filesystem::path& folder)
    {
        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0)
        {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    };
    std::error_code error;
    if (! std::filesystem::is_directory (std::filesystem::symlink_status (path, error)))
        return;
    clear (path);
    for (auto it = std::filesystem::recursive_directory_iterator (path, error); ! error && it != std::filesystem::recursive_directory_iterator();
         it.increment (error))
        if (it->is_directory (error) && ! it->is_symlink (error))
            clear (it->path());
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
