/*
 * Renders several IRs into one. renderMix sends each heard strip's IR through applyStrip,
 * detail::sumHeard adds the results at their gains, and detail::applyMaster works on the sum.
 * renderMix and sumHeard each derive the solo state from the same strips, so an IR left
 * unprocessed is not read either. No state outlives a call: every filter pass starts from silence
 * and runs over the whole list. Neutral phase, filter, shift and master gain settings skip their
 * step instead of running it, which keeps rounding out of the samples.
 */
#include "kit/blend/Mixer.h"

#include "kit/convolution/Convolve.h"
#include "kit/convolution/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace korvell::blend
{
namespace
{
constexpr double kPi = 3.141592653589793;
// Below half a degree a rotation is inaudible and skipped.
constexpr double kLeastPhaseDeg = 0.5;
// At or below 5 microseconds (a quarter sample at 48 kHz) a shift is skipped.
constexpr double kLeastShiftMs = 0.005;
// Guards direct calls of shiftFractional; applyStrip's limit in milliseconds is far coarser at
// audio rates (0.24 samples at 48 kHz).
constexpr double kLeastShiftSamples = 1e-4;
// Filters at the ends of their ranges (20 Hz, 20 kHz) count as off.
constexpr double kHighPassOffAtOrBelowHz = 20.5;
constexpr double kLowPassOffAtOrAboveHz = 19999.5;
// A gain this close to unity is skipped, so 0 dB leaves the samples bit-identical.
constexpr double kUnityTolerance = 1e-9;
// Each order of a filter steepens its slope by 6 dB per octave.
constexpr int kDbPerOrder = 6;

double gainFactor (double gainDb) noexcept
{
    // 0 dB gives exactly 1, -6 dB about 0.501, -20 dB 0.1.
    return std::pow (10.0, gainDb / 20.0);
}

// A discretised RC stage; hz and rate must be above 0, which filter checks. At 48 kHz and 1000 Hz,
// rc is about 159.2 us and dt 20.8 us, so a is about 0.884 and b about 0.116. The state stays in
// double, so rounding a stored sample to float is not fed back.
void onePole (std::vector<float>& samples, Pass pass, double rate, double hz) noexcept
{
    const double rc = 1.0 / (2.0 * kPi * hz);
    const double dt = 1.0 / rate;
    double yPrev = 0.0;
    if (pass == Pass::high)
    {
        const double a = rc / (rc + dt);
        double xPrev = 0.0;
        for (auto& sample : samples)
        {
            const double x = sample;
            // Only changes of the input get in, and the output decays by a per sample: a step from
            // 0 to 1 gives a, a*a and so on down to 0.
            yPrev = a * (yPrev + x - xPrev);
            xPrev = x;
            sample = static_cast<float> (yPrev);
        }
    }
    else
    {
        const double b = dt / (rc + dt);
        for (auto& sample : samples)
        {
            // Moves the fraction b of the way to the input, so a constant input is reached at
            // unity gain.
            yPrev = yPrev + b * (static_cast<double> (sample) - yPrev);
            sample = static_cast<float> (yPrev);
        }
    }
}

// order/2 cookbook biquads of an order-N Butterworth response, lowest Q first.
void butterworth (std::vector<float>& samples, Pass pass, int order, double rate, double hz) noexcept
{
    const double w0 = 2.0 * kPi * hz / rate;
    const double sinW0 = std::sin (w0);
    const double cosW0 = std::cos (w0);
    for (int k = 0; k < order / 2; ++k)
    {
        // These Qs together put the cut-off 3 dB down: order 2 has the single Q 0.707; order 4 has
        // 0.541 and 1.307, whose product is again 0.707.
        const double q = 1.0 / (2.0 * std::cos ((2 * k + 1) * kPi / (2.0 * order)));
        const double alpha = sinW0 / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Dividing by a0 here spares the loop a division. The low-pass coefficients give gain 1 at
        // zero frequency, the high-pass ones at Nyquist.
        const double b0 = (pass == Pass::low ? (1.0 - cosW0) / 2.0 : (1.0 + cosW0) / 2.0) / a0;
        const double b1 = (pass == Pass::low ? 1.0 - cosW0 : -(1.0 + cosW0)) / a0;
        const double b2 = b0;
        const double a1 = -2.0 * cosW0 / a0;
        const double a2 = (1.0 - alpha) / a0;

        // Each biquad is a pass of its own over the previous one's output, so its state starts at
        // zero again.
        double s1 = 0.0;
        double s2 = 0.0;
        for (auto& sample : samples)
        {
            const double x = sample;
            const double y = b0 * x + s1;
            // s1 takes the s2 of the previous sample, so it must be updated before s2 is.
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            sample = static_cast<float> (y);
        }
    }
}
}

bool isHeard (const StripParams& strip, bool anySolo) noexcept
{
    return anySolo ? strip.solo : ! strip.mute;
}

bool anySoloed (const StripParams* strips, std::size_t count) noexcept
{
    // A strip that is both soloed and muted still counts as soloed.
    return std::any_of (strips, strips + count, [] (const StripParams& s) { return s.solo; });
}

bool highPassActive (const FilterParams& hpf) noexcept
{
    return hpf.on && hpf.slopeDb != 0 && hpf.hz > kHighPassOffAtOrBelowHz;
}

bool lowPassActive (const FilterParams& lpf) noexcept
{
    return lpf.on && lpf.slopeDb != 0 && lpf.hz < kLowPassOffAtOrAboveHz;
}

void applyFilters (std::vector<float>& samples, const FilterParams& hpf, const FilterParams& lpf, double rate) noexcept
{
    if (highPassActive (hpf))
        filter (samples, Pass::high, hpf.slopeDb, rate, hpf.hz);
    if (lowPassActive (lpf))
        filter (samples, Pass::low, lpf.slopeDb, rate, lpf.hz);
}

void filter (std::vector<float>& samples, Pass pass, int slopeDb, double rate, double hz) noexcept
{
    // The comparisons are negated so that a NaN frequency or rate also returns here.
    if (slopeDb <= 0 || samples.empty() || ! (hz > 0.0) || ! (hz < rate / 2.0))
        return;
    if (slopeDb == kDbPerOrder)
    {
        onePole (samples, pass, rate, hz);
        return;
    }
    const int order = slopeDb / kDbPerOrder;
    // 12 dB gives order 2 (one biquad), 24 dB order 4 (two); 18 dB gives order 3 and is refused,
    // as butterworth builds pairs only. A slope of 3 would give order 0, which is even, so it
    // needs the test of its own.
    if (slopeDb < kDbPerOrder || order % 2 != 0)
        return;
    butterworth (samples, pass, order, rate, hz);
}

void rotatePhase (std::vector<float>& samples, double degrees)
{
    if (samples.empty() || std::fabs (degrees) < kLeastPhaseDeg)
        return;

    // The smallest power of two that holds the list: 3000 samples take 4096, the rest zeros. 4096
    // samples get no padding, so what the rotation spreads past one end comes back at the other.
    std::size_t n = 1;
    while (n < samples.size())
        n <<= 1;
    const double radians = degrees * kPi / 180.0;
    const double s = std::sin (radians);
    const double c = std::cos (radians);

    std::vector<std::complex<double>> x (n);
    for (std::size_t i = 0; i < samples.size(); ++i)
        x[i] = { samples[i], 0.0 };
    convolution::detail::fft (x, -1);

    // The analytic signal's imaginary part: positive frequencies turned by -90 degrees, negative
    // ones by +90, zero frequency and Nyquist removed.
    x[0] = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k)
    {
        // Multiplying by -i turns re + i im into im - i re. The input is real, so bins k and n - k
        // are conjugates; turning them opposite ways keeps them so, and the inverse comes out
        // real.
        x[k] = { x[k].imag(), -x[k].real() };
        x[n - k] = { -x[n - k].imag(), x[n - k].real() };
    }
    // For a single sample n / 2 is 0, so this is bin 0 again and stays inside the list.
    x[n / 2] = 0.0;
    convolution::detail::fft (x, +1);

    // The forward and inverse transforms together multiply by n.
    const double scale = static_cast<double> (n);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double hx = x[i].real() / scale;
        // For a cosine hx is the sine, so this is cos (wt + radians): positive degrees advance the
        // phase and 180 flips the sign. Zero frequency and Nyquist have no hx and are only scaled
        // by c, so 90 degrees removes them.
        samples[i] = static_cast<float> (samples[i] * c - hx * s);
    }
}

