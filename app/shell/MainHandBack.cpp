#include "app/shell/CaptureComponent.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <cmath>

// One capture's road: the Capture button's refusals, the armed places and the sweep, and the
// hand-back of the finished recordings with its verdicts.

namespace
{
// IRs are cut to half a second: a cabinet's response has died away long before.
constexpr double kIrSeconds = 0.5;
// Below this the IR's tail is audibly noisy: the capture should be louder.
constexpr double kNoisySnrDb = 45.0;
}

bool CaptureComponent::captureBusy() const
{
    return captureRunning || engine.sweepRunning.load() || isUpdatePending();
}

void CaptureComponent::tryCapture()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (packSession)
        setCaptureStatus (vesk::tr ("This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own."), false);
    else if (captureBusy())
        setCaptureStatus (vesk::tr ("A capture is still running."), false);
    else if (! hasLibrary())
        setCaptureStatus (vesk::tr ("No session is open: create or open one in the header first."), true);
    else if (device == nullptr || ! device->isPlaying())
        setCaptureStatus (vesk::tr ("No audio device is running."), true);
    else if (keptCapture != nullptr || offeredCapture != nullptr)
        setCaptureStatus (vesk::tr ("The last capture is not saved yet: Retry saving it, or Discard it."), false);
    else
    {
        prepareCapture();
        engine.testNoise.exchange (false);
        std::vector<int> inputs;
        for (const int place : captureRun.places)
            inputs.push_back (std::max (0, placeInput[static_cast<std::size_t> (place)]));
        captureRunning = true;
        if (! engine.startCapture (inputs))
        {
            captureRunning = false;
            return;
        }
        setCaptureStatus (korvell::appkit::i18n::fill (vesk::tr ("Capturing {n} mic(s), one {seconds} s sweep..."),
                                                       { { "n", juce::String (engine.recordCount) },
                                                         { "seconds", juce::String (engine.sweepSeconds) } }),
                          false);
    }
}

void CaptureComponent::prepareCapture()
{
    // The rear place takes part only while the cabinet's back is open, which the cabinet form
    // will say; until it exists the back counts as closed.
    constexpr std::size_t kRearPlace = 5;
    captureRun.places.clear();
    std::vector<int> armedInputs;
    for (std::size_t place = 0; place < kRearPlace && armedInputs.size() < vesk::AudioEngine::kMaxRecordings; ++place)
    {
        const int input = placeInput[place];
        if (places[place].on && input >= 0 && std::find (armedInputs.begin(), armedInputs.end(), input) == armedInputs.end())
        {
            armedInputs.push_back (input);
            captureRun.places.push_back (static_cast<int> (place));
        }
    }
    if (captureRun.places.empty())
    {
        int first = 0;
        for (std::size_t place = 0; place < kRearPlace; ++place)
            if (places[place].on)
            {
                first = static_cast<int> (place);
                break;
            }
        captureRun.places.push_back (first); // records the first input, whatever the place's own
    }

    captureRun.startedAtMs = juce::Time::currentTimeMillis();
    constexpr double kSame = 0.000001;
    if (engine.sweepPlay.empty() || std::abs (engine.sweep.sampleRate - engine.deviceRate) >= kSame)
        engine.prepareSweep();
    captureRun.sweep = engine.sweep;
}

void CaptureComponent::handleAsyncUpdate()
{
    captureRunning = false;

    std::vector<std::vector<double>> recordings;
    std::vector<int> inputs;
    const int count = std::clamp (engine.recordCount, 0, vesk::AudioEngine::kMaxRecordings);
    for (int k = 0; k < count; ++k)
    {
        const auto& buffer = engine.recordBuffers[static_cast<std::size_t> (k)];
        recordings.emplace_back (buffer.begin(), buffer.end());
        inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    }

    const auto why = qz::recordingMismatch (captureRun.sweep, recordings, engine.deviceRate);
    if (! why.empty())
    {
        placeNotes = {};
        setCaptureStatus (korvell::appkit::i18n::fill (vesk::tr ("REJECTED - the audio device changed during the capture ({why}). "
                                                                 "Nothing was saved - capture again."),
                                                       { { "why", juce::String::fromUTF8 (why.c_str()) } }),
                          true);
        return;
    }

    auto result = qz::extractIrs (recordings, captureRun.sweep, engine.deviceRate, kIrSeconds);
    showLevels (result.reports);

    if (result.ok)
    {
        juce::StringArray entries;
        double smallestSnr = 1e9;
        for (std::size_t k = 0; k < result.reports.size(); ++k)
        {
            const auto& report = result.reports[k];
            const auto delay = k < result.delays.size() ? result.delays[k] : 0;
            entries.add (korvell::appkit::i18n::fill (vesk::tr ("in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}"),
                                                      { { "input", juce::String (inputs[k] + 1) },
                                                        { "peak", juce::String (report.peakDbfs, 1) },
                                                        { "snr", juce::String (report.snrDb, 1) },
                                                        { "delay", juce::String (static_cast<juce::int64> (delay)) } }));
            smallestSnr = std::min (smallestSnr, report.snrDb);
        }
        auto summary = entries.joinIntoString (" | ");
        if (smallestSnr < kNoisySnrDb)
            summary += "\n" + korvell::appkit::i18n::fill (vesk::tr ("NOISY (SNR {snr} dB) - capture louder for a cleaner IR tail."),
                                                           { { "snr", juce::String (smallestSnr, 1) } });
        offerSave (std::move (recordings), std::move (result), captureRun, summary);
        return;
    }

    juce::String text = vesk::tr ("REJECTED - whole set (retake is cheap):");
    for (std::size_t k = 0; k < result.reports.size(); ++k)
    {
        const auto& report = result.reports[k];
        if (report.passed)
            continue;
        text += "\n  " + korvell::appkit::i18n::fill (vesk::tr ("mic{n} (in{input}): {reason} (peak {peak} dBFS, snr {snr})"),
                                                      { { "n", juce::String (static_cast<int> (k) + 1) },
                                                        { "input", juce::String (inputs[k] + 1) },
                                                        { "reason", juce::String::fromUTF8 (report.reason.c_str()) },
                                                        { "peak", juce::String (report.peakDbfs, 1) },
                                                        { "snr", juce::String (juce::roundToInt (report.snrDb)) } });
    }
    setCaptureStatus (text, true);
}

void CaptureComponent::showLevels (const std::vector<qz::GateReport>& reports)
{
    // The Capture page draws its level line from these when it lands.
    levelReports = reports;
}

void CaptureComponent::offerSave (std::vector<std::vector<double>> recordings, vesk::CaptureResult result,
                                  const CaptureRun& run, const juce::String& summary)
{
    auto capture = std::make_shared<PendingCapture>();
    capture->recordings = std::move (recordings);
    for (int k = 0; k < static_cast<int> (capture->recordings.size()); ++k)
        capture->inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    capture->result = std::move (result);
    capture->run = run;
    capture->summary = summary;

    // Writing takes comes with the saving of takes: until then the capture is kept in memory, so
    // the quit question protects it, and the summary says what arrived.
    keptCapture = std::move (capture);
    setCaptureStatus (summary, false);
}

void CaptureComponent::setCaptureStatus (const juce::String& text, bool warning)
{
    captureStatus = text;
    captureWarning = warning;
    previousCaptureNote = captureNote;
    captureNote = {};
    refreshCapturePage();
}

void CaptureComponent::refreshCapturePage()
{
    captureTab.repaint();
}
