/*
 * Turns impulse responses into level curves over logarithmically spaced frequencies and shows
 * where a mix of them reinforces or cancels. A response is padded with zeros, transformed and
 * averaged in a band around each point. For a mix, each strip is processed once, drawn with its
 * gain and summed; the sum before the master is then set against the strips' added powers. One
 * call uses the same rate and options for all its curves, so they can be compared index by index.
 */
#include "kit/blend/Curves.h"

#include "kit/blend/Mixer.h"
#include "kit/convolution/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace korvell::blend
{
namespace
{
constexpr double kDefaultSmoothing = 12.0;
constexpr double kFinestSmoothing = 96.0;
// Keeps log10 finite for a silent band; a band whose power is not finite reads kSilentDb.
constexpr double kPowerFloor = 1e-20;
constexpr double kSilentDb = -200.0;
// A curve whose highest point is not above this is silence and is not normalised.
constexpr double kLeastNormalisedDb = -199.0;
constexpr double kLeastSummedPower = 1e-19;
constexpr double kDefaultHighPassHz = 80.0;
constexpr double kDefaultLowPassHz = 8000.0;

std::size_t powerOfTwoAtLeast (std::size_t n) noexcept
{
    std::size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// One NaN setting could spread through the sum into the whole mix, so non-finite values become
// neutral ones. Finite values pass unchanged, even outside the range of the controls.
StripParams sanitised (StripParams s) noexcept
{
    s.gainDb = finiteOr (s.gainDb, 0.0);
    s.phaseDeg = finiteOr (s.phaseDeg, 0.0);
    s.shiftMs = finiteOr (s.shiftMs, 0.0);
    s.hpf.hz = finiteOr (s.hpf.hz, kDefaultHighPassHz);
    s.lpf.hz = finiteOr (s.lpf.hz, kDefaultLowPassHz);
    return s;
}

MasterParams sanitised (MasterParams m) noexcept
{
    m.gainDb = finiteOr (m.gainDb, 0.0);
    m.hpf.hz = finiteOr (m.hpf.hz, kDefaultHighPassHz);
    m.lpf.hz = finiteOr (m.lpf.hz, kDefaultLowPassHz);
    return m;
}
}

// The buffer serves as both transform input and result, so a caller that keeps it between calls
// saves allocations. Samples beyond the transform length are ignored, and a null pointer reads as
// silence.
void magnitudeSpectrum (const double* samples, std::size_t count, std::size_t size, std::vector<double>& work)
{
    if (size <= 1)
    {
        work.clear();
        return;
    }
    const std::size_t n = powerOfTwoAtLeast (size);
    // n complex values, two doubles each (real first, as std::complex lays them out).
    work.assign (2 * n, 0.0);
    const std::size_t used = samples == nullptr ? 0 : std::min (count, n);
    for (std::size_t i = 0; i < used; ++i)
        work[2 * i] = samples[i];
    convolution::detail::fft (reinterpret_cast<std::complex<double>*> (work.data()), n, -1);

    // Bin k's magnitude goes to k, below the bins 2k and 2k + 1 still to be read.
    for (std::size_t k = 0; k < n / 2; ++k)
        work[k] = std::hypot (work[2 * k], work[2 * k + 1]);
    // The input is real, so the upper half of the spectrum mirrors the lower and is dropped.
    work.resize (n / 2);
}

std::vector<double> magnitudeSpectrum (const double* samples, std::size_t count, std::size_t size)
{
    std::vector<double> magnitudes;
    magnitudeSpectrum (samples, count, size, magnitudes);
    // The transform needed 2n doubles and the result holds n / 2, so the spare room is offered
    // back.
    magnitudes.shrink_to_fit();
    return magnitudes;
}

std::vector<double> logResponse (const float* samples, std::size_t count, double rate, const CurveOptions& options)
{
    constexpr std::size_t kLeastSamples = 8;
    // The negated comparisons also refuse NaN frequencies, which a plain "less or equal" test
    // would let through.
    if (samples == nullptr || count < kLeastSamples || ! std::isfinite (rate) || ! (rate > 0.0)
        || ! (options.fLowHz > 0.0) || ! (options.fLowHz < options.fHighHz))
        return {};

    const double d = (std::isfinite (options.smoothing) && options.smoothing > 0.0) ? options.smoothing
                                                                                     : kDefaultSmoothing;
    const double fTop = std::min (rate / 2.0, options.fHighHz);
    if (options.fLowHz >= fTop)
        return {};

    std::vector<double> wide (count);
    // A single non-finite sample would spoil every bin of the transform, so it counts as silence.
    for (std::size_t i = 0; i < count; ++i)
        wide[i] = std::isfinite (samples[i]) ? samples[i] : 0.0;

    const std::size_t m = powerOfTwoAtLeast (std::max<std::size_t> (powerOfTwoAtLeast (count),
                                                                    static_cast<std::size_t> (options.minFftSize)));
    const auto mag = magnitudeSpectrum (wide.data(), count, m);
    if (mag.size() < 2)
        return {};
    // Padding makes the bins finer: 48 kHz over 8192 points gives about 5.86 Hz per bin.
    const double df = rate / static_cast<double> (m);
    const auto lastBin = static_cast<double> (mag.size() - 1);

    // Each point covers [f / t, f * t]: 1/d octave.
    const double t = d < 1.0 ? std::sqrt (2.0) : std::pow (2.0, 1.0 / (2.0 * std::min (d, kFinestSmoothing)));
    // At least two points keep the divisor points - 1 above zero.
    const std::int32_t points = options.points >= 3 ? options.points : 2;

    std::vector<double> curve (static_cast<std::size_t> (points));
    for (std::int32_t i = 0; i < points; ++i)
    {
        // Equal steps are equal ratios: four points from 20 Hz to 20 kHz fall at 20, 200, 2000 and
        // 20000 Hz.
        const double f = options.fLowHz * std::pow (fTop / options.fLowHz, static_cast<double> (i) / (points - 1));
        // The zero-frequency bin is never used.
        const double lo = std::clamp (std::floor (f / t / df), 1.0, lastBin);
        // Rounding outwards leaves at least one bin in the narrow low bands, so the mean has a
        // divisor. At 1 kHz with d 12 and 5.86 Hz bins, the band from 971.5 to 1029.3 Hz takes
        // bins 165 to 176.
        const double hi = std::max (std::min (std::ceil (f * t / df), lastBin), lo);
        const auto loBin = static_cast<std::size_t> (lo);
        const auto hiBin = static_cast<std::size_t> (hi);
        double sum = 0.0;
        for (std::size_t k = loBin; k <= hiBin; ++k)
            sum += mag[k] * mag[k];
        const double mean = sum / static_cast<double> (hiBin - loBin + 1);
        curve[static_cast<std::size_t> (i)] = std::isfinite (sum) ? 10.0 * std::log10 (mean + kPowerFloor) : kSilentDb;
    }

    if (options.normalise)
    {
        const double top = *std::max_element (curve.begin(), curve.end());
        if (std::isfinite (top) && top > kLeastNormalisedDb)
            for (auto& v : curve)
                v -= top;
    }
    return curve;
}

std::vector<double> logResponse (const std::vector<float>& samples, double rate, const CurveOptions& options)
{
    return logResponse (samples.data(), samples.size(), rate, options);
}

MixCurves mixCurves (const std::vector<float>* irs, std::size_t irCount, const StripParams* stripsIn,
                     std::size_t stripCount, const MasterParams& masterIn, double rate, const CurveOptions& optionsIn)
{
    // The count is tested before irs is read. Refusing empty responses here is what allows
    // impulse[0] further down.
    if (irCount == 0 || ! std::isfinite (rate) || ! (rate > 0.0) || stripCount != irCount
        || std::any_of (irs, irs + irCount, [] (const std::vector<float>& ir) { return ir.empty(); }))
        return {};

    std::vector<StripParams> strips (stripsIn, stripsIn + stripCount);
    for (auto& s : strips)
        s = sanitised (s);
    const auto master = sanitised (masterIn);
    auto options = optionsIn;
    // Normalising would shift each curve by its own amount and make their levels incomparable, so
    // it is off whatever the caller asked for.
    options.normalise = false;

    // Each strip is processed once; its curve, the mix and the mix before the master all read it.
    MixCurves curves;
    const bool solo = anySoloed (strips.data(), strips.size());
    std::vector<std::vector<float>> processed (irCount);
    for (std::size_t i = 0; i < irCount; ++i)
    {
        processed[i] = applyStrip (irs[i], strips[i], rate);
        // The gain goes on a copy, so sumHeard receives the strip just as applyStrip returned it.
        auto gained = processed[i];
        const auto g = static_cast<float> (std::pow (10.0, strips[i].gainDb / 20.0));
        for (auto& v : gained)
            v *= g;
        curves.strips.push_back (logResponse (gained, rate, options));
        curves.audible.push_back (isHeard (strips[i], solo));
    }

    const auto premaster = detail::sumHeard (processed.data(), strips.data(), irCount, irs[0].size());
    auto mastered = premaster;
    detail::applyMaster (mastered, master, rate);
    curves.mix = logResponse (mastered, rate, options);
    // Without a mix curve the result still carries the strips and audible flags, but no
    // interference.
    if (curves.mix.empty())
        return curves;

    const auto pre = logResponse (premaster, rate, options);
    curves.interference.assign (curves.mix.size(), 0.0);
    for (std::size_t j = 0; j < curves.mix.size(); ++j)
    {
        const double base = j < pre.size() ? pre[j] : curves.mix[j];
        double power = 0.0;
        bool summed = false;
        for (std::size_t k = 0; k < irCount; ++k)
        {
            if (! curves.audible[k] || curves.strips[k].size() <= j)
                continue;
            // Adding powers gives the level to expect without any phase relation. Two equal strips
            // at 0 dB give about 3 dB; fully in phase they reach about 6 dB, so the interference
            // reads +3, and where they cancel it turns negative.
            power += std::pow (10.0, curves.strips[k][j] / 10.0);
            summed = true;
        }
        // A silent strip reads -200 dB, a power of 1e-20, so a point where the heard strip is
        // silent stays at 0 instead of comparing noise floors.
        if (summed && power > kLeastSummedPower)
            curves.interference[j] = base - 10.0 * std::log10 (power);
    }

    // Fade the interference where the master cuts, so it does not point at frequencies no one hears.
    if (highPassActive (master.hpf) || lowPassActive (master.lpf))
    {
        // A unit impulse run through the filters alone yields their response, without the master's
        // gain.
        std::vector<float> impulse (irs[0].size(), 0.0f);
        impulse[0] = 1.0f;
        applyFilters (impulse, master.hpf, master.lpf, rate);
        const auto mf = logResponse (impulse, rate, options);
        // Only cuts count, as the cap at 0 dB keeps the factor at 1 or below. Where the master is
        // 20 dB down, an interference of -12 dB shrinks to -1.2.
        for (std::size_t j = 0; j < std::min (mf.size(), curves.interference.size()); ++j)
            curves.interference[j] *= std::pow (10.0, std::min (mf[j], 0.0) / 20.0);
    }
    return curves;
}

MixCurves mixCurves (const std::vector<std::vector<float>>& irs, const std::vector<StripParams>& strips,
                     const MasterParams& master, double rate, const CurveOptions& options)
{
    return mixCurves (irs.data(), irs.size(), strips.data(), strips.size(), master, rate, options);
}
}
