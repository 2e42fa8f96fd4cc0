#include "tests/app/shell/OnJack.h"

#include "model/Settings.h"

#include <algorithm>
#include <cmath>

using Probe = CaptureComponentProbe;

TEST_F (OnJack, TheSetupViewShowsTheOpenDeviceAndItsStatus)
{
    main->showDeviceStatus();
    {
        // Before audio starts the view carries the status alone.
        const auto& v = Probe::setup (*main).shown();
        EXPECT_TRUE (v.types.empty());
        EXPECT_EQ (v.typeIndex, -1);
        EXPECT_EQ (v.status, "No audio device is open: choose one above.");
        EXPECT_TRUE (v.warning);
    }

    openJack();
    main->showDeviceStatus();
    auto* device = Probe::devices (*main).getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    {
        const auto& v = Probe::setup (*main).shown();
        ASSERT_GE (v.typeIndex, 0);
        EXPECT_EQ (v.types[static_cast<std::size_t> (v.typeIndex)], "JACK");
        EXPECT_EQ (v.showDriver, v.types.size() > 1);
        ASSERT_GE (v.inputIndex, 0);
        ASSERT_GE (v.outputIndex, 0);
        const auto setup = Probe::devices (*main).getAudioDeviceSetup();
        EXPECT_EQ (v.inputs[static_cast<std::size_t> (v.inputIndex)], setup.inputDeviceName.toStdString());
        EXPECT_EQ (v.outputs[static_cast<std::size_t> (v.outputIndex)], setup.outputDeviceName.toStdString());
        EXPECT_EQ (static_cast<int> (v.outputNames.size()), device->getOutputChannelNames().size());
        EXPECT_EQ (v.chosenOutputs, (std::vector<std::int32_t> { 0, 1 }));
        EXPECT_EQ (v.showDriverSettings, device->hasControlPanel());
        // Nothing is remembered yet: the open device is offered as the choice.
        EXPECT_TRUE (v.showUseDevice);
        EXPECT_FALSE (v.showAskAgain);
        EXPECT_EQ (v.status, "The system's default device, at its own 48 kHz: pick your interface above, or use this one, "
                             "to capture at 96 kHz.");
        EXPECT_TRUE (v.warning);
    }

    // "Use this device" remembers it; the dummy backend runs at 48 kHz only.
    Probe::setup (*main).onUseDevice();
    EXPECT_EQ (Probe::settings (*main).getValue (vesk::settings::kAudioType), "JACK");
    {
        const auto& v = Probe::setup (*main).shown();
        EXPECT_FALSE (v.showUseDevice);
        EXPECT_EQ (v.status, "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
        EXPECT_FALSE (v.warning);
    }

    // A failed attempt leads the status until the panel closes.
    Probe::rule (*main).message = "Device is busy";
    main->showDeviceStatus();
    EXPECT_EQ (Probe::setup (*main).shown().status,
               Probe::rule (*main).rule.output + " could not be opened: Device is busy\n"
                   + "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
    EXPECT_TRUE (Probe::setup (*main).shown().warning);
    Probe::setup (*main).onClosed();
    EXPECT_TRUE (Probe::rule (*main).message.empty());
    EXPECT_FALSE (Probe::setup (*main).shown().warning);
}

TEST_F (OnJack, ACaptureOnALoopbackArrivesWithTwoIrsAndTheirDelays)
{
    openJack();
    loopBack();
    armPlaces ({ { 0, 0 }, { 1, 1 } });

    auto& engine = Probe::engine (*main);
    engine.testNoise.store (true);
    main->tryCapture();
    EXPECT_TRUE (Probe::running (*main));
    EXPECT_FALSE (engine.testNoise.load()) << "the capture stops the level-setting noise";
    EXPECT_EQ (Probe::status (*main), "Capturing 2 mic(s), one 5 s sweep...");
    EXPECT_EQ (engine.recordCount, 2);
    ASSERT_TRUE (testwait::until ([&] { return Probe::kept (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);

    // Both armed inputs were recorded in full: the loopback brought the sweep back into each buffer.
    for (int k = 0; k < 2; ++k)
    {
        const auto& buffer = engine.recordBuffers[static_cast<std::size_t> (k)];
        ASSERT_EQ (static_cast<std::int32_t> (buffer.size()), engine.recordLength);
        EXPECT_EQ (buffer.size(), engine.sweepPlay.size());
        float peak = 0;
        for (const float v : buffer)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.25f) << "input " << k + 1;
    }

    const auto& capture = *Probe::kept (*main);
    EXPECT_FALSE (Probe::running (*main));
    ASSERT_TRUE (capture.result.ok) << Probe::status (*main);
    EXPECT_EQ (capture.run.places, (std::vector<int> { 0, 1 }));
    ASSERT_EQ (capture.run.placements.size(), 2u);
    EXPECT_EQ (capture.run.placements[1].slot, "grille_b");
    EXPECT_EQ (capture.run.placements[1].input, 2);
    EXPECT_EQ (capture.run.sweep.sweepSeconds, 5.0);
    EXPECT_EQ (capture.inputs, (std::vector<int> { 0, 1 }));
    ASSERT_EQ (capture.result.irs.size(), 2u);
    EXPECT_EQ (capture.result.irs[0].size(), 24000u); // half a second at 48 kHz
    // Both wires have the same latency: neither IR starts later than the other.
    EXPECT_EQ (capture.result.delays, (std::vector<std::uint64_t> { 0, 0 }));
    EXPECT_TRUE (capture.summary.startsWith ("in1 peak ")) << capture.summary;
    EXPECT_TRUE (capture.summary.contains (" | in2 peak ")) << capture.summary;
    EXPECT_TRUE (capture.summary.contains ("dly +0")) << capture.summary;
    EXPECT_EQ (Probe::status (*main), capture.summary);
    EXPECT_FALSE (Probe::warning (*main));

    // The unsaved capture holds the next one back.
    main->tryCapture();
    EXPECT_EQ (Probe::status (*main), "The last capture is not saved yet: Retry saving it, or Discard it.");
    EXPECT_FALSE (Probe::running (*main));
}

TEST_F (OnJack, TheComponentGoesWhileTheAudioThreadPlaysASweep)
{
    openJack();
    loopBack();
    armPlaces ({ { 0, 0 } });
    main->tryCapture();
    auto& engine = Probe::engine (*main);
    ASSERT_TRUE (engine.sweepRunning.load());
    // The sweep comes back on the first input: the audio thread is inside it.
    ASSERT_TRUE (testwait::until ([&engine] { return engine.peaks[0].load() > 0.0f; }));
    ASSERT_TRUE (engine.sweepRunning.load());

    // The engine is cut off before anything it uses goes; no callback or hand-back arrives later.
    main.reset();
    ASSERT_TRUE (testwait::throughQueue());
}
