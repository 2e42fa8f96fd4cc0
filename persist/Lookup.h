#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vesk::library
{
// The coded lookup tables: records carry their codes, the file their row ids. Each enumerator is
// spelled as its table.
enum class Lookup : int
{
    instrument = 0,
    enclosure = 1,
    cab_back = 2,
    amp_type = 3,
    room_kind = 4,
    mic_slot = 5,
    length_unit = 6,
    take_source = 7,
    audio_role = 8,
    sample_format = 9,
};

inline constexpr std::size_t kLookupCount = 10;

inline constexpr std::array<std::string_view, kLookupCount> kLookupTables {
    "instrument", "enclosure", "cab_back", "amp_type", "room_kind",
    "mic_slot", "length_unit", "take_source", "audio_role", "sample_format",
};

constexpr std::string_view lookupTable (Lookup lookup) noexcept
{
    return kLookupTables[static_cast<std::size_t> (lookup)];
}
}
