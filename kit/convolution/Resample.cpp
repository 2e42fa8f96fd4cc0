/*
 * Converts a block of samples between rates by summing, for each output, the input around its
 * position weighted with a windowed sinc. resampleSinc checks its arguments, then walks the
 * outputs, taking the weights from a PhaseMemo when the fractional position has occurred before
 * and computing them otherwise. resample runs it with the fixed kernel, and resampleFloat goes
 * through resample.
 */
#include "kit/convolution/Resample.h"

#include "kit/convolution/PhaseMemo.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Compiled with -ffp-contract=off: every product is rounded before it is summed, so a row taken
// from the memo gives the same output as one computed again.
namespace korvell::convolution
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kLargestCount = 2147483647.0;
// The output is bounded at 2^24 samples (about 3 minutes at 96 kHz), far beyond any IR.
constexpr long long kMostOutputs = 16777216;
constexpr std::int32_t kMostHalfWidth = 4096;
// Above this beta the 64 terms of the I0 series no longer reach its sum.
constexpr double kMostBeta = 53.0;
constexpr double kDefaultBeta = 8.0;
constexpr double kDefaultCutoff = 0.95;
constexpr std::size_t kMostInputSamples = std::size_t { 1 } << 31;
constexpr SincKernel kProgramKernel { 64, 10.0, 0.95 };

// Modified Bessel function of the first kind, order 0, by its power series (at most 64 terms).
double besselI0 (double x) noexcept
{
    // Each term comes from the one before by the factor (x/2)^2 / k^2, so no factorial is formed;
    // the loop ends once a term no longer changes the sum.
    double sum = 1.0;
    double term = 1.0;
    const double quarterSquare = x * x / 4.0;
    for (int k = 1; k <= 63; ++k)
    {
        term = term * quarterSquare / static_cast<double> (k * k);
        sum = sum + term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}
}

