#include "app/shell/CaptureComponent.h"

#include "app/shell/CaptureRoad.h"
#include "app/shell/HandBack.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <cmath>

// One capture's hand-back: the finished recordings with their verdicts.

bool CaptureComponent::captureBusy() const
{
    return captureRunning || engine.sweepRunning.load() || engine.sweepDone.load() || isUpdatePending();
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

    auto verdict = vesk::handback::judge (recordings, inputs, captureRun.sweep, engine.deviceRate);
    using Kind = vesk::handback::Verdict::Kind;
    if (verdict.kind == Kind::mismatch)
    {
        placeNotes = {};
        setCaptureStatus (verdict.text, true);
        return;
    }

    showLevels (verdict.result.reports);
    if (verdict.kind == Kind::passed)
        offerSave (std::move (recordings), std::move (verdict.result), captureRun, verdict.text);
    else
        setCaptureStatus (verdict.text, true);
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
    for (const auto& recording : capture->recordings)
        capture->raw.emplace_back (recording.begin(), recording.end());
    for (const auto& ir : capture->result.irs)
        capture->irs.emplace_back (ir.begin(), ir.end());
    capture->sampleRate = static_cast<std::int32_t> (std::lround (engine.deviceRate));

    // Saved at once; a save that fails for a busy library or a full disk keeps it for Retry saving.
    savePendingCapture (std::move (capture));
}
