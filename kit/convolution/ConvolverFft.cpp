/*
 * Runs the live convolver's transforms as stages whose butterflies can be done a range at a time,
 * so one transform can be spread over many calls. The functions keep no state between calls: the
 * caller owns the re and im arrays and both rotation tables. Going forward, forwardFirstStage
 * fills re and im, forwardStage runs with h halving from m/4 to 1, and realForwardPass finishes.
 * Going back, realInversePass comes first, then inverseStage with h doubling from 1 to m/2. Every
 * step of one stage must be done before the next stage starts, because the next one reads its
 * results.
 */
#include "kit/convolution/ConvolverFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace korvell::convolution::detail
{
namespace
{
using Lanes = float __attribute__ ((vector_size (16)));
// Floats in one 16-byte Lanes; the vector type and the shuffle masks below depend on the same
// four.
constexpr int kLanes = 4;

// Copying through memcpy asks for no alignment, which matters because a range may begin at any
// step and so at any float.
inline Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

// Runs body (i, k, count) over the butterflies [first, end) of a stage of half-size h: count
// butterflies at indices i, i + 1, ... paired with i + h, using rotations k, k + 1, ...
template <typename Body>
inline void eachRun (int h, int first, int end, Body&& body) noexcept
{
    const int shift = std::countr_zero (static_cast<unsigned> (h)); // h is a power of two
    for (int b = first; b < end;)
    {
        // With h = 4, step b = 6 is group 1 and k = 2, so i = 8 + 2 = 10, paired with 14.
        const int group = b >> shift, k = b & (h - 1);
        // A run stops at its group's edge, since the h values after it are the partners of this
        // run and not new butterflies.
        const int count = std::min (h - k, end - b);
        body ((group << (shift + 1)) + k, k, count);
        b += count;
    }
}
}

// The stage of half-size h owns entries h to 2h - 1, so all stages fit in m entries and entry 0
// stays unused. For h = 4, k = 1 the cosine of -pi/4 is at 5 and its sine at m + 5. The place
// depends on h alone, so smaller transforms can share a table made for the largest m.
void makeRotations (AlignedVector<float>& table, int m)
{
    table.assign (2 * static_cast<std::size_t> (m), 0.0f);
    for (int h = 1; h < m; h <<= 1)
        for (int k = 0; k < h; ++k)
        {
            // Each angle is computed afresh in double, so rounding does not build up along k.
            const double angle = -std::numbers::pi * k / h;
            table[static_cast<std::size_t> (h + k)] = static_cast<float> (std::cos (angle));
            table[static_cast<std::size_t> (m + h + k)] = static_cast<float> (std::sin (angle));
        }
}

// The result only points into the table, so it is valid until the table is reassigned or
// destroyed.
Rotations rotationsOf (const AlignedVector<float>& table) noexcept
{
    return { table.data(), table.data() + table.size() / 2 };
}

void makeRealRotations (AlignedVector<float>& table, int m)
{
    table.assign (2 * static_cast<std::size_t> (m), 0.0f);
    int bits = 0;
    while ((1 << bits) < m)
        ++bits;
    for (int p = 0; p < m; ++p)
    {
        // k is p with its bits reversed: for m = 8, p = 3 (011) gives k = 6 (110). Storing by
        // position lets the real passes read rotations without reversing anything.
        int k = 0;
        for (int b = 0; b < bits; ++b)
            k |= ((p >> b) & 1) << (bits - 1 - b);
        const double angle = -std::numbers::pi * k / m;
        table[static_cast<std::size_t> (p)] = static_cast<float> (std::cos (angle));
        table[static_cast<std::size_t> (m + p)] = static_cast<float> (std::sin (angle));
    }
}

// Packs the real block into m complex values and does the first butterflies in the same sweep. For
// m = 8, step 1 pairs lo[2], lo[3] with hi[2], hi[3] and writes positions 1 and 5. Taking the
// halves through two pointers means they need not be adjacent in memory.
void forwardFirstStage (const float* lo, const float* hi, float* re, float* im, int m, int first, int end, Rotations w) noexcept
{
    const int h = m / 2;
    const float* wr = w.re + h;
    const float* wi = w.im + h;
    using Mask = std::int32_t __attribute__ ((vector_size (16)));
    int k = first;
    if (h >= kLanes)
        for (; k + kLanes <= end; k += kLanes)
        {
            // Even samples are the real parts, odd ones the imaginary parts.
            const Lanes l0 = load (lo + 2 * k), l1 = load (lo + 2 * k + kLanes);
            const Lanes ar = __builtin_shuffle (l0, l1, Mask { 0, 2, 4, 6 });
            const Lanes ai = __builtin_shuffle (l0, l1, Mask { 1, 3, 5, 7 });
            Lanes br {}, bi {};
            if (hi != nullptr)
            {
                const Lanes h0 = load (hi + 2 * k), h1 = load (hi + 2 * k + kLanes);
                br = __builtin_shuffle (h0, h1, Mask { 0, 2, 4, 6 });
                bi = __builtin_shuffle (h0, h1, Mask { 1, 3, 5, 7 });
            }
            const Lanes dr = ar - br, di = ai - bi;
            const Lanes cr = load (wr + k), ci = load (wi + k);
            store (re + k, ar + br);
            store (im + k, ai + bi);
            store (re + k + h, dr * cr - di * ci);
            store (im + k + h, dr * ci + di * cr);
        }
    // Finishes what is left of the range after the groups of four, and does the whole of it when h
    // is below four.
    for (; k < end; ++k)
    {
        const float ar = lo[2 * k], ai = lo[2 * k + 1];
        const float br = hi != nullptr ? hi[2 * k] : 0.0f, bi = hi != nullptr ? hi[2 * k + 1] : 0.0f;
        const float dr = ar - br, di = ai - bi;
        re[k] = ar + br;
        im[k] = ai + bi;
        re[k + h] = dr * wr[k] - di * wi[k];
        im[k + h] = dr * wi[k] + di * wr[k];
    }
}

namespace
{
// Step u of the real passes: 0 is positions 0 and 1 (bins 0 and m, and bin m/2); any other
// pairs the positions of bins k and m - k, which in bit-reversed order mirror each other within
// the block [2^b, 2^(b+1)) that holds them.
struct Pair
{
    int low, high;
};

// Needs u of at least 1. For u = 5, b = 3 and j = 1 give positions 9 and 14; with m = 16 these
// hold bins 9 and 7, which add up to m.
inline Pair pairOf (int u) noexcept
{
    const int b = std::bit_width (static_cast<unsigned> (u)); // u lies in [2^(b-1), 2^b)
    const int j = u - (1 << (b - 1));
    return { (1 << b) + j, (1 << (b + 1)) - 1 - j };
}
}

void realForwardPass (float* re, float* im, int m, int first, int end, Rotations real) noexcept
{
    (void) m;
    for (int u = first; u < end; ++u)
    {
        if (u == 0)
        {
            const float r0 = re[0], i0 = im[0];
            re[0] = r0 + i0; // bin 0
            im[0] = r0 - i0; // bin m
            // Bin m/2 is its own mirror, so it has no pair: E and O are the real and imaginary
            // parts of Z there and W is -i, which leaves the conjugate. For m = 1 there is no
            // position 1.
            if (m > 1)
                im[1] = -im[1]; // bin m/2 is the conjugate
            continue;
        }
        const auto [p, q] = pairOf (u);
        // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i; X[k] = E + W O and
        // X[m-k] = conj (E - W O), with W = e^(-i pi k / m).
        const float er = 0.5f * (re[p] + re[q]), ei = 0.5f * (im[p] - im[q]);
        const float or_ = 0.5f * (im[p] + im[q]), oi = -0.5f * (re[p] - re[q]);
        // One rotation serves both bins, because that of bin m - k is minus the conjugate of W.
        const float wr = real.re[p], wi = real.im[p];
        const float tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
        re[p] = er + tr;
        im[p] = ei + ti;
        re[q] = er - tr;
        im[q] = -(ei - ti);
    }
}

// Each step overwrites just the positions it read, so steps are independent. The doubling left
// here, times the m gained over the inverse stages, makes the total factor n = 2m.
void realInversePass (float* re, float* im, int m, int first, int end, Rotations real) noexcept
{
    (void) m;
    for (int u = first; u < end; ++u)
    {
        if (u == 0)
        {
            // Sum and difference again give twice the original parts: 3 and 1 went forward as 4
            // and 2, and come back as 6 and 2.
            const float x0 = re[0], xm = im[0];
            re[0] = x0 + xm;
            im[0] = x0 - xm;
            if (m > 1)
            {
                // Doubled to match the scale of the other positions; the minus sign takes back the
                // forward pass's conjugate.
                re[1] = 2.0f * re[1];
                im[1] = -2.0f * im[1];
            }
            continue;
        }
        const auto [p, q] = pairOf (u);
        // 2E = X[k] + conj X[m-k], 2O = conj W (X[k] - conj X[m-k]); 2Z[k] = 2E + i 2O and
        // 2Z[m-k] = conj 2E + i conj 2O.
        const float er = re[p] + re[q], ei = im[p] - im[q];
        const float dr = re[p] - re[q], di = im[p] + im[q];
        const float wr = real.re[p], wi = real.im[p];
        const float or_ = wr * dr + wi * di, oi = wr * di - wi * dr;
        re[p] = er - oi;
        im[p] = ei + or_;
        re[q] = er + oi;
        im[q] = -ei + or_;
    }
}

// Works in place, rotating the difference after the subtraction; a butterfly touches only i and i
// + h.
void forwardStage (float* re, float* im, int h, int first, int end, Rotations w) noexcept
{
    const float* wr = w.re + h;
    const float* wi = w.im + h;
    eachRun (h, first, end, [&] (int i, int k0, int count) {
        float* ar = re + i;
        float* ai = im + i;
        float* br = re + i + h;
        float* bi = im + i + h;
        int j = 0;
        // Runs shorter than four, which includes all those of h = 1 and h = 2, go entirely to the
        // scalar loop below.
        for (; j + kLanes <= count; j += kLanes)
        {
            const Lanes xr = load (ar + j), xi = load (ai + j), yr = load (br + j), yi = load (bi + j);
            const Lanes dr = xr - yr, di = xi - yi;
            const Lanes cr = load (wr + k0 + j), ci = load (wi + k0 + j);
            store (ar + j, xr + yr);
            store (ai + j, xi + yi);
            store (br + j, dr * cr - di * ci);
            store (bi + j, dr * ci + di * cr);
        }
        for (; j < count; ++j)
        {
            const float xr = ar[j], xi = ai[j], yr = br[j], yi = bi[j];
            const float dr = xr - yr, di = xi - yi;
            const float cr = wr[k0 + j], ci = wi[k0 + j];
            ar[j] = xr + yr;
            ai[j] = xi + yi;
            br[j] = dr * cr - di * ci;
            bi[j] = dr * ci + di * cr;
        }
    });
}

// Undoes forwardStage of the same h, doubled: turning the lower value back by the conjugate
// restores x - y, and adding it to and subtracting it from x + y gives 2x and 2y. Hence the
// rotation comes before the sums here, and the stages run in the opposite order.
void inverseStage (float* re, float* im, int h, int first, int end, Rotations w) noexcept
{
    const float* wr = w.re + h;
    const float* wi = w.im + h;
    eachRun (h, first, end, [&] (int i, int k0, int count) {
        float* ar = re + i;
        float* ai = im + i;
        float* br = re + i + h;
        float* bi = im + i + h;
        int j = 0;
        for (; j + kLanes <= count; j += kLanes)
        {
            const Lanes xr = load (ar + j), xi = load (ai + j), yr = load (br + j), yi = load (bi + j);
            const Lanes cr = load (wr + k0 + j), ci = load (wi + k0 + j);
            // The conjugate rotation: the inverse transform.
            const Lanes tr = yr * cr + yi * ci, ti = yi * cr - yr * ci;
            store (ar + j, xr + tr);
            store (ai + j, xi + ti);
            store (br + j, xr - tr);
            store (bi + j, xi - ti);
        }
        for (; j < count; ++j)
        {
            const float xr = ar[j], xi = ai[j], yr = br[j], yi = bi[j];
            const float cr = wr[k0 + j], ci = wi[k0 + j];
            const float tr = yr * cr + yi * ci, ti = yi * cr - yr * ci;
            ar[j] = xr + tr;
            ai[j] = xi + ti;
            br[j] = xr - tr;
            bi[j] = xi - ti;
        }
    });
}
}
