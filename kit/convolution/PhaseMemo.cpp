/*
 * Keeps computed rows in one flat array and finds them through a hash table over the bits of a
 * double. A lookup gives a pointer to the stored row, or the empty slot where its probe ended,
 * which the caller passes back to store the row. Rows are only appended.
 */
#include "kit/convolution/PhaseMemo.h"

#include <algorithm>
#include <bit>

namespace korvell::convolution::detail
{
namespace
{
// The memo never holds more than 8 MiB of rows.
constexpr std::int32_t kMostDoubles = 1048576;
// A ratio whose phases never repeat shows itself by this many misses before the first hit.
constexpr std::int64_t kMissesBeforeGivingUp = 4096;

std::uint64_t splitMix64 (std::uint64_t key) noexcept
{
    std::uint64_t z = key + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}

PhaseMemo::PhaseMemo (std::int32_t rowLengthIn, std::int32_t rowLimit)
    : rowLength (std::max (rowLengthIn, 1)),
      maxRows (std::max (1, std::min (kMostDoubles / std::max (rowLengthIn, 1), rowLimit)))
{
    // At least two slots per row, so a probe always meets an empty one; a power of two, so the
    // mask wraps it. Rows of 129 doubles: 1048576 / 129 = 8128 rows, 16384 slots.
    std::int32_t size = 1;
    while (size < 2 * maxRows)
        size <<= 1;
    keys.assign (static_cast<std::size_t> (size), kEmpty);
    rowIndex.assign (static_cast<std::size_t> (size), 0);
    mask = size - 1;
    rows.reserve (static_cast<std::size_t> (maxRows) * static_cast<std::size_t> (rowLength));
}

PhaseMemo::Lookup PhaseMemo::find (double phase)
{
    if (! enabled)
        return {};

    Lookup lookup;
    lookup.key = std::bit_cast<std::uint64_t> (phase);
    // Phases such as 0.25 and 0.75 have only zeros in their low bits; masked without the hash they
    // would share one slot.
    auto slot = static_cast<std::int32_t> (static_cast<std::uint32_t> (splitMix64 (lookup.key)) & static_cast<std::uint32_t> (mask));
    while (keys[static_cast<std::size_t> (slot)] != kEmpty && keys[static_cast<std::size_t> (slot)] != lookup.key)
        slot = (slot + 1) & mask;
    lookup.slot = slot;

    if (keys[static_cast<std::size_t> (slot)] == lookup.key)
    {
        lookup.row = rows.data() + static_cast<std::size_t> (rowIndex[static_cast<std::size_t> (slot)]) * static_cast<std::size_t> (rowLength);
        ++hits;
        return lookup;
    }

    const auto stored = static_cast<std::int64_t> (rows.size() / static_cast<std::size_t> (rowLength));
    lookup.room = stored < maxRows;
    if (hits == 0)
    {
        if (misses == kMissesBeforeGivingUp - 1)
        {
            enabled = false;
            lookup.room = false;
        }
        ++misses;
    }
    return lookup;
}

// Needs a lookup with room set and no insert since, which could have taken its slot. The index is
// the row count before the append.
void PhaseMemo::insert (const Lookup& lookup, const double* row)
{
    rowIndex[static_cast<std::size_t> (lookup.slot)] = static_cast<std::int32_t> (rows.size() / static_cast<std::size_t> (rowLength));
    keys[static_cast<std::size_t> (lookup.slot)] = lookup.key;
    rows.insert (rows.end(), row, row + rowLength);
}
}
