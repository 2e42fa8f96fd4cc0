#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace mixtakes
{
constexpr int kPeriod = 256; // the dummy backend's block

// Keeps what arrives at input 1 beside the engine, block by block, and adds nothing to the outputs.
class InputTap : public juce::AudioIODeviceCallback
{
public:
    explicit InputTap (std::size_t capacity) : kept (capacity, 0.0f) {}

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
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Block b of input 1 as it arrived.
    const float* block (int b) const { return kept.data() + static_cast<std::size_t> (b) * kPeriod; }

    std::vector<float> kept;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> odd { false };
};

// An InputTap beside the engine for the test's length.
class HookedTap final : public InputTap
{
public:
    HookedTap (juce::AudioDeviceManager& d, std::size_t capacity) : InputTap (capacity), devices (d) { devices.addAudioCallback (this); }
    ~HookedTap() override { devices.removeAudioCallback (this); }
    HookedTap (const HookedTap&) = delete;
    HookedTap& operator= (const HookedTap&) = delete;

private:
    juce::AudioDeviceManager& devices;
};
}
