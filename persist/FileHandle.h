#pragma once

#include "persist/FileId.h"

#include <optional>
#include <string>

#include <sys/types.h>

namespace vesk::library::transfer
{
// A descriptor held open on a file, so later steps can prove they reach the very file that was
// looked at. Owns the descriptor.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle (int openDescriptor) noexcept : fd (openDescriptor) {}
    FileHandle (FileHandle&& other) noexcept;
    FileHandle& operator= (FileHandle&& other) noexcept;
    FileHandle (const FileHandle&) = delete;
    FileHandle& operator= (const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const noexcept { return fd >= 0; }
    int descriptor() const noexcept { return fd; }

    // Refreshed from the descriptor while it is open; the last one taken once it is closed.
    std::optional<FileId> identity();

    void close() noexcept;

private:
    int fd = -1;
    std::optional<FileId> lastIdentity;
};

// Flags the library passes when it looks at a library file.
int readOnlyFlags() noexcept;

// open (repeated on EINTR), then proves it is a regular file and clears O_NONBLOCK. A closed
// handle with error 0 means "not a regular file"; otherwise error holds the errno.
FileHandle openFileHandle (const std::string& path, int& error, int flags, mode_t mode);

// True only when the handle's identity and the path's (links not followed) are the same file.
bool sameFile (FileHandle& handle, const std::string& path);
}
