#pragma once

#include <filesystem>
#include <optional>

namespace vesk::tmp
{
// The per-user root for private temporary folders: "tmp" in the given data folder, made with
// mode 0700. The system's temporary folder is shared between users on Linux, so nothing private
// goes there. Empty when the folder cannot be made, is a link, is not this user's own or is
// open to others. Any thread.
std::optional<std::filesystem::path> userRoot (const std::filesystem::path& dataFolder);

// userRoot of the data folder start-up settled.
std::optional<std::filesystem::path> userRoot();
}
