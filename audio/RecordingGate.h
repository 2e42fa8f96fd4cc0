#pragma once

#include "audio/Sweep.h"
#include "kit/convolution/Convolve.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qz
{
// The check of one recording. A report made before any check reads passed, -120 dBFS and zeros.
struct GateReport
{
    bool passed = true;
    bool clipped = false;
    // Never below -120, which silence reads, as does a recording that holds a non-finite sample.
    double peakDbfs = -120.0;
    // The longest run of samples at or above the clip level.
    std::int32_t clipRun = 0;
    bool detected = false;
    // Peak of the deconvolved response over the RMS of its start (linear); 0 when not measured.
    double detectionRatio = 0.0;
    // 0 when not measured.
    double snrDb = 0.0;
    std::uint64_t peakIndex = 0;
    // Empty when passed, else a short lower-case reason.
    std::string reason;
};

struct GateParams
{
    double clipLevel = 0.999;
    std::int32_t minRun = 3;
    double detectRatio = 1000.0;
    double bandLowHz = 100.0;
    double bandHighHz = 6000.0;
};

enum class Verdict
{
    ok = 0,
    empty = 1,
    nonFinite = 2,
    clipped = 3,
    notDetected = 4
};

struct RecordingAnalysis
{
    bool ok = true;
    Verdict verdict = Verdict::ok;
    bool clipped = false;
    double peakDbfs = -120.0;
    std::int32_t clipRun = 0;
    bool detected = false;
    double detectionRatio = 0.0;
    double snrDb = 0.0;
    bool snrMeasured = false;
    std::uint64_t peakIndex = 0;
};

// The reason text of a verdict: empty for ok. Any thread: wait-free.
const char* reasonText (Verdict verdict) noexcept;

// Checks one whole recording against the capture's sweep (SNR band 100 to 6000 Hz). Message
// thread; allocates one deconvolution.
GateReport gateRecording (const std::vector<double>& recording, const Sweep& sweep, std::int32_t minRun,
                          double clipLevel, double detectRatio);

// The measurements behind a report; reads only the sweep's inverse and rate. Message thread;
// allocates one deconvolution.
RecordingAnalysis analyseRecording (const double* samples, std::size_t count, const Sweep& sweep,
                                    const GateParams& params);

namespace detail
{
// As analyseRecording, handing back the deconvolved response (left empty when the checks stop
// before it), with the sweep's inverse transformed once for all recordings of count samples:
// inverse () gives it and is called once the recording's own transform is made, so it may wait
// for the inverse to be finished on another thread. The recording's transform, the SNR's and the
// response are made in one list, reserved once, as long as the transform: the analysis holds no
// more than that beside the inverse. The values agree with analyseRecording's to rounding. Any
// thread but the audio thread; allocates.
RecordingAnalysis analyseRecording (const double* samples, std::size_t count, const Sweep& sweep,
                                    const GateParams& params,
                                    const std::function<const korvell::convolution::detail::KernelSpectrum& ()>& inverse,
                                    std::vector<double>& response);
}

// The report of an analysis. Any thread but the audio thread (allocates the reason text).
GateReport toReport (const RecordingAnalysis& analysis);
}

namespace vesk::peaks
{
// 20 * log10(0.999) dB: a peak at or above it counts as full scale. Any thread: wait-free.
double fullDbfs() noexcept;
}
