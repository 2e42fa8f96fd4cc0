/*
 * Finds the shift and polarity that best line one impulse response up with another. It locates
 * where each response begins, gives up when the beginnings lie further apart than the allowed lag,
 * then correlates a window around them at each whole-sample lag and keeps the strongest match.
 * Unusable input gives an all-zero result.
 */
#include "kit/blend/Align.h"

#include <algorithm>
#include <cmath>

namespace korvell::blend
{
namespace
{
// A response begins where its magnitude first stays at or above 1% of the peak.
constexpr double kOnsetFraction = 0.01;
// Samples of lead-in kept before an onset, so the start of the rise is not cut.
constexpr std::size_t kLeadIn = 8;
// Fewer overlapping samples than this make a correlation meaningless.
constexpr std::size_t kLeastWindow = 64;
}

std::size_t peakIndex (const double* samples, std::size_t count, std::size_t from) noexcept
{
    std::size_t best = from;
    // Starting below zero lets a silent range yield its first index. The strict comparison keeps
    // the earliest of equal peaks and passes over NaN.
    double bestMagnitude = -1.0;
    for (std::size_t i = from; i < count; ++i)
    {
        const double m = std::fabs (samples[i]);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = i;
        }
    }
    return best;
}

std::size_t onsetIndex (const double* samples, std::size_t count, std::size_t zeroPoint) noexcept
{
    if (zeroPoint >= count)
        return count == 0 ? 0 : count - 1;

    const std::size_t peak = peakIndex (samples, count, zeroPoint);
    const double magnitude = std::fabs (samples[peak]);
    // The negated test also treats a NaN peak as silence.
    if (! (magnitude > 0.0))
        return zeroPoint;

    std::size_t s = peak;
    while (s > zeroPoint && std::fabs (samples[s - 1]) >= kOnsetFraction * magnitude)
        --s;
    // Testing before subtracting keeps the unsigned index from wrapping: with zeroPoint 0, a start
    // at 20 gives 12 and one at 5 gives 0.
    return s > zeroPoint + kLeadIn ? s - kLeadIn : zeroPoint;
}

LagMatch bestLag (const double* a, std::size_t countA, const double* b, std::size_t countB, std::int64_t maxLag,
                  std::size_t window) noexcept
{
    if (countA == 0 || countB == 0 || maxLag <= 0)
        return {};

    const auto onsetA = static_cast<std::int64_t> (onsetIndex (a, countA, 0));
    const auto onsetB = static_cast<std::int64_t> (onsetIndex (b, countB, 0));
    if (std::llabs (onsetA - onsetB) > maxLag)
        return {};

    const std::int64_t start = std::max<std::int64_t> (std::min (onsetA, onsetB) - maxLag, 0);
    const auto n = static_cast<std::int64_t> (std::min (countA, countB));
    if (maxLag >= n || n <= start + maxLag)
        return {};
    // The window stops maxLag short of the shorter signal's end, so the largest lag still reads
    // inside b. With n 1000, start 50 and maxLag 50 it is 900 samples, and the last index read is
    // 50 + 50 + 899 = 999.
    const auto w = static_cast<std::int64_t> (
        std::min<std::uint64_t> (static_cast<std::uint64_t> (n - start - maxLag), window));
    if (w < static_cast<std::int64_t> (kLeastWindow))
        return {};

    double ea = 0.0;
    for (std::int64_t m = 0; m < w; ++m)
        ea += a[start + m] * a[start + m];
    if (! (std::isfinite (ea) && ea > 0.0))
        return {};

    double bestRho = 0.0;
    double bestC = 0.0;
    std::int64_t bestK = 0;
    const auto lengthB = static_cast<std::int64_t> (countB);
    for (std::int64_t k = -maxLag; k <= maxLag; ++k)
    {
        // Only the indices start + k + m that lie inside b take part.
        const std::int64_t mBegin = std::max<std::int64_t> (0, -(start + k));
        const std::int64_t mEnd = std::min<std::int64_t> (w, lengthB - (start + k));
        double eb = 0.0;
        double c = 0.0;
        for (std::int64_t m = mBegin; m < mEnd; ++m)
        {
            const double bv = b[start + k + m];
            eb += bv * bv;
            c += bv * a[start + m];
        }
        if (! (eb > 0.0))
            continue;
        // Dividing by b's energy at this lag keeps a loud stretch from winning by level alone. The
        // absolute value lets an inverted response match; bestC keeps the sign.
        const double rho = std::fabs (c) / (std::sqrt (eb) * std::sqrt (ea));
        if (std::isfinite (rho) && rho > bestRho)
        {
            bestRho = rho;
            bestC = c;
            bestK = k;
        }
    }

    if (! (bestRho > 0.0))
        return {};
    // The lag is the opposite of k: if b runs 10 samples behind a, k is 10 and b must move by -10.
    // Rounding can push the score slightly past 1, hence the cap.
    return { static_cast<double> (-bestK), bestC < 0.0, std::min (bestRho, 1.0) };
}

Alignment autoAlign (const std::vector<float>& reference, const std::vector<float>& ir, double rate, double maxMs)
{
    // The window of the lag search: 170 ms at 48 kHz, the body of any cabinet IR.
    constexpr std::size_t kWindow = 8192;
    if (! (rate > 0.0) || ! std::isfinite (rate) || ! std::isfinite (maxMs) || reference.empty() || ir.empty())
        return {};
    // 2 ms at 48 kHz is 96 samples; a limit that rounds to 0 finds nothing.
    const auto maxLag = std::lround (maxMs * rate / 1000.0);
    const std::vector<double> a (reference.begin(), reference.end());
    const std::vector<double> b (ir.begin(), ir.end());
    const auto m = bestLag (a.data(), a.size(), b.data(), b.size(), maxLag, kWindow);
    return { m.lag * 1000.0 / rate, m.inverted, m.score };
}
}
