#pragma once

#include "kit/convolution/ConvolverFft.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace korvell::convolution
{
// Zero-latency uniformly partitioned overlap-save convolver for live play. The IR's first
// partition is applied sample by sample in the time domain; the rest in the frequency domain, one
// output block per partition. The products with older input blocks are spread over the calls
// that fill a partition, so the call that completes it does only the work that needs the block
// just completed (its transform, one product, the inverse): a device block much shorter than a
// partition costs about the same in every callback. Two IR sets let the message thread load a
// new IR into the set that is not playing while the audio thread keeps running, and the audio
// thread crossfades to it.
//
// Hand-off: the message thread writes only the inactive set, and only while swapState() is 0,
// then stores 1 (loadIr does both); the audio thread primes the new set, crossfades, makes it
// active and stores 0 again.
class Convolver
{
public:
    struct ChannelState
    {
        detail::AlignedVector<float> history;                   // 2P: previous partition, then the current one
        detail::AlignedVector<float> spectra;                   // K x N: ring of input block spectra
        std::array<std::vector<float>, 2> tailOut;              // P per set: frequency-domain output of this partition
        std::array<std::vector<float>, 2> head;                 // P per set: the IR's first P samples
        std::array<detail::AlignedVector<float>, 2> partitions; // K x N per set: spectra of the later partitions
        std::array<std::int32_t, 2> partitionCount {};
    };

    // Device-start thread, with no block in progress; not wait-free. Sizes everything for
    // partitions of P samples, IRs up to maxIrSamples, a crossfade of crossfadeSamples and
    // channelCount channels; the first time, or in a new shape, it allocates and both sets start
    // empty (silence). Prepared again in the same shape (a device restart) it allocates nothing and
    // keeps the loaded IRs: only the input history is cleared, and a swap in progress ends on the
    // new IR. False for a P that is not a power of two of at least 2 or a channel count other than
    // 1; process then refuses every call.
    bool prepare (int partitionSamples, int maxIrSamples, int crossfadeSamples, int channelCount);

    // Message thread: loads an IR into one set (0 or 1). Write only the set that is not playing,
    // and only while swapState() is 0. Samples past P x (K + 1) are not used. Not wait-free.
    void setIr (int set, const float* ir, int irSamples);

    // Message thread: loads the IR into the inactive set and asks the audio thread to crossfade to
    // it; false (nothing done) when not prepared or while a swap still waits or runs. Not wait-free.
    bool loadIr (const float* ir, int irSamples);

    // Audio thread: wait-free, no allocation. Convolves n samples of c channels; input and output
    // may be the same buffers. False, with nothing done, for negative counts, an unprepared
    // convolver or more channels than prepared.
    bool process (const float* const* input, float* const* output, int channelCount, int samples) noexcept;

    // Any thread: 0 idle, 1 a new set waits, 2 crossfading to it.
    int swapState() const noexcept { return swapStateWord.load (std::memory_order_acquire); }
    // Message thread: the store that hands a set written with setIr to the audio thread.
    void requestSwap() noexcept { swapStateWord.store (1, std::memory_order_release); }

    // Message thread: the set being played; stable while swapState() is 0.
    int activeSetIndex() const noexcept { return activeSet; }
    bool isReady() const noexcept { return ready; }
    int partitionSamples() const noexcept { return partitionSize; }
    int tailPartitionCount() const noexcept { return tailPartitions; }
    int preparedChannels() const noexcept { return channels; }
    int partitionsInSet (int set) const noexcept { return channel.partitionCount[static_cast<std::size_t> (set & 1)]; }

private:
    void restart() noexcept;
    void headRun (int set, int firstPosition, int runSamples, float* out) const noexcept;
    void blockStep (bool bothSets) noexcept;
    void multiplyAdd (int set, int newestSlot, int firstPartition, int endPartition, float* sum) const noexcept;
    void spreadTail (int set) noexcept;
    void inverseToTail (int set, float* sum) noexcept;
    void tailOutput (int set, int newestSlot) noexcept;
    void finishTail (int set) noexcept;
    void clearChannel() noexcept;

    std::int32_t activeChannels = 0;
    FftBuffer fft;
    FftBuffer loadFft;
    ChannelState channel;
    detail::AlignedVector<float> blockSpectrum;
    detail::AlignedVector<float> accumulator;
    // Per set, N: the products with the older input blocks for the coming partition's output, the
    // next partition index to add to it (1 to the set's count; 0, the newest, comes last) and the
    // position in the partition where the set began to owe them (past 0 for a set fading in).
    std::array<detail::AlignedVector<float>, 2> partial;
    std::array<std::int32_t, 2> partialNext { 1, 1 };
    std::array<std::int32_t, 2> spreadFrom { 0, 0 };
    detail::AlignedVector<float> timeBlock;
    detail::AlignedVector<float> headOut; // 2P: the head's output of one run, per set
    std::atomic<std::int32_t> swapStateWord { 0 };
    bool ready = false;
    std::int32_t partitionSize = 0;
    std::int32_t fftSize = 0;
    std::int32_t stride = 0;
    std::int32_t tailPartitions = 0;
    std::int32_t channels = 0;
    std::int32_t activeSet = 0;
    std::int32_t blockPosition = 0;
    std::int32_t ringPosition = 0;
    std::int32_t fadePosition = 0;
    std::int32_t fadeLength = 1;
    std::int32_t crossfadeSamples = 1;
    // The previous call's samples: how much of a partition the next call will likely take, so the
    // spread work ends one call before the partition does.
    std::int32_t lastCallSamples = 0;
};
}