std::vector<float> shiftFractional (const std::vector<float>& samples, double shiftSamples)
{
    // NaN must leave here: it would pass through clamp and reach the integer cast. Infinities are
    // limited below.
    if (std::isnan (shiftSamples) || std::fabs (shiftSamples) < kLeastShiftSamples)
        return samples;

    // A shift beyond the list's length moves everything outside; limiting it keeps the
    // positions integral without changing any output.
    const auto length = static_cast<std::int64_t> (samples.size());
    const double limit = static_cast<double> (length) + 2.0;
    shiftSamples = std::clamp (shiftSamples, -limit, limit);

    std::vector<float> out (samples.size());
    for (std::int64_t i = 0; i < length; ++i)
    {
        // Reads backwards from the output: with a shift of 1.25, output 2 lies at p = 0.75 and
        // takes a quarter of sample 0 and three quarters of sample 1.
        const double p = static_cast<double> (i) - shiftSamples;
        const double floorP = std::floor (p);
        const auto k = static_cast<std::int64_t> (floorP);
        const double a = (k >= 0 && k < length) ? samples[static_cast<std::size_t> (k)] : 0.0;
        // k = -1 is let in because its right neighbour is sample 0: a shift of 0.5 makes output 0
        // half of sample 0.
        const double b = (k >= -1 && k + 1 < length) ? samples[static_cast<std::size_t> (k + 1)] : 0.0;
        out[static_cast<std::size_t> (i)] = static_cast<float> (a + (b - a) * (p - floorP));
    }
    return out;
}

