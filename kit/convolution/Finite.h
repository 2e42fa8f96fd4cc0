#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace korvell::convolution
{
// Any thread: wait-free, no allocation. Whether none of the n floats is a NaN or an infinity
// (every bit of the exponent set). The test is done on the bits, so no compiler option on
// floating point and no mode of the unit changes its answer, and the loop has no branch: one
// pass of integer maxima, which the compiler turns into vector work.
inline bool allFinite (const float* x, int n) noexcept
{
    constexpr std::uint32_t kMagnitude = 0x7fffffffu;
    constexpr std::uint32_t kExponent = 0x7f800000u;
    std::uint32_t widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max (widest, std::bit_cast<std::uint32_t> (x[i]) & kMagnitude);
    return widest < kExponent;
}
}
