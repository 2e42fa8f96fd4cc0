#include "audio/AudioEngine.h"
#include "audio/CaptureAnalysis.h"
#include "kit/convolution/Convolve.h"
#include "tests/audio/JackServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <numbers>

// The engine on a real audio device: a private JACK server whose dummy backend runs a real audio
// thread, with the application's first two outputs patched back to its first two inputs.
namespace
{
constexpr double kRate = 48000.0;
// The dummy backend's period: a patched output arrives at the input one period later.
constexpr int kPeriod = 256;

// Sits between the device and the engine and keeps what arrives at input 1.
class InputTap final : public juce::AudioIODeviceCallback
{
public:
    InputTap (vesk::AudioEngine& e, std::size_t capacity) : engine (e), kept (capacity, 0.0f) {}

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        if (recording.load() && numIn > 0 && in[0] != nullptr)
            for (int j = 0; j < n && used < kept.size(); ++j)
                kept[used++] = in[0][j];
        engine.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, n, context);
        filled.store (used);
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        blocks.store (0);
        engine.audioDeviceAboutToStart (d);
        starts.fetch_add (1);
    }
    void audioDeviceStopped() override
    {
        engine.audioDeviceStopped();
        stops.fetch_add (1);
    }

    vesk::AudioEngine& engine;
    std::vector<float> kept;
    std::size_t used = 0;
    std::atomic<bool> recording { false };
    std::atomic<std::size_t> filled { 0 };
    std::atomic<int> starts { 0 }, stops { 0 }, blocks { 0 };
};

class Loopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (jack.running()) << "jackd did not start";
        manager.initialise (2, 2, nullptr, false);
        manager.setCurrentAudioDeviceType ("JACK", true);
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        ASSERT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), kRate);
        ASSERT_TRUE (jack.connect ("JUCEJack:out_1", "JUCEJack:in_1"));
        ASSERT_TRUE (jack.connect ("JUCEJack:out_2", "JUCEJack:in_2"));
        // Every port already meets the system's, so the patch switches no port on or off and the
        // device runs on; the client's notice of it comes through the queue.
        ASSERT_TRUE (portsSettled());
        ASSERT_TRUE (manager.getCurrentAudioDevice()->isPlaying());
    }

    // The framework's device reads its ports' connections as it opens, from a graph that may show
    // its own connections a cycle late, and starts itself again once their notices come: waits
    // until it counts both ports of each side as connected and no notice is left in the queue.
    bool portsSettled()
    {
        const bool connected = testwait::until ([this] {
            auto* device = manager.getCurrentAudioDevice();
            return device != nullptr && device->getActiveInputChannels().countNumberOfSetBits() == 2
                   && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
        });
        return connected && testwait::throughQueue();
    }

    void TearDown() override { manager.closeAudioDevice(); }

    double clipErrorDb (bool restart);

    JackServer jack;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::AudioDeviceManager manager;
};
}

