#include "kit/convolution/Fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// This file is compiled with -ffp-contract=off: every product is rounded before it is added, so
// the kit's sine, cosine and twiddles are the same bits wherever the program runs.
namespace korvell::convolution::detail
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoOverPi = 0.6366197723675814;
// Beyond 2^24 the three-part reduction by pi/2 loses its exactness.
constexpr double kLargestArgument = 16777216.0;
// pi/2 split into three doubles whose sum carries about 160 bits of it.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;

constexpr double inverseFactorial (int n)
{
    double f = 1.0;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return 1.0 / f;
}

struct Reduced
{
    double s = 0.0;
    double c = 0.0;
    std::int64_t quadrant = 0;
};

// Sine and cosine of the reduced argument, |r| <= pi/4, by their Taylor series (through r^15 and
// r^16) in Horner form, and the quadrant that picks among them.
Reduced reduce (double x) noexcept
{
    const double q = x * kTwoOverPi;
    const auto n = static_cast<std::int64_t> (q >= 0.0 ? q + 0.5 : q - 0.5);
    const auto nd = static_cast<double> (n);
    const double r = ((x - nd * kHalfPi1) - nd * kHalfPi2) - nd * kHalfPi3;
    const double z = r * r;

    double ps = -inverseFactorial (15);
    ps = ps * z + inverseFactorial (13);
    ps = ps * z - inverseFactorial (11);
    ps = ps * z + inverseFactorial (9);
    ps = ps * z - inverseFactorial (7);
    ps = ps * z + inverseFactorial (5);
    ps = ps * z - inverseFactorial (3);

    double pc = inverseFactorial (16);
    pc = pc * z - inverseFactorial (14);
    pc = pc * z + inverseFactorial (12);
    pc = pc * z - inverseFactorial (10);
    pc = pc * z + inverseFactorial (8);
    pc = pc * z - inverseFactorial (6);
    pc = pc * z + inverseFactorial (4);
    pc = pc * z - inverseFactorial (2);

    return { r + (z * r) * ps, 1.0 + z * pc, n & 3 };
}

// The cosine of x read from the quadrant n + shift: c, -s, -c, s for quadrants 0 to 3.
double quadrantValue (double x, std::int64_t shift) noexcept
{
    if (std::isnan (x) || std::fabs (x) >= kLargestArgument)
        return std::numeric_limits<double>::quiet_NaN();
    const auto v = reduce (x);
    switch ((v.quadrant + shift) & 3)
    {
        case 0: return v.c;
        case 1: return -v.s;
        case 2: return -v.c;
        default: return v.s;
    }
}

// The first stages run block by block, each block small enough to stay in the L1 cache with the
// twiddles of all its stages; the later stages sweep the whole list two at a time.
constexpr std::size_t kBlock = 1024;
// Twiddles of the later stages are made in runs of this many, on the stack.
constexpr std::size_t kTwiddleRun = 256;

// The twiddle of index k of a stage is 1 advanced k times by that stage's wlen, the same in every
// block, so one run of them serves all blocks, and the arithmetic is the same as advancing it
// inside every block.
struct Twiddle
{
    double wr = 1.0;
    double wi = 0.0;
    double lr = 1.0;
    double li = 0.0;

    Twiddle (std::size_t len, int sign) noexcept
    {
        const double theta = sign * 2.0 * kPi / static_cast<double> (len);
        lr = cosine (theta);
        li = sine (theta);
    }

    void fill (double* out, std::size_t run) noexcept
    {
        for (std::size_t k = 0; k < run; ++k)
        {
            out[2 * k] = wr;
            out[2 * k + 1] = wi;
            advance();
        }
    }

    void advance() noexcept
    {
        const double nr = wr * lr - wi * li;
        const double ni = wr * li + wi * lr;
        wr = nr;
        wi = ni;
    }
};

// One radix-2 butterfly: (top, bottom) = (top + bottom * w, top - bottom * w).
inline void butterfly (double* top, double* bottom, double tr, double ti) noexcept
{
    const double br = bottom[0];
    const double bi = bottom[1];
    const double vr = br * tr - bi * ti;
    const double vi = br * ti + bi * tr;
    const double ur = top[0];
    const double ui = top[1];
    top[0] = ur + vr;
    top[1] = ui + vi;
    bottom[0] = ur - vr;
    bottom[1] = ui - vi;
}

inline void swapValues (double* x, std::size_t i, std::size_t j) noexcept
{
    std::swap (x[2 * i], x[2 * j]);
    std::swap (x[2 * i + 1], x[2 * j + 1]);
}

