#include "audio/CaptureAnalysis.h"

#include "kit/blend/Align.h"
#include "model/Workers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <latch>
#include <utility>

namespace qz
{
namespace
{
// The capture's checks: a clipped run of 3 samples at 0.999, a deconvolved peak 1000 times (60 dB)
// above the noise before it.
constexpr std::int32_t kMinClipRun = 3;
constexpr double kClipLevel = 0.999;
constexpr double kDetectRatio = 1000.0;
// The loudest IR of a capture peaks here, leaving a little headroom for the mix.
constexpr double kJointPeak = 0.98;
constexpr double kRateTolerance = 1e-6;
// The responses being made at once take at most this: four of a 20 s sweep at 96 kHz, each as
// long as its transform (2^22 values).
constexpr std::size_t kMostResponseBytes = std::size_t { 128 } << 20;
// Every reason fits this, terminator included.
constexpr std::size_t kReasonBytes = 160;

std::size_t irLengthFor (double rate, double irSeconds) noexcept
{
    const double samples = rate * irSeconds;
    if (! std::isfinite (samples) || samples <= 0.0)
        return 0;
    return static_cast<std::size_t> (std::llround (samples));
}
}

std::string recordingMismatch (const Sweep& sweep, const std::vector<std::vector<double>>& recordings,
                               double deviceRate)
{
    char reason[kReasonBytes] {};
    if (! (std::fabs (sweep.sampleRate - deviceRate) < kRateTolerance))
        std::snprintf (reason, sizeof reason, "the device now runs at %.0f Hz, the sweep played at %.0f Hz", deviceRate,
                       sweep.sampleRate);
    else if (recordings.empty())
        std::snprintf (reason, sizeof reason, "nothing was recorded");
    else
        for (std::size_t i = 0; i < recordings.size(); ++i)
            if (recordings[i].size() != sweep.samples.size())
            {
                std::snprintf (reason, sizeof reason, "mic%zu recorded %zu samples, the sweep has %zu", i + 1,
                               recordings[i].size(), sweep.samples.size());
                break;
            }
    return reason;
}

TrimResult trimToCommonOnset (const ChannelResponse* channels, std::size_t count, std::size_t irLength)
{
    TrimResult trim;
    if (count == 0)
        return trim;
    trim.commonOnset = std::min_element (channels, channels + count, [] (const auto& a, const auto& b) {
                           return a.onset < b.onset;
                       })->onset;

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& ch = channels[i];
        std::vector<double> ir (irLength, 0.0);
        // The kept response starts at or before every onset, so at or before the common one too.
        const auto from = trim.commonOnset >= ch.responseStart ? trim.commonOnset - ch.responseStart : 0;
        for (std::size_t j = 0; j < irLength && from + j < ch.response.size(); ++j)
            ir[j] = ch.response[from + j];
        trim.irs.push_back (std::move (ir));
        trim.delays.push_back (ch.onset - trim.commonOnset);
    }
    return trim;
}

vesk::CaptureResult extractIrs (const std::vector<std::vector<double>>& recordings, const Sweep& sweep, double rate,
                                double irSeconds)
{
    return detail::extractIrs (recordings, sweep, rate, irSeconds, 0);
}

