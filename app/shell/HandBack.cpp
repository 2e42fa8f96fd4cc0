/*
 * Turns one set of capture recordings into a verdict and the text shown for it. judge first tests
 * the recordings against the sweep and the device rate; a misfit ends there, otherwise the set is
 * analysed and either summary or rejection words the outcome. Recordings, reports, IRs and inputs
 * are matched by index alone, so their order must not change on the way. The one piece of state
 * kept between calls is the analysis pause.
 */
#include "app/shell/HandBack.h"

#include "kit/appkit/Fill.h"
#include "kit/blend/Align.h"
#include "model/Tr.h"

#include <algorithm>
#include <utility>

namespace vesk::handback
{
namespace
{
// Inputs count from 0 in the code and from 1 on screen, so input 2 reads as 3. An index past the
// end of the list gives 0 instead of reading outside it.
juce::String inputNumber (const std::vector<int>& inputs, std::size_t k)
{
    return juce::String (k < inputs.size() ? inputs[k] + 1 : 0);
}
}

namespace
{
detail::AnalysisPause analysisPause = nullptr;
}

detail::AnalysisPause detail::replaceAnalysisPause (AnalysisPause pause)
{
    // Handing back the old pause lets the caller put it back afterwards; a null pause switches the
    // call in judge off.
    return std::exchange (analysisPause, pause);
}

Verdict judge (const std::vector<std::vector<double>>& recordings, const std::vector<int>& inputs, const qz::Sweep& sweep,
               double deviceRate)
{
    if (analysisPause != nullptr)
        analysisPause();
    Verdict verdict;
    const auto why = qz::recordingMismatch (sweep, recordings, deviceRate);
    if (! why.empty())
    {
        // kind still holds its default, mismatch, and result stays empty, so only the text has to
        // be set.
        verdict.text = korvell::appkit::i18n::fill (vesk::tr ("REJECTED - the audio device changed during the capture ({why}). "
                                                              "Nothing was saved - capture again."),
                                                    { { "why", juce::String::fromUTF8 (why.c_str()) } });
        return verdict;
    }

    verdict.result = qz::extractIrs (recordings, sweep, deviceRate, kIrSeconds);
    // The set passes or fails as a whole: the one ok flag picks both the kind and the wording, so
    // the two cannot disagree.
    verdict.kind = verdict.result.ok ? Verdict::Kind::passed : Verdict::Kind::rejected;
    verdict.text = verdict.result.ok ? summary (verdict.result, inputs) : rejection (verdict.result, inputs);
    return verdict;
}

std::vector<std::int64_t> arrivals (const CaptureResult& result)
{
    // Where each IR's loudest sample lies: the arrival a user sees in the exported files. The IRs
    // share one start, so the earliest arrival is the reference.
    std::vector<std::int64_t> at;
    // An empty IR still gets an entry, so that at[k] stays the arrival of irs[k].
    for (const auto& ir : result.irs)
        at.push_back (ir.empty() ? 0 : static_cast<std::int64_t> (korvell::blend::peakIndex (ir.data(), ir.size(), 0)));
    // An empty list has no minimum to read, hence the test. Peaks at 120, 100 and 130 become 20, 0
    // and 30.
    const auto first = at.empty() ? 0 : *std::min_element (at.begin(), at.end());
    for (auto& a : at)
        a -= first;
    return at;
}

juce::String summary (const CaptureResult& result, const std::vector<int>& inputs)
{
    juce::StringArray lines;
    // Starts far above the threshold, so that a result without reports gets no NOISY line.
    double smallestSnr = 1e9;
    const auto delays = arrivals (result);
    for (std::size_t k = 0; k < result.reports.size(); ++k)
    {
        const auto& report = result.reports[k];
        // A report without an IR of the same index shows a delay of 0.
        const auto delay = k < delays.size() ? delays[k] : 0;
        lines.add (korvell::appkit::i18n::fill (vesk::tr ("in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}"),
                                                { { "input", inputNumber (inputs, k) },
                                                  { "peak", juce::String (report.peakDbfs, 1) },
                                                  { "snr", juce::String (report.snrDb, 1) },
                                                  { "delay", juce::String (static_cast<juce::int64> (delay)) } }));
        smallestSnr = std::min (smallestSnr, report.snrDb);
    }
    // The unrounded value is compared: 44.96 prints as 45.0 and still gets the line, while exactly
    // 45 does not.
    if (smallestSnr < kNoisySnrDb)
        lines.add (korvell::appkit::i18n::fill (vesk::tr ("NOISY (SNR {snr} dB) - capture louder for a cleaner IR tail."),
                                                { { "snr", juce::String (smallestSnr, 1) } }));
    return lines.joinIntoString ("\n");
}

juce::String rejection (const CaptureResult& result, const std::vector<int>& inputs)
{
    juce::String text = vesk::tr ("REJECTED - whole set (retake is cheap):");
    for (std::size_t k = 0; k < result.reports.size(); ++k)
    {
        const auto& report = result.reports[k];
        // Passed recordings are skipped but still counted, so if only the second fails its line
        // says mic2.
        if (report.passed)
            continue;
        text += "\n  " + korvell::appkit::i18n::fill (vesk::tr ("mic{n} (in{input}): {reason} (peak {peak} dBFS, snr {snr})"),
                                                      { { "n", juce::String (static_cast<int> (k) + 1) },
                                                        { "input", inputNumber (inputs, k) },
                                                        { "reason", juce::String::fromUTF8 (report.reason.c_str()) },
                                                        { "peak", juce::String (report.peakDbfs, 1) },
                                                        { "snr", juce::String (juce::roundToInt (report.snrDb)) } });
    }
    return text;
}
}
