#pragma once

#include "tests/app/shell/MainFixture.h"
#include "tests/audio/JackServer.h"

// A 5 s sweep and its 1 s tail: the bound only ends a test whose sweep never ends, on any machine.
inline constexpr int kSweepWaitMs = 60000;

// The main component on a real audio device: a private JACK server on its dummy backend.
class OnJack : public MainComponent
{
protected:
    using Probe = CaptureComponentProbe;

    void beforeComponent() override { ASSERT_TRUE (jack.running()) << "jackd did not start"; }

    // Opens audio as start-up does, then moves to the JACK server.
    void openJack()
    {
        Probe::rule (*main).start();
        auto& devices = Probe::devices (*main);
        devices.setCurrentAudioDeviceType ("JACK", true);
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        // The rule switches every input on once the manager's change message arrives.
        ASSERT_TRUE (testwait::until ([device]
        {
            return device->getActiveInputChannels().countNumberOfSetBits() == device->getInputChannelNames().size();
        }));
    }

    // Patches the first two outputs back to the first two inputs.
    void loopBack()
    {
        ASSERT_TRUE (jack.connect ("JUCEJack:out_1", "JUCEJack:in_1"));
        ASSERT_TRUE (jack.connect ("JUCEJack:out_2", "JUCEJack:in_2"));
        // Every port already meets the system's, so the patch switches no port on or off and the
        // device runs on; the client's notice of it comes through the queue.
        ASSERT_TRUE (testwait::throughQueue());
        ASSERT_TRUE (Probe::devices (*main).getCurrentAudioDevice()->isPlaying());
    }

    void armPlaces (std::initializer_list<std::pair<int, int>> placeAndInput)
    {
        for (auto& place : Probe::places (*main))
            place.on = false;
        for (const auto& [place, input] : placeAndInput)
        {
            Probe::places (*main)[static_cast<std::size_t> (place)].on = true;
            Probe::places (*main)[static_cast<std::size_t> (place)].model = "SM57";
            Probe::inputs (*main)[static_cast<std::size_t> (place)] = input;
        }
    }

    JackServer jack;
};
