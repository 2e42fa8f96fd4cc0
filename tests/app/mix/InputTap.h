#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mixtakes
{
constexpr int kPeriod = 256; // the dummy backend's block

// Keeps what arrives at input 1 beside the engine, block by block, and adds nothing to the outputs.
class InputTap : public juce::AudioIODeviceCallback
{
public:
    // With a clock, each block also keeps the clock's value as it arrived: the engine's block
    // count, read on the same device call, ties what came back to the block that played it.
    explicit InputTap (std::size_t capacity, const std::atomic<std::int64_t>* c = nullptr)
        : kept (capacity, 0.0f), clocks (capacity / kPeriod, -1), clock (c)
    {
    }

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                std::fill (out[c], out[c] + n, 0.0f);
        if (n != kPeriod)
            odd.store (true);
        const auto at = static_cast<std::size_t> (blocks.load()) * static_cast<std::size_t> (kPeriod);
        if (numIn > 0 && in[0] != nullptr && at + static_cast<std::size_t> (n) <= kept.size())
            std::copy (in[0], in[0] + n, kept.begin() + static_cast<std::ptrdiff_t> (at));
        if (const auto b = static_cast<std::size_t> (blocks.load()); clock != nullptr && b < clocks.size())
            clocks[b] = clock->load();
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Block b of input 1 as it arrived.
    const float* block (int b) const { return kept.data() + static_cast<std::size_t> (b) * kPeriod; }

    std::vector<float> kept;
    std::vector<std::int64_t> clocks; // per block: the clock as the block arrived, -1 without one
    std::atomic<int> blocks { 0 };
    std::atomic<bool> odd { false };

private:
    const std::atomic<std::int64_t>* clock;
};

// An InputTap beside the engine for the test's length.
class HookedTap final : public InputTap
{
public:
    HookedTap (juce::AudioDeviceManager& d, std::size_t capacity, const std::atomic<std::int64_t>* clock = nullptr)
        : InputTap (capacity, clock), devices (d)
    {
        devices.addAudioCallback (this);
    }
    ~HookedTap() override { devices.removeAudioCallback (this); }
    HookedTap (const HookedTap&) = delete;
    HookedTap& operator= (const HookedTap&) = delete;

private:
    juce::AudioDeviceManager& devices;
};
}
