/*
 * Finds where an impulse response starts and shifts its samples so that this point lands on a
 * given index. Both irOnset overloads run the same template, so float and double IRs follow one
 * rule. alignOnset cuts first and measures the onset on what is left, so a peak beyond the cut has
 * no say in the shift.
 */
#include "audio/IrAlign.h"

#include <algorithm>
#include <cmath>

namespace vesk::irimport
{
namespace
{
// The run before the peak counts down to 1% of it; the onset keeps 8 samples of lead-in.
constexpr double kRunFraction = 0.01;
constexpr std::int64_t kLeadIn = 8;

template <typename Sample>
std::int64_t onsetOf (std::span<const Sample> ir)
{
    std::size_t peakAt = 0;
    double peak = 0.0;
    for (std::size_t i = 0; i < ir.size(); ++i)
    {
        const double magnitude = std::fabs (static_cast<double> (ir[i]));
        // The strict comparison keeps the first of several equal peaks, and a NaN never passes it.
        if (magnitude > peak)
        {
            peak = magnitude;
            peakAt = i;
        }
    }
    if (! (peak > 0.0))
        return 0;

    auto start = peakAt;
    // With a peak of 1.0 at index 100 and every sample from 90 to 100 at 0.01 or more, but 89
    // below it, start stops at 90 and the onset is 82.
    while (start > 0 && std::fabs (static_cast<double> (ir[start - 1])) >= kRunFraction * peak)
        --start;
    const auto s = static_cast<std::int64_t> (start);
    return s >= kLeadIn ? s - kLeadIn : 0;
}
}

std::int64_t irOnset (std::span<const double> ir)
{
    return onsetOf (ir);
}

std::int64_t irOnset (std::span<const float> ir)
{
    return onsetOf (ir);
}

std::vector<double> alignOnset (std::vector<double> ir, std::int64_t target, double rate, double seconds)
{
    const auto most = std::max<long long> (0, std::llround (rate * seconds));
    if (static_cast<long long> (ir.size()) > most)
        ir.resize (static_cast<std::size_t> (most));
    if (target < 0 || ir.empty())
        return ir;

    const auto shift = target - irOnset (std::span<const double> (ir));
    if (shift == 0)
        return ir;

    const auto length = static_cast<std::int64_t> (ir.size());
    // An onset of 82 and a target of 100 shift by 18: the result grows by 18 samples, but not past
    // most, where the tail is dropped instead.
    const auto newLength = std::min<std::int64_t> (shift > 0 ? length + shift : length, most);
    std::vector<double> out (static_cast<std::size_t> (newLength), 0.0);
    for (std::int64_t j = 0; j < newLength; ++j)
    {
        const auto from = j - shift;
        if (from >= 0 && from < length)
            out[static_cast<std::size_t> (j)] = ir[static_cast<std::size_t> (from)];
    }
    return out;
}
}
