#include "audio/AudioDevices.h"
#include "audio/DeviceRule.h"
#include "tests/audio/JackServer.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// device/look: the look for a remembered JACK device that is absent while its server runs, on
// the message thread (the JACK driver lists its devices again: it opens a client of the server
// and closes it); and the looks the rule's 20 Hz timer makes in ten minutes of the device's
// absence, with their time on the message thread.
namespace
{
struct Rig
{
    Rig()
    {
        manager.getAvailableDeviceTypes(); // the drivers are made on first use
        rule.rule = { "JACK", "gone", "gone" };
        rule.armed = true;
    }

    JackServer jack;
    juce::ScopedJuceInitialiser_GUI runtime;
    vesk::AudioDevices manager;
    juce::TemporaryFile file;
    juce::PropertiesFile settings { file.getFile(), juce::PropertiesFile::Options() };
    vesk::DeviceRule rule { manager, settings };
};

void oneLook (benchmark::State& state)
{
    Rig rig;
    std::uint32_t now = 1000000;
    for (auto _ : state)
    {
        // Past the longest wait: every call looks.
        now += 60000;
        rig.rule.retry (now);
    }
    if (rig.rule.lastLook != now)
        state.SkipWithError ("the last call did not look");
}

void tenMinutesAbsent (benchmark::State& state)
{
    constexpr std::uint32_t kTickMs = 50, kMinuteMs = 60000, kMinutes = 10;
    for (auto _ : state)
    {
        Rig rig;
        const std::uint32_t start = 1000000;
        rig.rule.lastLook = start - kMinuteMs; // the device has just gone: the first tick looks
        int firstMinute = 0, later = 0;
        double lookSeconds = 0;
        for (std::uint32_t t = 0; t < kMinutes * kMinuteMs; t += kTickMs)
        {
            const auto before = rig.rule.lastLook;
            const auto begun = juce::Time::getMillisecondCounterHiRes();
            rig.rule.retry (start + t);
            if (rig.rule.lastLook != before)
            {
                lookSeconds += (juce::Time::getMillisecondCounterHiRes() - begun) / 1000.0;
                (t < kMinuteMs ? firstMinute : later) += 1;
            }
        }
        state.counters["looks in the first minute"] = firstMinute;
        state.counters["looks a minute after it"] = static_cast<double> (later) / (kMinutes - 1);
        state.counters["message thread s in 10 min"] = lookSeconds;
    }
}
}

BENCHMARK (oneLook)->Name ("device/one look for an absent JACK device")->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (tenMinutesAbsent)->Name ("device/looks in 10 min of a JACK device's absence")->Unit (benchmark::kSecond)->Iterations (1);
