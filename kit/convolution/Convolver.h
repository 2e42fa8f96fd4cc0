#pragma once

#include "kit/convolution/ConvolverFft.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace korvell::convolution
{
// Zero-latency non-uniformly partitioned convolver for live play. The IR's first samples (the
// head) are applied sample by sample in the time domain; the rest in the frequency domain, in
// levels of partitions that grow eightfold: each level's partitions start at least two of them
// into the IR, so a level's work for one period (the input block's transform, its products with
// the level's partitions, the inverse) is due only a period after its input is complete and is
// spread evenly over the calls of that period. Every call therefore costs about the same, whatever
// the IR's length, and no thread but the caller's does any of it.
//
// Two IR sets let the message thread load a new IR into the set that is not playing while the
// audio thread keeps running. The new set is then primed from the input already held while the old
// set plays on, and crossfaded to from the first head-block boundary where the prime is complete.
// The small levels are primed by the audio thread, a bounded amount of work per head block. The
// large ones, whose prime (the products of every partition at once) would not fit beside a
// device's period, are primed by a worker thread below the audio thread's priority: the audio
// thread hands it a level with one atomic store and a semaphore post, never waits for it, and
// takes the result at a head-block boundary; a level the worker has not finished within its period
// is handed over again for the next one, so a late worker delays the change and never the sound.
//
// Hand-off: the message thread writes only the inactive set, and only while swapState() is 0,
// then stores 1 (loadIr does both); the audio thread primes the new set, crossfades (state 2),
// makes it active and stores 0 again.
class Convolver
{
public:
    // One level of partitions of size S starting at IR sample `offset`, transformed in real blocks
    // of 2S through complex transforms of S points. A spectrum is S positions in the transform's
    // bit-reversed order, real parts then imaginary ones (2S floats).
    struct Level
    {
        std::int32_t size = 0;
        std::int32_t stages = 0;                                  // of the complex transform
        std::int32_t offset = 0;
        std::int32_t capacity = 0;                                // partitions of the level
        std::int32_t slots = 0;                                   // input spectra kept: capacity + 1
        detail::AlignedVector<float> realRotations;               // the real pass's, for S points
        detail::AlignedVector<float> spectra;                     // slots x 2S: the input blocks' spectra
        std::array<detail::AlignedVector<float>, 2> partitions;   // per set, capacity x 2S, scaled by 1/(2S)
        std::array<detail::AlignedVector<float>, 2> sums;         // per set, 2 x 2S: this period's and the next
        std::array<std::int32_t, 2> used {};                      // partitions holding IR samples, per set
        // Progress in the current period: position in it, the newest input block's slot, its
        // window in the input ring, and the work done (in chunks) of the forward transform, of
        // each set's sum for the next period and of a priming set's sum for this one.
        std::int32_t position = 0;
        std::int32_t newest = 0;
        std::int32_t window = 0;
        std::int32_t forwardDone = 0;
        std::array<std::int32_t, 2> nextDone {};
        std::array<std::int32_t, 2> currentDone {};
        std::array<bool, 2> currentReady {};
        std::array<std::int32_t, 2> currentSum {}; // which of the set's two sums plays now
        bool skipCurrent = false;                   // the prime leaves this period's sum: see prime()
        // Spectra are kept in slots + 1 buffers: slotBuffer maps an input block's slot to its
        // buffer, and the spare stands in for a buffer the worker may still be reading.
        std::vector<std::int32_t> slotBuffer;
        std::int32_t spare = 0;
        // A level primed by the worker, and the job handed to it: the set, which of its sums
        // plays in the job's period, whether the next period's sum is due too, and the buffers of
        // the slots newest, newest - 1, ... newest - used as they were at hand-over.
        bool onWorker = false;
        bool jobOut = false;   // handed over and not yet taken back (audio thread's view)
        bool jobStale = false; // its period ended, or the history was cleared, while it was out
        bool jobNext = false;
        std::int32_t jobSet = 0;
        std::int32_t jobSum = 0;
        std::vector<std::int32_t> jobBuffers;
    };

    Convolver();
    ~Convolver();
    Convolver (const Convolver&) = delete;
    Convolver& operator= (const Convolver&) = delete;

    // Device-start thread, with no block in progress; not wait-free (waits for the worker to let
    // go of any level it holds). P sets the scale of the layout (the head is P/4 samples, the
    // first partitions P/8; at least 4 and 2) and, with maxIrSamples, the capacity P x (K + 1)
    // with K = (maxIrSamples - 1) / P; crossfadeSamples and channelCount as given. Every device
    // start returns the convolver to two empty sets (silence) with no swap, so the IR must be
    // loaded again: it was made for the device's rate, which may have changed. The first time, or
    // in a new shape, it allocates; in the same shape (a restart) it allocates nothing. False for
    // a P that is not a power of two of at least 2 or a channel count other than 1; process then
    // refuses every call.
    bool prepare (int partitionSamples, int maxIrSamples, int crossfadeSamples, int channelCount);

    // Message thread: loads an IR into one set (0 or 1). Write only the set that is not playing,
    // and only while swapState() is 0. Samples past P x (K + 1) are not used; a NaN or an
    // infinity counts as 0. Not wait-free.
    void setIr (int set, const float* ir, int irSamples);

    // Message thread: loads the IR into the inactive set and asks the audio thread to crossfade to
    // it; false (nothing done) when not prepared or while a swap still waits or runs. Not wait-free.
    bool loadIr (const float* ir, int irSamples);

    // Audio thread: wait-free, no allocation. Convolves n samples of c channels; input and output
    // may be the same buffers. False, with nothing done, for negative counts, an unprepared
    // convolver or more channels than prepared. Its output is always finite: a call whose input
    // holds a NaN or an infinity, or whose output would, gives silence and empties the history
    // (the input it holds, the levels' spectra and sums), as a restart does but keeping the IRs, the
    // swap and its fade; later calls convolve from there.
    bool process (const float* const* input, float* const* output, int channelCount, int samples) noexcept;

    // Any thread: 0 idle, 1 a new set waits (or is being primed), 2 crossfading to it.
    int swapState() const noexcept { return swapStateWord.load (std::memory_order_acquire); }
    // Message thread: the store that hands a set written with setIr to the audio thread.
    void requestSwap() noexcept { swapStateWord.store (1, std::memory_order_release); }
    // Audio thread: the crossfades whose first sample has been output, since construction. A
    // caller that compares it around process() knows the call in which a new set began to sound.
    std::uint32_t crossfadesBegun() const noexcept { return fadesBegun; }

    // Message thread: the set being played; stable while swapState() is 0.
    int activeSetIndex() const noexcept { return activeSet; }
    bool isReady() const noexcept { return ready; }
    int partitionSamples() const noexcept { return partitionSize; }
    // The capacity past the first P samples, in units of P.
    int tailPartitionCount() const noexcept { return tailPartitions; }
    int preparedChannels() const noexcept { return channels; }
    // The IR's length past the first P samples in units of P (rounded up, at most K).
    int partitionsInSet (int set) const noexcept { return irUnits[static_cast<std::size_t> (set & 1)]; }
    int levelCount() const noexcept { return static_cast<int> (levels.size()); }
    int headSamples() const noexcept { return headLength; }
    // Whether the worker thread runs (false where it could not be started: the audio thread then
    // primes every level itself) and how many levels it primes.
    bool hasWorker() const noexcept { return worker.joinable(); }
    int workerLevelCount() const noexcept;
    // Any thread: whether a level handed to the worker is still with it. A caller that waits for
    // it before its next call gives the worker the time a device's period would.
    bool workerBusy() const noexcept
    {
        for (const auto& h : handovers)
            if (h.state.load (std::memory_order_acquire) == 1)
                return true;
        return false;
    }

    // For tests, empty otherwise; set before the first prepare. The worker calls it before each
    // product it reads, once the product's spectrum buffer is pinned and the job is not
    // cancelled: the product's index among the range's products, their count, the buffer's
    // spectrum and its floats. A test stops the worker there to act while it reads.
    std::function<void (int product, int products, const float* spectrum, std::size_t floats)> beforeWorkerRead;

private:
    // Work on one level, in chunks of at most kChunk butterflies or bins.
    int productChunks (const Level& level) const noexcept;
    int forwardChunks (const Level& level) const noexcept;
    // The work of a chunk, in butterflies or bins: the prime's measure.
    int chunkCost (const Level& level, int set, int chunk, bool forward) const noexcept;
    std::int64_t sumWork (const Level& level, int set, int from) const noexcept;
    std::int64_t forwardWork (const Level& level) const noexcept;
    int sumChunks (const Level& level, int set) const noexcept;
    void forwardChunk (Level& level, int chunk) noexcept;
    // One chunk of a set's sum: role 0 the sum playing in this period, 1 the next period's.
    void sumChunk (Level& level, int set, int role, int chunk) noexcept;
    void levelBoundary (Level& level) noexcept;
    void levelOnSchedule (Level& level) noexcept;
    void prime() noexcept;
    bool primed() const noexcept;
    int nextOwed (const Level& level, int set) const noexcept;
    void beginPrime() noexcept;
    void addLevels (int set, int first, int run, float* out) const noexcept;
    void headRun (int set, int firstPosition, int runSamples, float* out) const noexcept;
    void emptySets() noexcept;
    void restart() noexcept;
    void clearChannel() noexcept;
    void silence (float* output, int samples) noexcept;
    bool audible (int set) const noexcept;
    const float* spectrum (const Level& level, int slot) const noexcept;
    // The worker's side and the audio thread's side of a level's hand-over.
    void handOver (std::size_t index) noexcept;
    std::int32_t recallJob (std::size_t index) noexcept;
    bool runJob (std::size_t index) noexcept;
    bool jobSum (std::size_t index, int role) noexcept;
    void workerLoop();
    void startWorker();
    void stopWorker() noexcept;

    // A level's hand-over words. state: 0 the audio thread holds the level, 1 handed to the
    // worker, 2 given back. pinned: the spectrum buffer the worker reads now (-1 none); cancel:
    // set by the audio thread when the job's period is over, read by the worker before each read.
    struct Handover
    {
        std::atomic<std::int32_t> state { 0 };
        std::atomic<std::int32_t> pinned { -1 };
        std::atomic<bool> cancel { false };
    };
    static constexpr std::size_t kMaxLevels = 8;
    std::array<Handover, kMaxLevels> handovers;
    std::thread worker;
    sem_t wake {};
    std::atomic<bool> stopping { false };
    std::mutex workerLock; // held by the worker while it runs jobs and by prepare while it reshapes

    std::int32_t activeChannels = 0;
    std::vector<Level> levels;
    detail::AlignedVector<float> twiddles; // the transforms' rotations: re then im, N max each
    std::array<std::vector<float>, 2> head; // per set, the IR's first headLength samples
    std::array<std::int32_t, 2> irUnits {};
    detail::AlignedVector<float> recent;    // headLength earlier samples, then the current head block
    detail::AlignedVector<float> input;     // ring of the input for the levels' windows
    detail::AlignedVector<float> headOut;   // 2 x block: each set's output of one run
    std::atomic<std::int32_t> swapStateWord { 0 };
    bool ready = false;
    bool priming = false;
    bool holdsInput = false; // input has entered the history since it was last cleared
    std::int64_t primeCredit = 0;
    std::int32_t partitionSize = 0;
    std::int32_t tailPartitions = 0;
    std::int32_t capacitySamples = 0;
    std::int32_t headLength = 0;
    std::int32_t blockSize = 0; // the first level's partition: the run length
    std::int32_t blockPosition = 0;
    std::int32_t inputPosition = 0;
    std::int32_t channels = 0;
    std::int32_t activeSet = 0;
    std::int32_t fadePosition = 0;
    std::int32_t fadeLength = 1;
    std::int32_t crossfadeSamples = 1;
    std::uint32_t fadesBegun = 0;
};
}