std::size_t reversedBits (std::size_t v, int bits) noexcept
{
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// The bit-reversal permutation. A long list is taken in tiles: the indices with middle bits b
// (and any kTileBits high and low bits) trade places with those whose middle bits are b
// reversed, so each swap of the tile pair touches only 2 * 16 short rows that stay in the cache.
void bitReverse (double* x, std::size_t count) noexcept
{
    constexpr int kTileBits = 4;
    constexpr std::size_t kTile = std::size_t { 1 } << kTileBits;
    int bits = 0;
    while ((std::size_t { 1 } << bits) < count)
        ++bits;

    if (bits < 2 * kTileBits + 2)
    {
        for (std::size_t i = 1, j = 0; i < count; ++i)
        {
            std::size_t bit = count >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                swapValues (x, i, j);
        }
        return;
    }

    std::size_t tileReversed[kTile];
    for (std::size_t v = 0; v < kTile; ++v)
        tileReversed[v] = reversedBits (v, kTileBits);

    const int middleBits = bits - 2 * kTileBits;
    const int highShift = bits - kTileBits;
    for (std::size_t b = 0; b < (std::size_t { 1 } << middleBits); ++b)
    {
        const std::size_t rb = reversedBits (b, middleBits);
        if (rb < b)
            continue;
        for (std::size_t a = 0; a < kTile; ++a)
            for (std::size_t c = 0; c < kTile; ++c)
            {
                const std::size_t i = (a << highShift) | (b << kTileBits) | c;
                const std::size_t j = (tileReversed[c] << highShift) | (rb << kTileBits) | tileReversed[a];
                if (rb != b || i < j)
                    swapValues (x, i, j);
            }
    }
}

// Stages 2 .. block of every block of the list.
void blockStages (double* x, std::size_t count, std::size_t block, int sign) noexcept
{
    // Stage len keeps its len/2 twiddles from index len/2 - 1 on.
    double twiddles[2 * kBlock];
    for (std::size_t len = 2; len <= block; len <<= 1)
        Twiddle (len, sign).fill (twiddles + 2 * (len / 2 - 1), len / 2);

    for (std::size_t b = 0; b < count; b += block)
        for (std::size_t len = 2; len <= block; len <<= 1)
        {
            const std::size_t half = len / 2;
            const double* tw = twiddles + 2 * (half - 1);
            for (std::size_t s = b; s < b + block; s += len)
                for (std::size_t k = 0; k < half; ++k)
                    butterfly (x + 2 * (s + k), x + 2 * (s + k + half), tw[2 * k], tw[2 * k + 1]);
        }
}

// One stage over the whole list.
void wideStage (double* x, std::size_t count, std::size_t len, int sign) noexcept
{
    const std::size_t half = len / 2;
    double tw[2 * kTwiddleRun];
    Twiddle w (len, sign);
    for (std::size_t k0 = 0; k0 < half; k0 += kTwiddleRun)
    {
        const std::size_t run = std::min (kTwiddleRun, half - k0);
        w.fill (tw, run);
        for (std::size_t s = 0; s < count; s += len)
            for (std::size_t k = 0; k < run; ++k)
                butterfly (x + 2 * (s + k0 + k), x + 2 * (s + k0 + k + half), tw[2 * k], tw[2 * k + 1]);
    }
}

// Stages len and 2 len in one sweep over the list: each group of four values goes through both
// stages' butterflies while it is loaded, with the very operations of two separate stages.
void wideStagePair (double* x, std::size_t count, std::size_t len, int sign) noexcept
{
    const std::size_t half = len / 2;
    double tw1[2 * kTwiddleRun];
    double tw2[2 * kTwiddleRun];
    double tw3[2 * kTwiddleRun];
    Twiddle first (len, sign);
    Twiddle secondLow (2 * len, sign);
    Twiddle secondHigh (2 * len, sign);
    for (std::size_t k = 0; k < half; ++k)
        secondHigh.advance();

    for (std::size_t k0 = 0; k0 < half; k0 += kTwiddleRun)
    {
        const std::size_t run = std::min (kTwiddleRun, half - k0);
        first.fill (tw1, run);
        secondLow.fill (tw2, run);
        secondHigh.fill (tw3, run);
        for (std::size_t s = 0; s < count; s += 2 * len)
            for (std::size_t k = 0; k < run; ++k)
            {
                double* a0 = x + 2 * (s + k0 + k);
                double* a1 = a0 + 2 * half;
                double* a2 = a1 + 2 * half;
                double* a3 = a2 + 2 * half;
                butterfly (a0, a1, tw1[2 * k], tw1[2 * k + 1]);
                butterfly (a2, a3, tw1[2 * k], tw1[2 * k + 1]);
                butterfly (a0, a2, tw2[2 * k], tw2[2 * k + 1]);
                butterfly (a1, a3, tw3[2 * k], tw3[2 * k + 1]);
            }
    }
}

// The rotations e^(-i pi k / half) of the real transform's pass, for k = first, first + 1, ...:
// each run starts from the kit's own cosine and sine and is advanced by multiplication within
// it, so no rotation is more than a few roundings off.
constexpr std::size_t kRotationRun = 64;

void fillRotations (double* out, std::size_t first, std::size_t run, std::size_t half) noexcept
{
    Twiddle w (2 * half, -1);
    const double theta = -kPi * static_cast<double> (first) / static_cast<double> (half);
    w.wr = cosine (theta);
    w.wi = sine (theta);
    w.fill (out, run);
}

// The pass between the half-length complex transform of the even (real) and odd (imaginary)
// values and the real transform's bins; inverse undoes it, doubled.
template <bool inverse>
void realPass (double* x, std::size_t count) noexcept
{
    const std::size_t half = count / 2;
    // Bins 0 and half are real, made from (and, doubled, back into) Z[0]'s two parts alike.
    const double r0 = x[0];
    const double i0 = x[1];
    x[0] = r0 + i0;
    x[1] = r0 - i0;

    double w[2 * kRotationRun];
    for (std::size_t k0 = 1; k0 <= half / 2; k0 += kRotationRun)
    {
        const std::size_t run = std::min (kRotationRun, half / 2 + 1 - k0);
        fillRotations (w, k0, run, half);
        for (std::size_t r = 0; r < run; ++r)
        {
            const std::size_t k = k0 + r;
            const std::size_t j = half - k;
            const double ar = x[2 * k];
            const double ai = x[2 * k + 1];
            const double br = x[2 * j];
            const double bi = x[2 * j + 1];
            const double wr = w[2 * r];
            const double wi = w[2 * r + 1];
            // e = a + conj b and d = a - conj b, for a and b the values at k and half - k.
            const double er = ar + br;
            const double ei = ai - bi;
            const double dr = ar - br;
            const double di = ai + bi;
            if constexpr (inverse)
            {
                // From a = X[k] and b = X[half - k]: twice Z[k] = e + i * conj (w) * d, and twice
                // Z[half - k] its mirror.
                const double tr = dr * wr + di * wi;
                const double ti = di * wr - dr * wi;
                x[2 * k] = er - ti;
                x[2 * k + 1] = ei + tr;
                x[2 * j] = er + ti;
                x[2 * j + 1] = tr - ei;
            }
            else
            {
                // From a = Z[k] and b = Z[half - k]: X[k] = (e - i * w * d) / 2 and
                // X[half - k] = conj (e + i * w * d) / 2.
                const double tr = wr * dr - wi * di;
                const double ti = wr * di + wi * dr;
                x[2 * k] = 0.5 * (er + ti);
                x[2 * k + 1] = 0.5 * (ei - tr);
                x[2 * j] = 0.5 * (er - ti);
                x[2 * j + 1] = 0.5 * (-ei - tr);
            }
        }
    }
}
}

