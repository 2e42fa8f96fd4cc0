#include "app/shell/CaptureComponent.h"

#include "app/shell/FreeSpace.h"
#include "model/Tr.h"

// The 20 Hz upkeep and the engine link: meters, the spectrum block, the interrupted sweep, the
// hand-off slots, the dry recorder's readout and the library's free space.

void CaptureComponent::timerCallback()
{
    deviceRule.retry (juce::Time::getMillisecondCounter());

    // The noise must never go on playing unheard behind another page or a hidden window.
    if (engine.testNoise.load() && ! captureTab.isShowing())
        stopNoise();

    followDeviceInputs();

    std::array<float, vesk::AudioEngine::kMaxPeaks> peaks {};
    const int metered = std::min (usableInputs, vesk::upkeep::kMaxInputs);
    for (int i = 0; i < metered; ++i)
        peaks[static_cast<std::size_t> (i)] = engine.takePeak (i);
    // Without a device's inputs every meter reads silence, never the last level it showed.
    stepMeters (peaks.data(), metered);
    refreshLevelMeters();
    refreshLiveSpectrum();
    fillInputPicker();

    if (pages.shownIndex() == capturePage)
    {
        const double level = vesk::upkeep::pulseLevel (juce::Time::getMillisecondCounterHiRes());
        if (std::abs (level - pulse) > 1e-9)
        {
            pulse = level;
            // The picture's marks of those places pulse with the boxes.
            if (tintPlaceWarnings())
                refreshPlacementPictures();
        }
    }

    // The audio thread only raises a flag at a sweep's end (posting a message would take a lock
    // there); the hand-back is handed on from here.
    if (engine.sweepDone.exchange (false))
        triggerAsyncUpdate();

    if (engine.interrupted.exchange (false))
    {
        captureRunning = false;
        setCaptureStatus (vesk::tr ("Capture interrupted: the audio device stopped or restarted during the sweep. "
                                    "Nothing was saved - capture again."),
                          true);
        askQuitAgain();
    }

    giveBackFreeSpace();

    if (startRollBack != nullptr)
        rollBackPanel.setFraction (startRollBack->done.load());

    if (link.recordingMustEnd)
        finishSampleRecording();

    serviceEngineLink();
    refreshPlayStop();

    switch (link.recording())
    {
        case EngineLink::Recording::goesOn: showMixStatus (vesk::upkeep::recordingReadout (link.recorded(), engine.deviceRate)); break;
        case EngineLink::Recording::mustEnd: finishSampleRecording(); break;
        case EngineLink::Recording::none: break;
    }

    // A device start emptied the live convolver, perhaps at another rate: the live mix is
    // rendered again at the device's rate, and a render for the old one is dropped. A clip made
    // for another rate is made again first, and the mix goes in with it.
    if (const auto starts = engine.deviceStarts.load (std::memory_order_acquire); starts != deviceStartsSeen)
    {
        deviceStartsSeen = starts;
        pendingMixIr.clear();
        if (! remakeClipForDeviceRate() && playsThroughMix())
            sendMixLive();
    }

    if (! pendingMixIr.empty() && ! clipRemakeAwaited() && engine.convolver.swapState() == 0 && engine.convolver.isReady()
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
    link.service();
}

void CaptureComponent::giveBackFreeSpace()
{
    if (! hasLibrary() || captureRunning || engine.sweepRunning.load() || engine.sweepDone.load() || isUpdatePending() || keptCapture != nullptr
        || offeredCapture != nullptr || ! freeSpace.mayGiveBack)
        return;
    // Not while writes are held, nor before the read of the samples has passed: the give-back
    // moves the samples' pages, which must have been read whole first, and that read's own read
    // transactions would only make it meet a locked file.
    if (libraryHold.store()->library.writesHeld() || libraryHold.samplesCheck() == vesk::library::LibraryInUse::SamplesCheck::running
        || libraryHold.samplesCheck() == vesk::library::LibraryInUse::SamplesCheck::failed)
        return;
    if (const auto failure = freeSpace.step (libraryHold.store()->library))
        reportFailure (vesk::tr ("The library's free space was not given back"), *failure);
}
