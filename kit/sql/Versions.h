#pragma once

#include <cstdint>
#include <vector>

namespace korvell::sql::detail
{

// The version of each item (migrations or records), in the items' order.
template <typename Range>
std::vector<std::int32_t> versionsOf (const Range& items)
{
    std::vector<std::int32_t> versions;
    versions.reserve (items.size());
    for (const auto& item : items)
        versions.push_back (item.version);
    return versions;
}

} // namespace korvell::sql::detail
