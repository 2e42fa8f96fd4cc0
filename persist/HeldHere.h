#pragma once

#include "persist/FileId.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vesk::library::transfer
{
// The process-wide registry of library files this process holds. One object owns one
// registration: constructing it registers the file, destroying (or release) unregisters it.
// Any thread; every access to the list holds its mutex and does nothing else under it.
class HeldHere
{
public:
    HeldHere() = default;
    explicit HeldHere (const FileId& id);
    HeldHere (HeldHere&& other) noexcept;
    HeldHere& operator= (HeldHere&& other) noexcept;
    HeldHere (const HeldHere&) = delete;
    HeldHere& operator= (const HeldHere&) = delete;
    ~HeldHere();

    void release() noexcept;

    // The registered file; none once released.
    const std::optional<FileId>& id() const noexcept { return held; }

    static bool contains (const FileId& id);

    static std::vector<FileId>& ids();
    static std::mutex& mutex();

private:
    std::optional<FileId> held;
};

// The path's identity (links not followed) is held here; false when it cannot be examined.
bool isHeldHere (const std::string& path);
}