TEST_F (Loopback, CaptureSweepComesBackAsOneCleanPeakPerInput)
{
    vesk::AudioEngine engine;
    manager.addAudioCallback (&engine);
    ASSERT_EQ (engine.deviceRate, kRate); // told while the callback was added

    engine.sweepSeconds = 5.0;
    engine.prepareSweep();
    ASSERT_TRUE (engine.startCapture ({ 0, 1 }));
    ASSERT_TRUE (testwait::until ([&] { return engine.sweepDone.load(); }, 15000)) << "the sweep did not finish";
    manager.removeAudioCallback (&engine);
    EXPECT_FALSE (engine.interrupted.load());
    EXPECT_FALSE (engine.sweepRunning.load());

    std::vector<std::vector<double>> recordings;
    for (int k = 0; k < engine.recordCount; ++k)
        recordings.emplace_back (engine.recordBuffers[static_cast<std::size_t> (k)].begin(),
                                 engine.recordBuffers[static_cast<std::size_t> (k)].end());
    ASSERT_EQ (recordings.size(), 2u);
    ASSERT_EQ (qz::recordingMismatch (engine.sweep, recordings, engine.deviceRate), "");

    const auto result = qz::extractIrs (recordings, engine.sweep, engine.deviceRate, 0.5);
    ASSERT_TRUE (result.ok);
    ASSERT_EQ (result.irs.size(), 2u);
    const auto sweepLength = static_cast<std::size_t> (engine.sweep.sweepSamples);
    const auto wire = korvell::convolution::convolve (engine.sweep.samples.data(), sweepLength, engine.sweep.inverse.data(),
                                                      engine.sweep.inverse.size());
    const std::size_t wireZero = sweepLength - 1;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const auto& ir = result.irs[k];
        std::size_t peakAt = 0;
        for (std::size_t i = 1; i < ir.size(); ++i)
            if (std::abs (ir[i]) > std::abs (ir[peakAt]))
                peakAt = i;
        const double peak = std::abs (ir[peakAt]);
        EXPECT_NEAR (peak, 0.98, 1e-6) << "the loudest IR is scaled to 0.98";

        // The peak sits at the measured latency plus the analysis' lead-in: one device period.
        EXPECT_EQ (result.latencies[k] + (peakAt - result.delays[k]), static_cast<std::uint64_t> (kPeriod)) << "input " << k;

        // A wire's response is the sweep deconvolved by its inverse: a pulse limited to 20 Hz to
        // 20 kHz, whose neighbours ring by design. Against that pulse at the peak, everything else
        // (echoes, drop-outs, a second arrival, noise) stays below -60 dB.
        double worstDb = -400;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < ir.size(); ++i)
        {
            const auto refAt = static_cast<std::ptrdiff_t> (wireZero) + static_cast<std::ptrdiff_t> (i) - static_cast<std::ptrdiff_t> (peakAt);
            const double expected = refAt >= 0 && refAt < static_cast<std::ptrdiff_t> (wire.size())
                                        ? ir[peakAt] * wire[static_cast<std::size_t> (refAt)] / wire[wireZero]
                                        : 0.0;
            const double db = 20.0 * std::log10 (std::abs (ir[i] - expected) / peak + 1e-30);
            if (db > worstDb)
            {
                worstDb = db;
                worstAt = i;
            }
        }
        EXPECT_LT (worstDb, -60.0) << "input " << k << ": " << worstDb << " dB at " << worstAt << ", peak at " << peakAt;
    }
}

