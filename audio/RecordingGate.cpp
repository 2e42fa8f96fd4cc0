/*
 * Judges whether a recorded sweep is usable from its clipping, its noise and how far the
 * deconvolved impulse stands out. analyse does the work for both forms of analyseRecording, which
 * differ in the deconvolution they pass in. It checks the input, measures level and SNR on the raw
 * samples, then deconvolves and looks for the impulse. One list holds the SNR's transforms and
 * later the response, so that order matters. gateRecording goes from plain settings through the
 * analysis to the report that toReport builds.
 */
#include "audio/RecordingGate.h"

#include "kit/blend/Align.h"
#include "kit/blend/Curves.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qz
{
namespace
{
constexpr double kSilenceDbfs = -120.0;
// The deconvolved response before the impulse: an eighth of it, at most 2000 values.
constexpr std::size_t kMostStartValues = 1999;
// Keeps the detection ratio finite when the response starts with exact zeros.
constexpr double kRatioFloor = 1e-12;
// Recordings shorter than this are too short to tell the sweep from the noise after it.
constexpr std::size_t kLeastSnrSamples = 4096;
// Short slices are transformed at this size at least, so a bin at 48000 Hz is never wider than
// about 11.7 Hz.
constexpr std::size_t kLeastSnrTransform = 4096;
// Keeps the SNR finite for silence.
constexpr double kPowerFloor = 1e-30;
// The sweep's middle (15% to 55% of the recording) against the end of the tail (90% to 100%).
constexpr double kSignalFrom = 0.15;
constexpr double kSignalTo = 0.55;
constexpr double kNoiseFrom = 0.90;

// The unscaled spectral energy of a slice between two band edges; work holds the transform.
double bandEnergy (const double* slice, std::size_t length, double rate, double lowHz, double highHz,
                   std::vector<double>& work)
{
    if (length == 0 || ! (rate > 0.0))
        return 0.0;
    std::size_t n = 1;
    while (n < length)
        n <<= 1;
    n = std::max (n, kLeastSnrTransform);
    korvell::blend::magnitudeSpectrum (slice, length, n, work);
    const auto& magnitudes = work;
    const double binWidth = rate / static_cast<double> (n);
    const double half = rate / 2.0;
    // An edge that is not finite opens the band to 0 Hz or to half the rate. The clamp also keeps
    // negative or huge values out of the casts to bin numbers below.
    const double low = std::clamp (std::isfinite (lowHz) ? lowHz : 0.0, 0.0, half);
    const double high = std::clamp (std::isfinite (highHz) ? highHz : half, 0.0, half);
    // Rounds inward, so only bins within the edges count: 100 to 6000 Hz at 48000 Hz and 4096
    // points takes bins 9 to 512. A low edge above the high one sums nothing.
    const auto kLow = static_cast<std::size_t> (std::ceil (low / binWidth));
    const auto kHigh = static_cast<std::size_t> (std::floor (high / binWidth));
    double energy = 0.0;
    for (std::size_t k = kLow; k <= kHigh && k < magnitudes.size(); ++k)
        energy += magnitudes[k] * magnitudes[k];
    return energy;
}

// deconvolve gives the recording convolved with the sweep's inverse, into h, which holds the
// SNR's transforms before it.
template <typename Deconvolve>
RecordingAnalysis analyse (const double* samples, std::size_t count, const GateParams& params, double rate,
                           Deconvolve&& deconvolve, std::vector<double>& h)
{
    RecordingAnalysis a;
    if (samples == nullptr || count == 0)
    {
        a.ok = false;
        a.verdict = Verdict::empty;
        return a;
    }

    bool nonFinite = false;
    std::int32_t run = 0;
    std::int32_t longest = 0;
    double peak = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // fabs lets NaN and infinity through, so one test catches both.
        const double m = std::fabs (samples[i]);
        if (! std::isfinite (m))
        {
            nonFinite = true;
            run = 0;
            continue;
        }
        peak = std::max (peak, m);
        if (m >= params.clipLevel)
        {
            ++run;
            longest = std::max (longest, run);
        }
        else
        {
            run = 0;
        }
    }
    // Leaves before the peak is stored, so peakDbfs keeps its -120, and before a NaN could spread
    // through the transforms.
    if (nonFinite)
    {
        a.ok = false;
        a.verdict = Verdict::nonFinite;
        return a;
    }

    // At least one loud sample is needed: with a minimum of 0, a quiet recording would count as
    // clipped. With 3, two loud samples in a row pass and three do not.
    const std::int32_t minRun = params.minRun >= 2 ? params.minRun : 1;
    // A peak a few steps above zero would read hundreds of dB down: it is silence too.
    a.peakDbfs = peak > 0.0 ? std::max (20.0 * std::log10 (peak), kSilenceDbfs) : kSilenceDbfs;
    a.clipRun = longest;
    a.clipped = longest >= minRun;

    // The SNR reads only the recording: measured first, in the list the deconvolution then
    // takes over.
    double snrDb = 0.0;
    const bool snrMeasured = count >= kLeastSnrSamples;
    if (snrMeasured)
    {
        // For 10000 samples the signal slice is 1500 to 5499 and the noise slice 9000 to 9999. The
        // noise figure relies on the sweep being over by the last tenth.
        const auto at = [count] (double fraction) { return static_cast<std::size_t> (fraction * static_cast<double> (count)); };
        const std::size_t s0 = at (kSignalFrom);
        const std::size_t s1 = at (kSignalTo);
        const std::size_t n0 = at (kNoiseFrom);
        const double signal = bandEnergy (samples + s0, s1 - s0, rate, params.bandLowHz, params.bandHighHz, h);
        const double noise = bandEnergy (samples + n0, count - n0, rate, params.bandLowHz, params.bandHighHz, h);
        // The floor is added on both sides, so a silent tail gives a large finite SNR and a wholly
        // silent recording gives 0 dB.
        const auto perSample = [] (double energy, std::size_t length) {
            return energy / static_cast<double> (std::max<std::size_t> (length, 1)) + kPowerFloor;
        };
        snrDb = 10.0 * std::log10 (perSample (signal, s1 - s0) / perSample (noise, count - n0));
    }

    // The callable may take over the storage of h; the assignment then puts the response there. A
    // clipped recording goes on too, so its result still carries the detection figures.
    h = deconvolve();
    if (h.empty())
    {
        a.ok = false;
        a.verdict = Verdict::notDetected;
        return a;
    }

    a.peakIndex = korvell::blend::peakIndex (h.data(), h.size(), 0);
    const double hPeak = std::fabs (h[a.peakIndex]);
    // Convolving with the inverse puts the impulse about a sweep's length into the response, so
    // the start shows the level without it. A response of 80000 values uses 2000 and one of 800
    // uses 101; the added 1 keeps the divisor above 0 for fewer than 8.
    const std::size_t m = std::min (h.size() / 8, kMostStartValues) + 1;
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i)
        sum += h[i] * h[i];
    const double rms = std::sqrt (sum / static_cast<double> (m));
    // The default detectRatio of 1000 asks for a peak 60 dB above the start's RMS.
    a.detectionRatio = hPeak / (rms + kRatioFloor);
    a.detected = a.detectionRatio >= params.detectRatio;

    a.snrDb = snrDb;
    a.snrMeasured = snrMeasured;

    a.ok = ! a.clipped && a.detected;
    // Clipping outranks a missed sweep when both apply.
    a.verdict = a.clipped ? Verdict::clipped : (a.detected ? Verdict::ok : Verdict::notDetected);
    return a;
}
}