double cosine (double x) noexcept
{
    return quadrantValue (x, 0);
}

double sine (double x) noexcept
{
    // sin x = cos (x - pi/2): the cosine's pick three quadrants on.
    return quadrantValue (x, 3);
}

void fft (std::complex<double>* values, std::size_t count, int sign) noexcept
{
    if (count < 2)
        return;

    // std::complex<double> is laid out as two doubles, real first.
    auto* x = reinterpret_cast<double*> (values);
    bitReverse (x, count);

    const std::size_t block = std::min (count, kBlock);
    blockStages (x, count, block, sign);

    std::size_t len = 2 * block;
    for (; 2 * len <= count; len *= 4)
        wideStagePair (x, count, len, sign);
    if (len <= count)
        wideStage (x, count, len, sign);
}

void fft (std::vector<std::complex<double>>& values, int sign) noexcept
{
    fft (values.data(), values.size(), sign);
}

// std::complex<double> is laid out as two doubles, so count doubles are count/2 complex values.
void realFft (double* values, std::size_t count) noexcept
{
    if (count < 2)
        return;
    fft (reinterpret_cast<std::complex<double>*> (values), count / 2, -1);
    realPass<false> (values, count);
}

void inverseRealFft (double* values, std::size_t count) noexcept
{
    if (count < 2)
        return;
    realPass<true> (values, count);
    fft (reinterpret_cast<std::complex<double>*> (values), count / 2, +1);
}
}