namespace detail
{
vesk::CaptureResult extractIrs (const std::vector<std::vector<double>>& recordings, const Sweep& sweep, double rate,
                                double irSeconds, std::size_t mostThreads)
{
    vesk::CaptureResult result;
    if (recordings.empty())
        return result;

    GateParams params;
    params.clipLevel = kClipLevel;
    params.minRun = kMinClipRun;
    params.detectRatio = kDetectRatio;

    const std::uint64_t g = sweep.sweepSamples > 0 ? static_cast<std::uint64_t> (sweep.sweepSamples) - 1 : 0;
    const std::size_t irLength = irLengthFor (rate, irSeconds);

    // Every microphone gets its verdict, also after one has failed. The inverse is transformed
    // once per recording length and shared by every recording of that length; each recording is
    // transformed, deconvolved and checked in a job of its own, whose transform becomes its
    // response in the same list and lives only while the job runs. The inverses are the first
    // jobs, so a recording that waits for one waits for a job under way (on one thread, one done).
    // The jobs at once share kMostResponseBytes, so the analysis does not grow with the number of
    // microphones. A job reads only the shared inputs and writes only its own slot, and every
    // value is computed exactly as on one thread, so the result is the same on any number.
    using korvell::convolution::detail::KernelSpectrum;
    struct Inverse
    {
        KernelSpectrum spectrum;
        std::latch made { 1 };
    };
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> inverseOf (recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i)
    {
        const auto length = recordings[i].size();
        const auto known = std::find (lengths.begin(), lengths.end(), length);
        inverseOf[i] = static_cast<std::size_t> (known - lengths.begin());
        if (known == lengths.end())
            lengths.push_back (length);
    }
    std::vector<Inverse> inverses (lengths.size());
    std::size_t responseBytes = sizeof (double);
    for (const auto length : lengths)
        responseBytes = std::max (responseBytes,
                                  korvell::convolution::detail::transformSize (length, sweep.inverse.size()) * sizeof (double));
    const auto atOnce = std::max<std::size_t> (1, kMostResponseBytes / responseBytes);
    const auto threads = mostThreads == 0 ? atOnce : std::min (mostThreads, atOnce);

    result.reports.resize (recordings.size());
    std::vector<ChannelResponse> channels (recordings.size());
    std::vector<char> passed (recordings.size(), 0);
    vesk::workers::runEach (lengths.size() + recordings.size(), [&] (std::size_t job)
    {
        if (job < lengths.size())
        {
            // A transform that cannot be made gives empty bins rather than throwing, so every
            // recording that waits for it is told.
            auto& inverse = inverses[job];
            inverse.spectrum = korvell::convolution::detail::transformKernel (sweep.inverse.data(), sweep.inverse.size(),
                                                                              lengths[job]);
            inverse.made.count_down();
            return;
        }

        const auto i = job - lengths.size();
        const auto& recording = recordings[i];
        auto& inverse = inverses[inverseOf[i]];
        std::vector<double> h;
        const auto analysis = detail::analyseRecording (recording.data(), recording.size(), sweep, params,
                                                        [&inverse] () -> const KernelSpectrum& {
                                                            inverse.made.wait();
                                                            return inverse.spectrum;
                                                        },
                                                        h);
        result.reports[i] = toReport (analysis);
        passed[i] = analysis.ok ? 1 : 0;
        if (! analysis.ok)
            return;

        auto& ch = channels[i];
        ch.sampleRate = sweep.sampleRate;
        ch.onset = korvell::blend::onsetIndex (h.data(), h.size(), static_cast<std::size_t> (g));
        ch.latency = ch.onset > g ? ch.onset - g : 0;
        ch.responseStart = std::min<std::uint64_t> (g, h.size() - 1);
        const auto end = static_cast<std::size_t> (std::min<std::uint64_t> (h.size(), ch.onset + irLength));
        ch.response.assign (h.begin() + static_cast<std::ptrdiff_t> (ch.responseStart),
                            h.begin() + static_cast<std::ptrdiff_t> (std::max<std::uint64_t> (end, ch.responseStart)));
    }, {}, threads);
    const bool allPassed = std::all_of (passed.begin(), passed.end(), [] (char p) { return p != 0; });
    if (! allPassed)
        return result;

    auto trim = trimToCommonOnset (channels.data(), channels.size(), irLength);
    result.commonOnset = trim.commonOnset;
    result.irs = std::move (trim.irs);
    result.delays = std::move (trim.delays);
    for (const auto& ch : channels)
        result.latencies.push_back (ch.latency);

    double loudest = 0.0;
    for (const auto& ir : result.irs)
        for (const double v : ir)
            if (std::isfinite (v))
                loudest = std::max (loudest, std::fabs (v));
    result.gain = loudest > 0.0 ? kJointPeak / loudest : 1.0;
    for (auto& ir : result.irs)
        for (auto& v : ir)
            v *= result.gain;
    result.ok = true;
    return result;
}
}
}
