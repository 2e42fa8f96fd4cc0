#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::packopen
{
// What a path's file name (after the last "/" or "\") says: 0 ".cabpack", 1 ".zip" (either in
// any case, with at least one character before the ending), 2 anything else. Any thread.
int isPackName (const char* path, std::size_t length);

inline int isPackName (std::string_view path)
{
    return isPackName (path.data(), path.size());
}
}
