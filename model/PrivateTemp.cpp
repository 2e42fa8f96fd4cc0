/*
 * Creates the folder first and inspects it afterwards, so one that already existed passes the same
 * tests as a new one.
 */
#include "model/PrivateTemp.h"

#include "model/DataFolder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::tmp
{
std::optional<std::filesystem::path> userRoot (const std::filesystem::path& dataFolder)
{
    if (dataFolder.empty())
        return std::nullopt;

    auto root = dataFolder / "tmp";
    if (::mkdir (root.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return std::nullopt;

    struct stat st {};
    // lstat looks at a link itself rather than its target, so a link fails the directory test.
    if (::lstat (root.c_str(), &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    // An existing folder with mode 0755 is narrowed to 0700 and kept; only a failed chmod refuses
    // it.
    if ((st.st_mode & 077) != 0 && ::chmod (root.c_str(), S_IRWXU) != 0)
        return std::nullopt;
    return root;
}

std::optional<std::filesystem::path> userRoot()
{
    return userRoot (std::filesystem::path (appdata::pathString (appdata::currentDataFolder())));
}
}
