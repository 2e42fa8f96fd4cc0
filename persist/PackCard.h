#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk
{
// The card of a pack as the pack file holds it: who made it, under which uid and revision, and
// the licence it goes out under.
struct PackCard
{
    std::array<std::uint8_t, 16> uid {};
    std::int32_t revision = 0;
    std::string title;
    std::string author;
    std::string distanceUnit; // a length_unit code, "cm" or "in"
    std::string licence;
    std::optional<std::string> credits;
    std::optional<std::string> notes;
    std::string madeWithVersion;
    std::int64_t madeAt = 0; // Unix milliseconds of the build

    bool operator== (const PackCard&) const = default;
};
}
