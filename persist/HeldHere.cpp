/*
 * Keeps one process-wide list of file identities behind a mutex, with move-only objects that each
 * answer for one entry. A path is checked by taking its identity afresh and searching the list for
 * it.
 */
#include "persist/HeldHere.h"

#include <algorithm>
#include <utility>

namespace vesk::library::transfer
{
HeldHere::HeldHere (const FileId& id) : held (id)
{
    const std::lock_guard lock (mutex());
    ids().push_back (id);
}

// The list entry stays as it is and only its owner changes, so no lock is needed. Emptying the
// source keeps the entry from being released twice.
HeldHere::HeldHere (HeldHere&& other) noexcept : held (std::exchange (other.held, std::nullopt))
{
}

HeldHere& HeldHere::operator= (HeldHere&& other) noexcept
{
    if (this != &other)
    {
        release();
        held = std::exchange (other.held, std::nullopt);
    }
    return *this;
}

HeldHere::~HeldHere()
{
    release();
}

void HeldHere::release() noexcept
{
    const auto id = std::exchange (held, std::nullopt);
    if (! id.has_value() || ! id->trusted)
        return;

    const std::lock_guard lock (mutex());
    auto& list = ids();
    const auto found = std::find_if (list.begin(), list.end(), [&] (const FileId& e) { return sameIdentity (e, *id); });
    // One entry goes, not every match: a file registered by two objects stays held until both have
    // released it.
    if (found != list.end())
        list.erase (found);
}

bool HeldHere::contains (const FileId& id)
{
    if (! id.trusted)
        return false;
    const std::lock_guard lock (mutex());
    const auto& list = ids();
    return std::any_of (list.begin(), list.end(), [&] (const FileId& e) { return sameIdentity (e, id); });
}

std::vector<FileId>& HeldHere::ids()
{
    // A function-local static is built on first use, so registration works even during the
    // start-up of other files' statics.
    static std::vector<FileId> list;
    return list;
}

std::mutex& HeldHere::mutex()
{
    static std::mutex guard;
    return guard;
}

bool isHeldHere (const std::string& path)
{
    const auto id = fileIdentity (path);
    return id.has_value() && HeldHere::contains (*id);
}
}
