#include "tests/app/shell/OnJack.h"

#include "persist/ChannelQueries.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"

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

TEST_F (OnJack, ACaptureOnALoopbackIsSavedAsATakeWithTwoIrsAndTheirDelays)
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
    ASSERT_TRUE (testwait::until ([&] { return ! Probe::takes (*main).empty(); }, kSweepWaitMs)) << Probe::status (*main);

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

    EXPECT_FALSE (Probe::running (*main));
    EXPECT_EQ (Probe::kept (*main), nullptr);
    EXPECT_FALSE (Probe::warning (*main)) << Probe::status (*main);
    const auto status = Probe::status (*main);
    EXPECT_TRUE (status.startsWith ("Take 1 saved to ")) << status;
    EXPECT_TRUE (status.contains (" (2 mics, one sweep)\nin1 peak ")) << status;
    EXPECT_TRUE (status.contains (", dly +0\nin2 peak ")) << status;
    EXPECT_TRUE (status.contains ("dly +0")) << status;

    // The take as the library holds it.
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    const auto take = Probe::takes (*main)[0];
    EXPECT_EQ (take.number, 1);
    EXPECT_EQ (take.source, "capture");
    auto& library = Probe::library (*main);
    const auto read = library.guard ("read", [&]
    {
        return std::tuple { vesk::library::readChannels (library, take.id), vesk::library::loadTakeAudio (library, take.id, vesk::library::AudioRole::raw),
                            vesk::library::loadTakeAudio (library, take.id, vesk::library::AudioRole::ir), vesk::library::readMixes (library, take.id) };
    });
    ASSERT_TRUE (read.ok()) << read.failure().message;
    const auto& [channels, raw, irs, mixes] = read.value();
    ASSERT_EQ (channels.size(), 2u);
    EXPECT_EQ (channels[1].slot, "grille_b");
    EXPECT_EQ (channels[1].input, 2);
    ASSERT_TRUE (channels[0].measurement.has_value());
    // Both wires have the same latency: neither IR starts later than the other.
    EXPECT_EQ (channels[0].measurement->delaySamples, 0);
    EXPECT_EQ (channels[1].measurement->delaySamples, 0);
    EXPECT_EQ (channels[0].measurement->irLen, 24000); // half a second at 48 kHz
    EXPECT_EQ (raw.sampleRate, 48000);
    ASSERT_EQ (raw.channels.size(), 2u);
    EXPECT_EQ (raw.channels[0].samples.size(), engine.sweepPlay.size());
    ASSERT_EQ (irs.channels.size(), 2u);
    EXPECT_EQ (irs.channels[1].samples.size(), 24000u);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].name, "Main");

    // Each card shows its mic's level line and, once saved, its response and SNR.
    for (std::size_t place = 0; place < 2; ++place)
    {
        const auto& card = Probe::captureTab (*main).cards[place];
        EXPECT_TRUE (card.placeNote.getText().startsWith ("peak ")) << card.placeNote.getText();
        EXPECT_TRUE (card.responseNote.getText().startsWith ("SNR ")) << card.responseNote.getText();
        EXPECT_EQ (card.response.points.size(), 256u);
    }

    // The same mics in the same places again: the question comes, and Replace keeps the take's
    // number, name and mixes with the new audio.
    ASSERT_TRUE (vesk::library::renameTake (library, take.id, "Edge"));
    main->loadTakeList (std::nullopt, false);
    main->tryCapture();
    ASSERT_TRUE (testwait::until ([&] { return Probe::replaceWindow (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);
    EXPECT_EQ (Probe::replaceWindow (*main)->getName(), "Replace Take 1 - Edge?");
    answer (Probe::replaceWindow (*main), 1);
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    const auto replaced = Probe::takes (*main)[0];
    EXPECT_EQ (replaced.id, take.id);
    EXPECT_EQ (replaced.number, 1);
    EXPECT_EQ (replaced.name, std::optional<std::string> ("Edge"));
    EXPECT_GT (replaced.capturedAt, take.capturedAt);
    const auto after = library.guard ("read", [&] { return vesk::library::readMixes (library, take.id); });
    ASSERT_TRUE (after.ok()) << after.failure().message;
    ASSERT_EQ (after.value().size(), 1u);
    EXPECT_EQ (after.value()[0].id, mixes[0].id);
    EXPECT_EQ (after.value()[0].strips.size(), 2u);
    EXPECT_TRUE (Probe::status (*main).startsWith ("Take 1 - Edge replaced in ")) << Probe::status (*main);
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
