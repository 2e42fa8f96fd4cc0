#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvell::convolution
{
// Any thread: wait-free, no allocation. Whether none of the n floats is a NaN or an infinity
// (every bit of the exponent set). The test is done on the bits, so no compiler option on
// floating point and no mode of the unit changes its answer: a magnitude plus one step of the
// exponent carries into the sign bit only from an exponent of all ones, so the OR of those sums
// over the block has the sign bit set exactly when one sample is not finite. No branch inside the
// loop, four lanes at a time.
inline bool allFinite (const float* x, int n) noexcept
{
    using Bits = std::uint32_t __attribute__ ((vector_size (16)));
    constexpr std::uint32_t kMagnitude = 0x7fffffffu;
    constexpr std::uint32_t kExponentStep = 0x00800000u;
    constexpr std::uint32_t kSign = 0x80000000u;
    Bits a {}, b {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Bits u, v;
        std::memcpy (&u, x + i, sizeof u);
        std::memcpy (&v, x + i + 4, sizeof v);
        a |= (u & kMagnitude) + kExponentStep;
        b |= (v & kMagnitude) + kExponentStep;
    }
    a |= b;
    std::uint32_t any = a[0] | a[1] | a[2] | a[3];
    for (; i < n; ++i)
        any |= (std::bit_cast<std::uint32_t> (x[i]) & kMagnitude) + kExponentStep;
    return (any & kSign) == 0;
}
}
