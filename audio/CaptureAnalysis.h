#pragma once

#include "audio/RecordingGate.h"
#include "audio/Sweep.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk
{
// One analysed capture. irs is empty unless ok.
struct CaptureResult
{
    bool ok = false;
    // One per recording, in recording order, also when ok is false.
    std::vector<qz::GateReport> reports;
    // Trimmed to the common onset, all of one length, scaled together.
    std::vector<std::vector<double>> irs;
    // Per recording: its onset minus the common onset, in samples.
    std::vector<std::uint64_t> delays;
    // Per recording: its onset minus the sweep's zero point, in samples.
    std::vector<std::uint64_t> latencies;
    // The earliest onset, as an index into the deconvolved responses.
    std::uint64_t commonOnset = 0;
    // The factor every IR was multiplied by.
    double gain = 1.0;
};
}

namespace qz
{
// One recording during the analysis.
struct ChannelResponse
{
    // The deconvolved response from index responseStart on: the part before the zero point is
    // never read and the part past onset + IR length never used, so neither is kept.
    std::vector<double> response;
    std::uint64_t responseStart = 0;
    // Indices into the whole deconvolved response.
    std::uint64_t onset = 0;
    std::uint64_t latency = 0;
    double sampleRate = 0.0;
};

struct TrimResult
{
    std::vector<std::vector<double>> irs;
    std::vector<std::uint64_t> delays;
    std::uint64_t commonOnset = 0;
};

// Empty when the recordings fit the sweep (same rate as the device now, one recording at least,
// each exactly as long as the sweep with its tail), else the reason in lower-case English.
// Message thread (any thread but the audio thread); allocates the text.
std::string recordingMismatch (const Sweep& sweep, const std::vector<std::vector<double>>& recordings,
                               double deviceRate);

// Checks every recording, deconvolves each, cuts all from the earliest onset to
// lround(rate * irSeconds) samples and scales them together so the loudest peaks at 0.98.
// Message thread, which waits while the recordings are analysed on worker threads, one at a time
// each; allocates the inverse's transform once and one transform per recording while it is
// analysed, as many at once as 128 MiB holds (four of a 20 s sweep at 96 kHz).
vesk::CaptureResult extractIrs (const std::vector<std::vector<double>>& recordings, const Sweep& sweep, double rate,
                                double irSeconds);

namespace detail
{
// extractIrs on at most mostThreads worker threads (0: as many as its memory bound lets run, at
// most one per core). The result does not depend on the number. Message thread (any thread but the audio thread).
vesk::CaptureResult extractIrs (const std::vector<std::vector<double>>& recordings, const Sweep& sweep, double rate,
                                double irSeconds, std::size_t mostThreads);
}

// Every channel's response from the smallest onset on, irLength values each (zeros past the end).
// Message thread; allocates.
TrimResult trimToCommonOnset (const ChannelResponse* channels, std::size_t count, std::size_t irLength);
}
