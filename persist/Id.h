#pragma once

#include <compare>
#include <cstdint>

namespace vesk::library
{
// A row id typed by what it names, so a take's id cannot be passed where a mix's is meant.
template <typename Tag>
struct Id
{
    std::int64_t value = 0;

    friend constexpr auto operator<=> (const Id&, const Id&) = default;
};
}