const char* reasonText (Verdict verdict) noexcept
{
    // Without a default label a compiler can point out a new verdict that has no text; the last
    // return serves values outside the enum.
    switch (verdict)
    {
        case Verdict::ok: return "";
        case Verdict::empty: return "empty recording";
        case Verdict::nonFinite: return "non-finite samples in recording";
        case Verdict::clipped: return "clipped (nonlinearity would bleed into IR)";
        case Verdict::notDetected: return "sweep not detected";
    }
    return "";
}

GateReport toReport (const RecordingAnalysis& a)
{
    // Filled by position, so the order must follow the members of GateReport. snrMeasured is not
    // passed on: an SNR of 0 may be measured or not.
    return { a.ok, a.clipped, a.peakDbfs, a.clipRun, a.detected, a.detectionRatio, a.snrDb, a.peakIndex,
             reasonText (a.verdict) };
}

RecordingAnalysis analyseRecording (const double* samples, std::size_t count, const Sweep& sweep,
                                    const GateParams& params)
{
    std::vector<double> response;
    return analyse (samples, count, params, sweep.sampleRate, [&]
    {
        // The SNR's transform is not needed any more.
        response = {};
        return korvell::convolution::convolve (samples, count, sweep.inverse.data(), sweep.inverse.size());
    }, response);
}

namespace detail
{
RecordingAnalysis analyseRecording (const double* samples, std::size_t count, const Sweep& sweep,
                                    const GateParams& params,
                                    const std::function<const korvell::convolution::detail::KernelSpectrum& ()>& inverse,
                                    std::vector<double>& response)
{
    namespace conv = korvell::convolution::detail;
    // Cleared first, so a stop at the input checks does not hand back the response of an earlier
    // recording.
    response.clear();
    response.reserve (conv::transformSize (count, sweep.inverse.size()));
    return analyse (samples, count, params, sweep.sampleRate, [&]
    {
        // The recording's transform takes over the reserved list and is finished before inverse ()
        // is asked for, which may have to wait.
        auto own = conv::transformKernel (samples, count, sweep.inverse.size(), std::move (response));
        return conv::convolveWith (std::move (own), inverse());
    }, response);
}
}

GateReport gateRecording (const std::vector<double>& recording, const Sweep& sweep, std::int32_t minRun,
                          double clipLevel, double detectRatio)
{
    // The SNR band keeps the defaults of GateParams.
    GateParams params;
    params.clipLevel = clipLevel;
    params.minRun = minRun;
    params.detectRatio = detectRatio;
    return toReport (analyseRecording (recording.data(), recording.size(), sweep, params));
}
}

namespace vesk::peaks
{
double fullDbfs() noexcept
{
    // About -0.0087 dB, worked out at the first call and kept.
    static const double full = 20.0 * std::log10 (0.999);
    return full;
}
}