// A plucked note through a cabinet-like IR, played by the engine's mix feed on the device and
// compared with the offline convolution; with restart, the device is closed and opened again
// after the IR is in (and the loopback patched anew), and the IR loaded again, before the note
// plays.
double Loopback::clipErrorDb (bool restart)
{
    vesk::AudioEngine engine;
    // A plucked note: decaying harmonics of 110 Hz, after 1024 samples of silence so the swap's
    // fade from the empty IR set has finished before the note starts.
    constexpr int kLead = 1024;
    constexpr int kNote = 36000;
    std::vector<float> clip (kLead + kNote, 0.0f);
    for (int i = 0; i < kNote; ++i)
    {
        const double t = i / kRate;
        double v = 0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (2 * std::numbers::pi * 110.0 * h * t) * std::exp (-t * (2.0 + h)) / h;
        clip[static_cast<std::size_t> (kLead + i)] = static_cast<float> (0.4 * v);
    }
    // A cabinet-like IR across many partitions: a decaying, filtered noise.
    std::vector<float> ir (6000);
    std::uint32_t s = 12345;
    float smooth = 0;
    for (std::size_t i = 0; i < ir.size(); ++i)
    {
        smooth = 0.7f * smooth + 0.3f * vesk::AudioEngine::nextNoise (s);
        ir[i] = smooth * std::exp (-static_cast<float> (i) / 900.0f);
    }
    ir[0] = 0.8f;

    engine.mixFeed.buffer.assign (static_cast<std::size_t> (vesk::AudioEngine::kMixFeedCapacity), 0.0f);
    std::copy (clip.begin(), clip.end(), engine.mixFeed.buffer.begin());
    engine.mixFeed.length = static_cast<std::int32_t> (clip.size());
    engine.loop = false;
    InputTap tap (engine, clip.size() + ir.size() + 4 * kPeriod);
    manager.addAudioCallback (&tap);
    EXPECT_TRUE (testwait::until ([&] { return tap.starts.load() > 0; }));
    EXPECT_TRUE (engine.convolver.isReady());
    EXPECT_TRUE (engine.convolver.loadIr (ir.data(), static_cast<int> (ir.size())));
    if (restart)
    {
        // The convolver runs only under the mix feed: a live input the device lacks (silence)
        // carries a swap through, so the IR is fully in.
        auto swapIn = [&] {
            engine.monitorInput = 3;
            EXPECT_TRUE (engine.mixFeed.state.arm (2));
            EXPECT_TRUE (testwait::until ([&] { return engine.convolver.swapState() == 0; })) << "the IR was not swapped in";
            engine.mixFeed.state.stop();
            EXPECT_TRUE (testwait::until ([&] { return engine.mixFeed.state.word() == 0u; }));
        };
        swapIn();
        const int before = tap.starts.load();
        const auto startsBefore = engine.deviceStarts.load();
        manager.closeAudioDevice();
        EXPECT_GE (tap.stops.load(), 1);
        manager.restartLastAudioDevice();
        EXPECT_TRUE (testwait::until ([&] { return tap.starts.load() > before && tap.blocks.load() > 0; })) << "the device did not restart";
        EXPECT_TRUE (jack.connect ("JUCEJack:out_1", "JUCEJack:in_1"));
        EXPECT_TRUE (jack.connect ("JUCEJack:out_2", "JUCEJack:in_2"));
        EXPECT_TRUE (portsSettled()) << "the device did not take in its ports' connections";
        // The restart emptied the convolver, as the IR was made for the old device's rate, and
        // counted the start (the framework may have started its device once more as it took in
        // the connections); the message thread then loads the IR made for the new one.
        EXPECT_GE (engine.deviceStarts.load(), startsBefore + 1);
        EXPECT_EQ (engine.convolver.partitionsInSet (0) + engine.convolver.partitionsInSet (1), 0);
        EXPECT_TRUE (engine.convolver.loadIr (ir.data(), static_cast<int> (ir.size())));
        swapIn();
    }

    tap.recording = true;
    EXPECT_TRUE (engine.mixFeed.state.arm (1));
    EXPECT_TRUE (testwait::until ([&] { return engine.mixFeed.state.word() == 0u; }, 10000)) << "the clip did not end";
    const auto wanted = tap.filled.load() + static_cast<std::size_t> (2 * kPeriod); // the last block's way back
    EXPECT_TRUE (testwait::until ([&] { return tap.filled.load() >= std::min (wanted, tap.kept.size()); }));
    manager.removeAudioCallback (&tap);

    const std::vector<double> clipD (clip.begin(), clip.end()), irD (ir.begin(), ir.end());
    const auto want = korvell::convolution::convolve (clipD, irD);
    EXPECT_FALSE (want.empty());

    // The clip started in some block after recording began, and came back one period later: find
    // where the note starts in what came in.
    const auto got = tap.kept;
    std::size_t start = 0, first = 0;
    while (start < tap.filled.load() && got[start] == 0.0f)
        ++start;
    while (first < want.size() && std::abs (want[first]) < 1e-9) // the FFT's rounding around true zeros
        ++first;
    if (start >= tap.filled.load() || start < first)
    {
        ADD_FAILURE() << "nothing came back";
        return 0.0;
    }
    const std::size_t noteOffset = start - first;

    // The slot is freed at the end of the block in which the clip ends: compare every sample the
    // device played up to there (the IR's decay past that block is cut off, as users expect).
    double peak = 0, worst = 0;
    const std::size_t compared = clip.size();
    for (std::size_t i = kLead; i < compared; ++i)
    {
        peak = std::max (peak, std::abs (want[i]));
        worst = std::max (worst, std::abs (got[noteOffset + i] - want[i]));
    }
    return 20.0 * std::log10 (worst / peak);
}

TEST_F (Loopback, DiClipThroughTheConvolverEqualsOfflineConvolution)
{
    EXPECT_LT (clipErrorDb (false), -100.0);
}

TEST_F (Loopback, ADeviceRestartEmptiesTheConvolverUntilTheIrIsLoadedAgain)
{
    EXPECT_LT (clipErrorDb (true), -100.0) << "after the restart the clip must play through the IR loaded again";
}
