// knob to sound/IR N samples: how long a strip's gain step takes to be heard while a DI clip plays
// through the live mix. The benchmark's thread does what the message thread does on a drag (the
// mix IR rendered from two channels, matched to the bypass level, loaded into the convolver's
// idle set); a second thread stands for the device, calling the engine with 256-sample blocks at
// 48 kHz on the clock. The time is from the gesture to the end of the block in which the engine
// began to fade to the new set, the moment that block is handed to the device; "blocks" counts
// the device blocks begun meanwhile, "render ms" the message thread's share.

#include "audio/AudioEngine.h"
#include "audio/MixRender.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

std::vector<float> decayingNoise (std::size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> ir (count);
    const auto decay = static_cast<float> (count) / 6.0f;
    for (std::size_t i = 0; i < count; ++i)
        ir[i] = uniform (random) * std::exp (-static_cast<float> (i) / decay);
    return ir;
}

// The device: blocks at the device's pace until stopped, the engine's mix feed looping a clip.
class PacedDevice
{
public:
    explicit PacedDevice (vesk::AudioEngine& e) : engine (e), thread ([this] { run(); }) {}
    ~PacedDevice()
    {
        stop.store (true);
        thread.join();
    }
    PacedDevice (const PacedDevice&) = delete;
    PacedDevice& operator= (const PacedDevice&) = delete;

private:
    void run()
    {
        std::vector<float> in (kBlock, 0.0f), left (kBlock), right (kBlock);
        const float* inputs[] = { in.data() };
        float* outputs[] = { left.data(), right.data() };
        const juce::AudioIODeviceCallbackContext context {};
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            engine.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, kBlock, context);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    vesk::AudioEngine& engine;
    std::atomic<bool> stop { false };
    std::thread thread;
};

void knobToSound (benchmark::State& state)
{
    const auto irSamples = static_cast<std::size_t> (state.range (0));
    const std::vector<std::vector<float>> irs { decayingNoise (irSamples, 1), decayingNoise (irSamples, 2) };
    std::vector<korvell::blend::StripParams> strips (2);

    vesk::AudioEngine engine;
    engine.scratch.assign (kBlock, 0.0f);
    engine.audioDeviceAboutToStart (nullptr);
    const auto clip = decayingNoise (static_cast<std::size_t> (kRate) * 4, 3);
    engine.mixFeed.buffer = clip;
    engine.mixFeed.length = static_cast<std::int32_t> (clip.size());
    engine.mixFeed.state.arm (1);
    vesk::mixrender::BypassMatch match;
    match.setClip (clip, kRate);

    PacedDevice device (engine);
    double blocks = 0.0, renderSeconds = 0.0;
    int step = 0;
    for (auto _ : state)
    {
        while (engine.convolver.swapState() != 0)
            std::this_thread::yield();
        const auto swapBefore = engine.swapBlock.load();
        const auto playedBefore = engine.blocksPlayed.load();
        const auto gesture = std::chrono::steady_clock::now();

        strips[1].gainDb = (step++ % 2 == 0) ? -6.0 : -12.0;
        auto ir = vesk::mixrender::liveMixIr (irs, strips, std::nullopt, kRate, kRate);
        const float gain = match.gain (ir);
        for (auto& s : ir)
            s *= gain;
        const bool loaded = engine.convolver.loadIr (ir.data(), static_cast<int> (ir.size()));
        const auto rendered = std::chrono::steady_clock::now();
        if (! loaded)
        {
            state.SkipWithError ("the convolver refused the new set");
            break;
        }
        while (engine.swapBlock.load() == swapBefore)
            std::this_thread::yield();
        // The swap block's end: the block after it has begun.
        const auto swap = engine.swapBlock.load();
        while (engine.blocksPlayed.load() <= swap + 1)
            std::this_thread::yield();
        const auto heard = std::chrono::steady_clock::now();

        state.SetIterationTime (std::chrono::duration<double> (heard - gesture).count());
        renderSeconds += std::chrono::duration<double> (rendered - gesture).count();
        blocks += static_cast<double> (swap + 1 - playedBefore);
    }
    const auto n = static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    state.counters["blocks"] = blocks / n;
    state.counters["render ms"] = 1000.0 * renderSeconds / n;
}
}

BENCHMARK (knobToSound)
    ->Name ("knob to sound/IR samples")
    ->Arg (4096)
    ->Arg (48000)
    ->Arg (262144)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
