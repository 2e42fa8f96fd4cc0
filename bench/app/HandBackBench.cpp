// hand back/6 mics, 20 s sweep at 96 kHz: how long the window stays unresponsive after a capture.
// The main component's capture-finished handler runs on the message thread as it does after a
// real capture (copies the record buffers, analyses them, shows the levels, saves the take to the
// library and shows what was saved); its wall time is the time the window cannot answer. The
// recordings are the sweep itself through six microphones of different latency and level.

#include "app/shell/CaptureComponent.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

// The main component's own state, reached as its tests reach it.
struct CaptureComponentProbe
{
    // Six microphones armed on inputs 1 to 6, the rear one behind an open back, and a capture of
    // a 20 s sweep at 96 kHz prepared as the Capture button prepares it.
    static void prepareSixMics (CaptureComponent& c)
    {
        auto& form = c.sessionTab.cabForm;
        const auto& backs = form.lists.cabBacks;
        const auto open = std::find_if (backs.begin(), backs.end(), [] (const auto& entry) { return entry.code == "open"; });
        if (open != backs.end())
        {
            auto choice = form.rigForm();
            choice.cabBack = static_cast<int> (open - backs.begin());
            form.setRigForm (choice);
        }
        for (std::size_t place = 0; place < c.places.size(); ++place)
        {
            c.places[place].on = true;
            c.places[place].model = "SM57";
            c.placeInput[place] = static_cast<int> (place);
        }
        c.engine.deviceRate = 96000.0;
        c.captureTab.sweepLength.setSelectedId (20, juce::dontSendNotification);
        c.prepareCapture();
    }

    // What the audio thread leaves behind: one buffer per armed input.
    static std::size_t record (CaptureComponent& c)
    {
        const auto& sweep = c.captureRun.sweep.samples;
        std::mt19937_64 rng (4);
        std::normal_distribution<double> noise (0.0, 3e-5);
        const auto count = c.captureRun.places.size();
        for (std::size_t m = 0; m < count; ++m)
        {
            auto& buffer = c.engine.recordBuffers[m];
            buffer.assign (sweep.size(), 0.0f);
            const std::size_t latency = 100 + 17 * m;
            const double gain = 0.9 - 0.1 * static_cast<double> (m);
            for (std::size_t n = 0; n < buffer.size(); ++n)
                buffer[n] = static_cast<float> ((n >= latency ? gain * sweep[n - latency] : 0.0) + noise (rng));
            c.engine.recordInputs[m] = c.placeInput[static_cast<std::size_t> (c.captureRun.places[m])];
        }
        c.engine.recordCount = static_cast<std::int32_t> (count);
        c.engine.recordLength = static_cast<std::int32_t> (sweep.size());
        return count;
    }

    static void handBack (CaptureComponent& c) { c.handleAsyncUpdate(); }
    static const juce::String& status (CaptureComponent& c) { return c.captureStatus; }
};

namespace
{
void handBackSixMics (benchmark::State& state)
{
    const auto data = std::filesystem::temp_directory_path() / ("halcyra-hand-back-bench-" + std::to_string (::getpid()));
    std::filesystem::remove_all (data);
    std::filesystem::create_directories (data / "home");
    ::setenv ("HALCYRA_DATA_DIR", data.c_str(), 1);
    ::setenv ("HOME", (data / "home").c_str(), 1);
    std::ofstream (data / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                          << "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n</PROPERTIES>\n";
    {
        // Run as the application does, so the X11 layer sets up its error handlers (without them a
        // server with no window manager ends the process on the first window property asked for).
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        const juce::ScopedJuceInitialiser_GUI gui;
        auto main = std::make_unique<CaptureComponent> (data / "library.db");
        using Probe = CaptureComponentProbe;
        for (auto _ : state)
        {
            state.PauseTiming();
            // The saved take moves the places on; the next capture is another position.
            Probe::prepareSixMics (*main);
            const auto mics = Probe::record (*main);
            state.counters["mics"] = static_cast<double> (mics);
            state.ResumeTiming();

            Probe::handBack (*main);

            state.PauseTiming();
            if (! Probe::status (*main).startsWith ("Take "))
            {
                state.SkipWithError (Probe::status (*main).toRawUTF8());
                state.ResumeTiming();
                break;
            }
            state.ResumeTiming();
        }
        main.reset();
    }
    std::filesystem::remove_all (data);
}
}

BENCHMARK (handBackSixMics)
    ->Name ("hand back/6 mics, 20 s sweep at 96 kHz, analysis and save")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
