#pragma once

#include <cstdint>
#include <vector>

namespace korvell::convolution::detail
{
// The kernel rows of one conversion, keyed by the bit pattern of their fractional phase. A rational
// rate pair returns to the same few phases, so each row is computed once; a ratio whose phases never
// repeat is found out after 4096 misses without a hit, and the memo then stops hashing. Owned by
// one conversion on one thread.
struct PhaseMemo
{
    // A free slot; no phase in [0, 1) has this bit pattern.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t { 0 };

    struct Lookup
    {
        const double* row = nullptr;
        std::int32_t slot = 0;
        std::uint64_t key = 0;
        bool room = false;
    };

    std::vector<std::uint64_t> keys;
    std::vector<std::int32_t> rowIndex;
    std::vector<double> rows;
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::int32_t rowLength = 0;
    std::int32_t maxRows = 0;
    std::int32_t mask = 0;
    bool enabled = true;

    // rowLength doubles per row (the taps and their sum); at most rowLimit rows and never more
    // than 1048576 doubles in all. The conversion's thread; allocates the table.
    PhaseMemo (std::int32_t rowLength, std::int32_t rowLimit);

    // The stored row of a phase, or where it would go and whether there is room for it. The
    // conversion's thread: no allocation.
    Lookup find (double phase);

    // Stores rowLength doubles for the key that lookup missed. The conversion's thread; appends
    // to the reserved rows without reallocating.
    void insert (const Lookup& lookup, const double* row);
};
}
