#pragma once

#include "audio/CaptureAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The capture hand-back's rules: the verdict on one set of recordings and its wording. No window,
// no device. Message thread (the analysis allocates).
namespace vesk::handback
{
// IRs are cut to half a second: a cabinet's response has died away long before.
inline constexpr double kIrSeconds = 0.5;
// Below this the IR's tail is audibly noisy: the capture should be louder.
inline constexpr double kNoisySnrDb = 45.0;

struct Verdict
{
    enum class Kind
    {
        mismatch, // the recordings do not fit the sweep: nothing was analysed
        rejected, // analysed, and at least one recording failed its gate
        passed,   // every recording passed: the capture may be saved
    };
    Kind kind = Kind::mismatch;
    CaptureResult result; // empty for a mismatch
    juce::String text;    // the Capture status: the reason, the failing inputs, or the summary
};

// recordings[k] came from device input inputs[k] (counted from 0) while `sweep` played.
Verdict judge (const std::vector<std::vector<double>>& recordings, const std::vector<int>& inputs, const qz::Sweep& sweep,
               double deviceRate);

// Samples from the earliest IR's loudest sample to each IR's, in the IRs' order.
std::vector<std::int64_t> arrivals (const CaptureResult& result);

// One line per recording, "in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}" with the delay
// its arrival, and a NOISY line when the smallest SNR is below kNoisySnrDb. A line each, so that
// a status too short for all of them leaves out whole lines.
juce::String summary (const CaptureResult& result, const std::vector<int>& inputs);

// "REJECTED - whole set (retake is cheap):" and one line for each recording that failed.
juce::String rejection (const CaptureResult& result, const std::vector<int>& inputs);

namespace detail
{
// Called on the message thread as judge starts, while the window waits for the analysis: lets a
// test act in that moment. Returns the pause it replaces.
using AnalysisPause = void (*)();
AnalysisPause replaceAnalysisPause (AnalysisPause pause);
}
}
