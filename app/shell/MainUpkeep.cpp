#include "app/shell/CaptureComponent.h"

#include "app/shell/FreeSpace.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

// The 20 Hz upkeep and the engine link: meters, the spectrum block, the interrupted sweep, the
// hand-off slots, the dry recorder's readout and the library's free space.

void CaptureComponent::timerCallback()
{
    deviceRule.retry (juce::Time::getMillisecondCounter());

    // The noise must never go on playing unheard behind another page or a hidden window.
    if (engine.testNoise.load() && ! captureTab.isShowing())
        engine.testNoise.exchange (false);

    followDeviceInputs();

    std::array<float, vesk::AudioEngine::kMaxPeaks> peaks {};
    const int metered = std::min (usableInputs, vesk::upkeep::kMaxInputs);
    for (int i = 0; i < metered; ++i)
        peaks[static_cast<std::size_t> (i)] = engine.takePeak (i);
    if (metered > 0)
        stepMeters (peaks.data(), metered);
    engine.takeTapBlock (spectrumBlock.data());

    if (pages.shownIndex() == capturePage)
    {
        const double level = vesk::upkeep::pulseLevel (juce::Time::getMillisecondCounterHiRes());
        if (std::abs (level - pulse) > 1e-9)
            pulse = level;
    }

    if (engine.interrupted.exchange (false))
    {
        captureRunning = false;
        setCaptureStatus (vesk::tr ("Capture interrupted: the audio device stopped or restarted during the sweep. "
                                    "Nothing was saved - capture again."),
                          true);
    }

    giveBackFreeSpace();

    if (link.recordingMustEnd)
        finishSampleRecording();

    serviceEngineLink();

    if ((link.recorder->state.word() & 0x7fffffffu) != 0)
    {
        const bool livePlays = link.pendingKind == 2 || (link.pendingKind == 0 && link.mixFeed->state.kind() == 2);
        // The audio thread publishes the count; the buffer's size is the message thread's own.
        const auto recorded = link.recorder->recorded.load();
        if (livePlays && static_cast<std::size_t> (recorded) < link.recorder->buffer.size())
            mixStatus = korvell::appkit::i18n::fill (vesk::tr ("REC {seconds} s - press Rec again to save."),
                                                     { { "seconds", juce::String (recorded / std::max (engine.deviceRate, 1.0), 1) } });
        else
            finishSampleRecording();
    }

    if (! pendingMixIr.empty() && engine.convolver.swapState() == 0 && engine.convolver.isReady()
        && engine.convolver.loadIr (pendingMixIr.data(), static_cast<int> (pendingMixIr.size())))
        pendingMixIr.clear();
}

void CaptureComponent::stepMeters (const float* peaks, int count)
{
    for (std::size_t place = 0; place < meters.size(); ++place)
    {
        const int input = placeInput[place];
        const float level = input >= 0 && input < count ? vesk::upkeep::peakDb (peaks[input]) : vesk::upkeep::kSilentDb;
        vesk::upkeep::stepMeter (meters[place], level);
    }
}

void CaptureComponent::serviceEngineLink()
{
    auto& feed = *link.mixFeed;
    if (link.bufferPending)
    {
        if (feed.state.takeBack() < 0)
            return;
        const auto count = std::min (link.pendingBuffer.size(), feed.buffer.size());
        std::copy_n (link.pendingBuffer.begin(), count, feed.buffer.begin());
        feed.length = static_cast<std::int32_t> (count);
        feed.position = 0;
        link.bufferPending = false;
        link.pendingBuffer = {};
    }
    else if (link.pendingKind != 0)
    {
        const bool held = feed.state.takeBack() < 0;
        if (link.pendingKind < 0)
            link.pendingKind = 0;
        else if (! held && feed.state.arm (link.pendingKind))
            link.pendingKind = 0;
    }

    if (link.recorderWanted && ! link.recordingMustEnd)
    {
        auto& recorder = *link.recorder;
        // A buffer never holds more samples than a 32-bit position can count.
        const auto wanted = std::min<std::size_t> (link.recorderLengthWanted, 2147483647u);
        if (recorder.buffer.size() != wanted)
        {
            if (recorder.state.takeBack() < 0)
                return;
            recorder.recorded.store (0);
            recorder.writePosition = 0;
            recorder.buffer.assign (wanted, 0.0f);
        }
        if (recorder.state.takeBack() < 0)
            return;
        recorder.recorded.store (0);
        recorder.writePosition = 0;
        recorder.state.arm (1);
        link.recorderWanted = false;
    }
}

void CaptureComponent::finishSampleRecording()
{
    // Keeping the recorded clip as a DI sample comes with the Mix page; here the recording ends.
    link.recordingMustEnd = false;
    link.recorderWanted = false;
    link.recorder->state.stop();
    mixStatus = {};
}

void CaptureComponent::stopAllSound()
{
    engine.testNoise.exchange (false);
    link.bufferPending = false;
    link.pendingBuffer = {};
    link.pendingKind = 0;
    link.mixFeed->state.stop();
    pendingMixIr.clear();
}

void CaptureComponent::giveBackFreeSpace()
{
    if (! hasLibrary() || captureRunning || engine.sweepRunning.load() || isUpdatePending() || keptCapture != nullptr
        || offeredCapture != nullptr || ! mayGiveBack)
        return;
    if (giveBackWaitTicks >= 1)
    {
        --giveBackWaitTicks;
        return;
    }

    auto result = vesk::freespace::giveBack (libraryHold.store()->library, vesk::freespace::kPagesPerStep);
    if (result.ok())
        mayGiveBack = result.value();
    else if (result.failure().kind == vesk::library::FailureKind::busy)
        giveBackWaitTicks = vesk::freespace::kBusyWaitTicks;
    else
    {
        mayGiveBack = false;
        reportFailure (vesk::tr ("The library's free space was not given back"), result.failure());
    }
}
