/*
 * Keeps recent paths as plain texts and separates the disk check from the choice to offer an
 * entry, which only compares lists.
 */
#include "persist/RecentLibraries.h"

#include <algorithm>
#include <filesystem>

namespace vesk::library
{
std::vector<std::string> pushRecent (std::vector<std::string> list, const std::string& path)
{
    // Erasing first moves a known path instead of doubling it: pushing c onto a, b, c gives c, a,
    // b.
    std::erase (list, path);
    list.insert (list.begin(), path);
    if (list.size() > kRecentLimit)
        list.resize (kRecentLimit);
    return list;
}

std::vector<std::string> existingRecents (const std::vector<std::string>& list)
{
    std::vector<std::string> found;
    for (const auto& path : list)
    {
        // With an error_code a failed status drops one path instead of throwing.
        std::error_code error;
        const auto status = std::filesystem::symlink_status (path, error);
        if (! error && std::filesystem::exists (status))
            found.push_back (path);
    }
    return found;
}

bool offerRecent (const std::string& path, const std::vector<std::string>& current,
                  const std::vector<std::string>& checked, const std::vector<std::string>& found)
{
    if (checked != current)
        return true;
    return std::find (found.begin(), found.end(), path) != found.end();
}
}