std::vector<float> resampleSinc (const float* samples, std::int32_t count, double srcRate, double dstRate,
                                 SincKernel kernel)
{
    if (! std::isfinite (srcRate) || ! std::isfinite (dstRate) || samples == nullptr || count <= 0 || srcRate <= 0.0
        || dstRate <= 0.0)
        return {};
    const double ratio = dstRate / srcRate;
    // Written as a negated less-than so that an infinite product is refused too, before llround
    // and the narrowing to 32 bits.
    if (! std::isfinite (ratio) || ratio <= 0.0 || ! (count * ratio < kLargestCount))
        return {};
    auto nOut = static_cast<std::int32_t> (std::llround (count * ratio));
    if (nOut > kMostOutputs || kernel.halfWidth > kMostHalfWidth || kernel.beta > kMostBeta)
        return {};
    // One sample at a quarter of the rate rounds to 0 outputs, yet still gives one.
    if (nOut < 2)
        nOut = 1;

    // A NaN beta passes the upper check above, since its comparison is false, and takes the
    // default here.
    const double beta = (kernel.beta < 0.0 || std::isnan (kernel.beta)) ? kDefaultBeta : kernel.beta;
    const std::int32_t hw = std::max (kernel.halfWidth, 1);
    const double cutoff = (std::isfinite (kernel.cutoff) && kernel.cutoff > 0.0 && kernel.cutoff <= 1.0)
                              ? kernel.cutoff
                              : kDefaultCutoff;
    const double i0Beta = besselI0 (beta);

    // The last position plus the kernel's reach must fit 32 bits for the cast of floor(h). The
    // forced single output can break this: at ratio 1e-10 it lies near 5e9.
    if (! ((nOut - 0.5) / ratio - 0.5 + hw + 2 < kLargestCount))
        return {};

    // Cycles per input sample: downsampling lowers the pass band to the new Nyquist frequency.
    const double fc = std::min (ratio, 1.0) * 0.5 * cutoff;
    const std::int32_t taps = 2 * hw;

    std::vector<float> out (static_cast<std::size_t> (nOut), 0.0f);
    detail::PhaseMemo memo (taps + 1, nOut);
    std::vector<double> scratch (static_cast<std::size_t> (taps + 1));

    for (std::int32_t e = 0; e < nOut; ++e)
    {
        // Aligns sample centres, not first samples: at ratio 0.5 output 0 lies at 0.5, midway
        // between inputs 0 and 1. With hw 64 its taps then cover inputs -63 to 64, and jBegin is
        // 63.
        const double h = (e + 0.5) / ratio - 0.5;
        const auto i = static_cast<std::int32_t> (std::floor (h));
        const double phase = h - i;
        const std::int64_t first = static_cast<std::int64_t> (i) - hw + 1;
        // Taps whose input index lies inside [0, count).
        const auto jBegin = static_cast<std::int32_t> (std::clamp<std::int64_t> (-first, 0, taps));
        const auto jEnd = static_cast<std::int32_t> (std::clamp<std::int64_t> (count - first, 0, taps));

        double acc = 0.0;
        double wsum = 0.0;
        detail::PhaseMemo::Lookup lookup;
        // From 0 up, h minus its floor is exact, so equal phases mean equal distances at every tap
        // and a stored row fits bit for bit. Below 0 the subtraction can round, so those outputs
        // are computed directly and, with room left false, not stored. At ratio 2 the phases are
        // just 0.25 and 0.75.
        if (i >= 0)
            lookup = memo.find (phase);

        if (lookup.row != nullptr)
        {
            for (std::int32_t j = jBegin; j < jEnd; ++j)
                acc += samples[first + j] * lookup.row[j];
            wsum = lookup.row[taps];
        }
        else
        {
            // Runs over taps outside the input as well, because the row may serve a later output
            // where they lie inside. Their weights count in wsum too, so input beyond the ends
            // acts as silence.
            for (std::int32_t j = 0; j < taps; ++j)
            {
                const auto idx = first + j;
                const double d = h - static_cast<double> (idx);
                // At distance 0 the quotient would be 0/0; 2 * fc is its limit.
                const double sinc = std::fabs (d) < 1e-12 ? 2.0 * fc : std::sin (2.0 * kPi * fc * d) / (kPi * d);
                const double u = d / hw;
                const double window = std::fabs (u) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - u * u)) / i0Beta : 0.0;
                const double weight = sinc * window;
                if (j >= jBegin && j < jEnd)
                    acc += samples[idx] * weight;
                wsum += weight;
                if (lookup.room)
                    scratch[static_cast<std::size_t> (j)] = weight;
            }
            if (lookup.room)
            {
                scratch[static_cast<std::size_t> (taps)] = wsum;
                memo.insert (lookup, scratch.data());
            }
        }

        // Dividing by the weight sum gives a constant input a gain of one wherever all taps lie
        // inside it.
        out[static_cast<std::size_t> (e)] = wsum == 0.0 ? 0.0f : static_cast<float> (acc / wsum);
    }
    return out;
}

std::vector<double> resample (const std::vector<float>& samples, double srcRate, double dstRate)
{
    // A NaN rate fails this comparison and is refused further on, giving an empty list.
    if (std::fabs (srcRate - dstRate) < 1.0)
        return std::vector<double> (samples.begin(), samples.end());
    if (samples.size() >= kMostInputSamples)
        return {};
    const auto narrow = resampleSinc (samples.data(), static_cast<std::int32_t> (samples.size()), srcRate, dstRate,
                                      kProgramKernel);
    return std::vector<double> (narrow.begin(), narrow.end());
}

std::vector<float> resampleFloat (const std::vector<float>& samples, double srcRate, double dstRate)
{
    if (dstRate <= 0.0)
        dstRate = srcRate;
    if (std::fabs (srcRate - dstRate) < 1.0)
        return samples;
    // The doubles were widened from floats, so narrowing them again loses nothing.
    const auto wide = resample (samples, srcRate, dstRate);
    return std::vector<float> (wide.begin(), wide.end());
}
}
