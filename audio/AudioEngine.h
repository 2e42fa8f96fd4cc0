#pragma once

#include "audio/Sweep.h"
#include "kit/convolution/Convolver.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vesk
{
// The one object the audio device calls on its own thread. Every block it meters the inputs,
// fills the outputs from exactly one source (the capture sweep, else the mix feed, else the
// level-setting noise, else silence) and taps what the mix feed played for the spectrum. No
// sample it writes is a NaN or an infinity, whatever a clip or an input holds: a mix feed block
// that would be plays as silence (finite samples, however loud, are played as they are).
//
// The audio thread never locks, allocates, waits or calls into the message thread, not even at a
// sweep's end: it raises sweepDone, which the message thread's upkeep polls. (Posting a message
// takes a lock on Linux.) Everything the message thread hands over is an atomic value or a buffer
// handed over through a slot word.
class alignas (64) AudioEngine final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int kMaxPeaks = 64;
    static constexpr int kMaxRecordings = 8;
    static constexpr int kTapSize = 2048;
    // 62 s at 96 kHz: the longest DI clip the mix feed plays, allocated once before registering.
    static constexpr int kMixFeedCapacity = 5952000;
    // The live convolver's shape: scale 512 (a 128-sample head, then partitions of 64 samples
    // growing eightfold to 32768), IRs up to 2^19 samples, 512-sample fade.
    static constexpr int kPartitionSamples = 512;
    static constexpr int kMaxIrSamples = 524288;
    static constexpr int kCrossfadeSamples = 512;
    // Test noise peaks at about -10.5 dBFS: loud enough to set levels, safe for speakers.
    static constexpr float kNoiseLevel = 0.3f;
    static constexpr std::uint32_t kNoiseSeed = 2654435769u; // the golden-ratio constant 0x9E3779B9

    // A hand-off word: 0 empty, a positive kind armed by the message thread, bit 31 set while the
    // audio thread holds the slot. Only the audio thread sets bit 31; only the message thread
    // writes a kind.
    class SlotState
    {
    public:
        static constexpr std::uint32_t kHeld = 0x80000000u;

        // Message thread, wait-free: clears the kind and returns the old word. Negative means the
        // audio thread holds the slot: leave its buffer alone and ask again on a later tick.
        std::int32_t takeBack() noexcept;
        // Message thread, wait-free: after a takeBack that found the slot free; false otherwise.
        bool arm (std::int32_t kind) noexcept;
        // Message thread, wait-free: clears the kind at once; a hold in progress ends empty.
        void stop() noexcept;
        // Audio thread, wait-free: holds an armed slot; false when empty or already held.
        bool acquire() noexcept;
        enum class Keep { no, yes };
        // Audio thread, wait-free: gives the slot back, keeping its kind or emptying it.
        void release (Keep keep) noexcept;
        // Any thread, wait-free: the whole word, and the kind without bit 31.
        std::uint32_t word() const noexcept { return value.load(); }
        std::int32_t kind() const noexcept { return static_cast<std::int32_t> (value.load() & ~kHeld); }

    private:
        std::atomic<std::uint32_t> value { 0 };
    };

    // A mono buffer for the audio thread: the mix feed's DI clip (kind 1) or live input (kind 2).
    struct BufferSlot
    {
        std::vector<float> buffer;
        std::int32_t length = 0;
        std::int32_t position = 0;
        SlotState state;
    };

    // The dry-input recorder of the live mode (kind 1). recorded is atomic because the message
    // thread shows the recording's progress while the audio thread writes.
    struct RecordSlot
    {
        std::vector<float> buffer;
        std::int32_t writePosition = 0;
        std::atomic<std::int32_t> recorded { 0 };
        SlotState state;
    };

    AudioEngine();
    ~AudioEngine() override;

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
                   "the audio thread's flags and meters must not hide a lock");

    // Audio thread: wait-free, no allocation, no lock.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    // Device-start thread, no block in progress; not wait-free (may allocate): ends a running
    // sweep, takes the rate, sizes the scratch block, restarts the convolver empty (its IR was
    // made for the old rate) and counts the start in deviceStarts, so the message thread renders
    // the live mix again at the new rate; silence plays until it is in.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    // Device-stop thread, no block in progress; wait-free: a running sweep is interrupted.
    void audioDeviceStopped() override;

    // Message thread, only while no sweep runs; not wait-free (allocates): the sweep for
    // sweepSeconds at deviceRate.
    void prepareSweep();
    // Message thread; not wait-free (allocates): arms a capture recording the given device inputs
    // (at most 8) and clears sweepDone; false, changing nothing, while a sweep runs or before
    // prepareSweep.
    bool startCapture (const std::vector<int>& inputs);
    // Message thread, wait-free: the input's peak since the last call (linear), reset to 0. A block
    // the audio thread meters meanwhile lands wholly before or wholly after the reset.
    float takePeak (int input) noexcept;
    // Message thread, wait-free: copies a ready spectrum block into the 2048 floats at destination.
    bool takeTapBlock (float* destination) noexcept;

    // The seconds of silence recorded after a sweep of sweepSeconds: 1.0 s for 5 s, growing with
    // the sweep so the longer sweeps' louder low end has room to decay.
    static double tailSecondsFor (double sweepSeconds) noexcept;
    // Any thread, wait-free: advances the xorshift32 state and returns one noise sample.
    static float nextNoise (std::uint32_t& state) noexcept;

    double deviceRate = 48000.0;
    double sweepSeconds = 5.0;
    qz::Sweep sweep;
    std::vector<double> sweepPlay;
    std::int32_t sweepPosition = 0;
    std::atomic<bool> sweepRunning { false };
    // Raised by the audio thread once the sweep and its tail are recorded; the message thread takes
    // it by exchange and then reads the recordings.
    std::atomic<bool> sweepDone { false };
    std::atomic<bool> interrupted { false };
    std::atomic<bool> testNoise { false };
    std::uint32_t noiseState = kNoiseSeed;
    std::array<std::atomic<float>, kMaxPeaks> peaks {};
    std::array<std::vector<float>, kMaxRecordings> recordBuffers;
    std::array<std::int32_t, kMaxRecordings> recordInputs {};
    std::int32_t recordCount = 0;
    std::int32_t recordLength = 0;
    std::atomic<bool> loop { true };
    BufferSlot mixFeed;
    korvell::convolution::Convolver convolver;
    // Raised at each device start, after the convolver is emptied; the message thread's upkeep
    // compares it with the last it saw.
    std::atomic<std::uint32_t> deviceStarts { 0 };
    // The audio thread's blocks, counted as each begins, and the index of the block in which the
    // convolver began its latest crossfade to a new IR set (-1 before the first): the block whose
    // output first carries a new mix, whatever the message thread was doing meanwhile.
    std::atomic<std::int64_t> blocksPlayed { 0 };
    std::atomic<std::int64_t> swapBlock { -1 };
    std::vector<float> scratch;
    std::atomic<std::int32_t> monitorInput { 0 };
    RecordSlot recorder;
    std::array<float, kTapSize> tap {};
    std::int32_t tapIndex = 0;
    std::atomic<bool> tapReady { false };
    std::array<float, kTapSize> tapBlock {};

private:
    void meter (const float* const* inputs, int numInputs, int numSamples) noexcept;
    static void raisePeak (std::atomic<float>& stored, float blockPeak) noexcept;
    void playSweep (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples) noexcept;
    void playMixFeed (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples) noexcept;
    void appendTap (float v) noexcept;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
}
