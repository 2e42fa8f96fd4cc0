#pragma once

#include <string>
#include <vector>

namespace vesk::library
{
// The most recently used library files, newest first.
inline constexpr std::size_t kRecentLimit = 5;

// Puts path at the front of the list, removing every entry with the same bytes (paths are texts
// here, never compared as files), and keeps at most five entries.
std::vector<std::string> pushRecent (std::vector<std::string> list, const std::string& path);

// Any thread. The entries that name any kind of file, asked without following a final link (a
// dangling link still stands there); a path whose status cannot be read is not found.
std::vector<std::string> existingRecents (const std::vector<std::string>& list);

// Whether a recent path is offered: while the last check looked at another list than the one read
// now, every entry is; otherwise only those that check found.
bool offerRecent (const std::string& path, const std::vector<std::string>& current,
                  const std::vector<std::string>& checked, const std::vector<std::string>& found);
}
