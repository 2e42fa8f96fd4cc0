/*
 * Builds a logarithmic sine sweep and the inverse that turns a recording of it into an impulse
 * response. makeSweep first brings the parameters into range with clamped, then generateSweep
 * fills in the samples, the inverse and the derived numbers. generateSweep does no checks of its
 * own and needs f2 above f1 and both above 0.
 */
#include "audio/Sweep.h"

#include "kit/convolution/Convolve.h"

#include <algorithm>
#include <cmath>

namespace qz
{
namespace
{
constexpr double kPi = 3.141592653589793;
// Below 3 kHz no useful sweep fits; such a rate is a fault of the caller.
constexpr double kLowestRate = 3000.0;
constexpr double kDefaultRate = 48000.0;
constexpr double kDefaultLevel = 0.5;
// 24 dB above full scale: the most a test signal may ask for.
constexpr double kHighestLevel = 16.0;
constexpr double kDefaultF1 = 20.0;
constexpr double kLowestF1 = 1.0;
// The start stays below half the band so the sweep spans at least a little over an octave.
constexpr double kHighestF1OfNyquist = 0.45;
constexpr double kHighestF2OfNyquist = 0.999;
constexpr double kDefaultSeconds = 1.0;
constexpr double kLeastSweepSamples = 16.0;
constexpr double kLongestSeconds = 60.0;
// The two fades never overlap.
constexpr double kLongestFadeOfSweep = 0.49;

bool finite (double v) noexcept
{
    return std::isfinite (v);
}

Sweep clamped (const SweepParams& p) noexcept
{
    Sweep s;
    // A rate that is too low is replaced by the default, not raised to the limit.
    s.sampleRate = (finite (p.sampleRate) && p.sampleRate >= kLowestRate) ? p.sampleRate : kDefaultRate;
    const double nyquist = s.sampleRate / 2.0;

    s.level = (finite (p.level) && p.level > 0.0) ? std::min (p.level, kHighestLevel) : kDefaultLevel;

    s.f1 = (finite (p.f1) && p.f1 > 0.0) ? p.f1 : kDefaultF1;
    if (s.f1 < kLowestF1)
        s.f1 = kLowestF1;
    s.f1 = std::min (s.f1, kHighestF1OfNyquist * nyquist);

    // Compared with the clamped f1, so f1 must be settled first. With f1 at 20, a missing or lower
    // f2 becomes 200. The steps below keep f2 above f1, without which the logarithm in
    // generateSweep would be 0 and divide by it.
    s.f2 = (finite (p.f2) && p.f2 > s.f1) ? p.f2 : 10.0 * s.f1;
    const double narrowest = 1.0001 * s.f1 + 1.0;
    s.f2 = s.f2 < narrowest ? narrowest : std::min (s.f2, kHighestF2OfNyquist * nyquist);

    s.sweepSeconds = (finite (p.sweepSeconds) && p.sweepSeconds > 0.0) ? p.sweepSeconds : kDefaultSeconds;
    const double shortest = kLeastSweepSamples / s.sampleRate;
    s.sweepSeconds = s.sweepSeconds < shortest ? shortest : std::min (s.sweepSeconds, kLongestSeconds);

    s.fadeSeconds = (finite (p.fadeSeconds) && p.fadeSeconds >= 0.0)
                        ? std::min (p.fadeSeconds, kLongestFadeOfSweep * s.sweepSeconds)
                        : 0.0;
    s.tailSeconds = (finite (p.tailSeconds) && p.tailSeconds >= 0.0) ? std::min (p.tailSeconds, kLongestSeconds) : 0.0;
    return s;
}
}

void generateSweep (Sweep& s)
{
    // From 20 to 20000 Hz in one second, k is ln 1000, about 6.91, and l about 0.145 s, the time
    // in which the frequency grows by a factor of e.
    const double k = std::log (s.f2 / s.f1);
    const double l = s.sweepSeconds / k;
    const auto n = std::llround (s.sampleRate * s.sweepSeconds);
    const auto tail = std::llround (s.tailSeconds * s.sampleRate);
    const auto fade = std::llround (s.fadeSeconds * s.sampleRate);
    s.rateConstant = l;
    s.sweepSamples = n;

    // The tail stays at zero, leaving time for the response to die away.
    s.samples.assign (static_cast<std::size_t> (n + tail), 0.0);
    for (long long i = 0; i < n; ++i)
    {
        // Raised-cosine fades: the weight is 0 at the first and the last sweep sample and near 1
        // where each fade meets the middle.
        double w = 1.0;
        if (fade > 0 && i < fade)
            w = 0.5 * (1.0 - std::cos (kPi * static_cast<double> (i) / static_cast<double> (fade)));
        else if (fade > 0 && i >= n - fade)
            w = 0.5 * (1.0 - std::cos (kPi * static_cast<double> (n - 1 - i) / static_cast<double> (fade)));
        // The integral of f1 * exp (t / l), so the frequency runs from f1 to f2 without jumps in
        // phase.
        const double phase = 2.0 * kPi * s.f1 * l * (std::exp (static_cast<double> (i) / (s.sampleRate * l)) - 1.0);
        s.samples[static_cast<std::size_t> (i)] = s.level * w * std::sin (phase);
    }

    // The time-reversed sweep weighted up toward its end, so the product of the two spectra is flat.
    s.inverse.assign (static_cast<std::size_t> (n), 0.0);
    // The weight follows the sweep's frequency, from 1 at its start to nearly f2 / f1 at its end,
    // since a logarithmic sweep spends less time on each hertz as it rises.
    for (long long j = 0; j < n; ++j)
        s.inverse[static_cast<std::size_t> (n - 1 - j)]
            = s.samples[static_cast<std::size_t> (j)] * std::exp (k * static_cast<double> (j) / static_cast<double> (n));

    // Convolving the sweep with its own inverse shows the peak that an unchanged signal would
    // give. Scaling the inverse by it makes that peak 1 whatever the level.
    const auto wire = korvell::convolution::convolve (s.samples.data(), static_cast<std::size_t> (n), s.inverse.data(),
                                                      s.inverse.size());
    double peak = 0.0;
    for (const double v : wire)
        peak = std::max (peak, std::fabs (v));
    if (peak > 0.0)
    {
        const double scale = 1.0 / peak;
        for (auto& v : s.inverse)
            v *= scale;
    }
}

Sweep makeSweep (const SweepParams& params)
{
    auto sweep = clamped (params);
    generateSweep (sweep);
    return sweep;
}
}
