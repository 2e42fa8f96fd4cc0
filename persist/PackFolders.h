#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vesk::pack::detail
{
using FolderLog = std::function<void (const std::string& line)>;

// A private temporary folder of the pack layer (mode 0700), removed with everything in it when
// this goes out of scope. Moved, never copied.
struct PrivateFolder
{
    PrivateFolder() = default;
    PrivateFolder (std::filesystem::path made, FolderLog logLine) : path (std::move (made)), log (std::move (logLine)) {}
    PrivateFolder (PrivateFolder&& other) noexcept;
    PrivateFolder& operator= (PrivateFolder&& other) noexcept;
    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;
    ~PrivateFolder();

    std::filesystem::path path; // empty until made
    FolderLog log;              // receives the line of a failed removal; empty: standard error
};

// The folder with the file name appended as one more path element.
std::filesystem::path join (const std::filesystem::path& folder, const std::string& fileName);

// Makes "cabpack-XXXXXX" under the parent. Without create the parent must already be a folder
// (the writer's target folder); with create the parent and its ancestors are made and it must be
// the user's (or the superuser's) and writable by no one else unless sticky. Throws Refused
// (ioFailed) or a file system error.
PrivateFolder makePrivateFolder (const std::filesystem::path& parent, bool create, FolderLog log);

// Removes the folder tree; never throws. A failure is one log line and leaves the folder behind.
void removeFolder (PrivateFolder& folder) noexcept;

// Moves a finished file to the target without ever replacing what is there: an exclusive rename,
// else a hard link, else a copy into a new file made exclusively. True when the file is at the
// target; false with alreadyThere set when something (a dangling link included) holds the name;
// false otherwise with errno holding the cause.
bool putInPlace (const std::filesystem::path& source, const std::filesystem::path& target, bool& alreadyThere);
}