std::vector<float> applyStrip (const std::vector<float>& ir, const StripParams& strip, double rate)
{
    auto out = ir;
    rotatePhase (out, strip.phaseDeg);
    applyFilters (out, strip.hpf, strip.lpf, rate);
    // 0.5 ms at 48 kHz is 24 samples; a negative shift moves the IR earlier.
    if (std::fabs (strip.shiftMs) > kLeastShiftMs)
        out = shiftFractional (out, rate * strip.shiftMs / 1000.0);
    return out;
}

namespace detail
{
std::vector<float> sumHeard (const std::vector<float>* processed, const StripParams* strips, std::size_t count,
                             std::size_t length)
{
    std::vector<float> mix (length, 0.0f);
    const bool solo = anySoloed (strips, count);
    for (std::size_t j = 0; j < count; ++j)
    {
        if (! isHeard (strips[j], solo))
            continue;
        const double g = gainFactor (strips[j].gainDb);
        const auto& y = processed[j];
        // A longer IR is cut at the mix's length; a shorter one adds nothing to the rest.
        const std::size_t n = std::min (length, y.size());
        for (std::size_t k = 0; k < n; ++k)
            mix[k] += static_cast<float> (y[k] * g);
    }
    return mix;
}

void applyMaster (std::vector<float>& mix, const MasterParams& master, double rate) noexcept
{
    const double g = gainFactor (master.gainDb);
    if (std::fabs (g - 1.0) > kUnityTolerance)
    {
        const auto gain = static_cast<float> (g);
        for (auto& sample : mix)
            sample *= gain;
    }
    applyFilters (mix, master.hpf, master.lpf, rate);
}
}

std::vector<float> renderMix (const std::vector<float>* irs, std::size_t irCount, const StripParams* strips,
                              std::size_t stripCount, const MasterParams& master, double rate,
                              ApplyMaster applyMaster)
{
    // Also keeps irs[0] below valid.
    if (irCount == 0 || irCount != stripCount)
        return {};

    const bool solo = anySoloed (strips, stripCount);
    std::vector<std::vector<float>> processed (irCount);
    // Strips that are not heard keep an empty list, which holds their position for sumHeard.
    for (std::size_t j = 0; j < irCount; ++j)
        if (isHeard (strips[j], solo))
            processed[j] = applyStrip (irs[j], strips[j], rate);

    // The first IR sets the length even when its strip is muted: IRs of 1000 and 3000 samples give
    // 1000.
    auto mix = detail::sumHeard (processed.data(), strips, stripCount, irs[0].size());
    if (applyMaster == ApplyMaster::yes)
        detail::applyMaster (mix, master, rate);
    return mix;
}

std::vector<float> renderMix (const std::vector<std::vector<float>>& irs, const std::vector<StripParams>& strips,
                              const MasterParams& master, double rate, ApplyMaster applyMaster)
{
    return renderMix (irs.data(), irs.size(), strips.data(), strips.size(), master, rate, applyMaster);
}

std::vector<float> convolveFloat (const std::vector<float>& a, const std::vector<float>& b)
{
    const std::vector<double> wideA (a.begin(), a.end());
    const std::vector<double> wideB (b.begin(), b.end());
    const auto wide = convolution::convolve (wideA, wideB);
    return std::vector<float> (wide.begin(), wide.end());
}
}
