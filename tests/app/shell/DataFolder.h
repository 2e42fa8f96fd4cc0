#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A data folder of the test's own, with a home folder inside: HALCYRA_DATA_DIR and HOME point
// into it, so no test touches the real ~/.config. The caller removes it.
inline std::filesystem::path makeDataFolder (const std::string& name)
{
    const auto data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string (::getpid()));
    std::filesystem::remove_all (data);
    std::filesystem::create_directories (data / "home");
    ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
    ::setenv ("HOME", (data / "home").c_str(), 1);
    return data;
}
