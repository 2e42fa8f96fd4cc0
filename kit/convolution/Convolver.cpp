#include "kit/convolution/Convolver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "kit/convolution/Finite.h"
#include "kit/convolution/FlushDenormals.h"

namespace korvell::convolution
{
namespace
{
// Four lanes of GCC/Clang vector extensions: plain IEEE multiply and add per lane, so each
// output sums its taps in the same order as a scalar loop and any run split gives equal results.
using Lanes = float __attribute__ ((vector_size (16)));
constexpr int kLanes = 4;

// Each level's partitions are this many times those of the level before: fewer levels cost
// transforms, more partitions per level cost products; eight balances the two.
constexpr int kGrowth = 8;
// The largest partition. A larger one would halve the products of the longest IRs but make the
// prime of a new IR (the products of all its partitions at once) longer than the ear allows.
constexpr int kLargestPartition = 32768;
// Work is cut into chunks of at most this many butterflies or spectrum bins, so a period's work
// can be spread evenly and the prime can stop within its budget.
constexpr int kChunk = 1024;
// The prime of a new IR may use this much work (butterflies or bins) per input sample on top of
// the steady work: a 64-sample call carries some 57,000 more, most of it read from memory (about
// a tenth of the call's time at 96 kHz), and the longest IR is primed within some 2,000 samples.
constexpr std::int64_t kPrimePerSample = 896;
// Threads that help the message thread transform a new IR's partitions.
constexpr std::size_t kLoadHelpers = 3;
// Levels of partitions of at least this many samples are primed by the worker: their periods (43
// ms and more at 96 kHz) leave it ample time, and the levels below cost the audio thread little.
constexpr int kWorkerPartition = 4096;

Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

template <typename Vector>
void zero (Vector& v) noexcept
{
    std::fill (v.begin(), v.end(), 0.0f);
}

int log2Of (int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

std::int64_t ceilShare (std::int64_t total, std::int64_t part, std::int64_t whole) noexcept
{
    return (total * part + whole - 1) / whole;
}

// sum (=, or += when add) x times g over positions [first, end) of split spectra of m positions.
// Position 0 holds two real bins (0 and m), multiplied each on its own.
void multiply (const float* x, const float* g, float* sum, int m, int first, int end, bool add) noexcept
{
    const float *xr = x, *xi = x + m, *gr = g, *gi = g + m;
    float *sr = sum, *si = sum + m;
    int e = first;
    if (e == 0)
    {
        const float dc = xr[0] * gr[0], top = xi[0] * gi[0];
        sr[0] = add ? sr[0] + dc : dc;
        si[0] = add ? si[0] + top : top;
        for (e = 1; e < std::min (end, kLanes); ++e)
        {
            const float pr = xr[e] * gr[e] - xi[e] * gi[e], pi = xr[e] * gi[e] + xi[e] * gr[e];
            sr[e] = add ? sr[e] + pr : pr;
            si[e] = add ? si[e] + pi : pi;
        }
    }
    for (; e < end; e += kLanes)
    {
        const Lanes ar = load (xr + e), ai = load (xi + e), br = load (gr + e), bi = load (gi + e);
        const Lanes pr = ar * br - ai * bi, pi = ar * bi + ai * br;
        if (add)
        {
            store (sr + e, load (sr + e) + pr);
            store (si + e, load (si + e) + pi);
        }
        else
        {
            store (sr + e, pr);
            store (si + e, pi);
        }
    }
}

// How a level's transforms are cut into tasks. Stages whose butterflies pair points further apart
// than a chunk ("wide") run chunk by chunk over the whole transform; the later stages run block by
// block, all of them on one block of 2 x width points while it is in the cache. Either way every
// butterfly computes what it would in stage order, so the result is the same.
struct Plan
{
    int half = 0;     // butterflies per stage
    int width = 0;    // butterflies per chunk
    int perStage = 0; // chunks per stage
    int wide = 0;     // stages run chunk by chunk
    int narrow = 0;   // stages run block by block

    explicit Plan (int m) noexcept
    {
        half = m / 2;
        width = std::min (kChunk, half);
        perStage = half / width;
        for (int h = half; h > width; h /= 2)
            ++wide;
        narrow = log2Of (m) - wide;
    }

    int tasks() const noexcept { return (wide + 2) * perStage; }
    // The real passes are scalar and reach both ends of each block: a step of theirs costs about
    // four butterflies.
    int forwardCost (int task) const noexcept
    {
        const int phase = task / perStage;
        return phase == wide ? width * narrow : phase > wide ? 4 * width : width;
    }
};

// Forward task t of a level's transform: the wide stages, then the blocks, then the real pass.
// lo and hi: the real block's halves (hi null: zeros).
void forwardTask (const Plan& plan, int m, int t, const float* lo, const float* hi, float* re, float* im,
                  detail::Rotations w, detail::Rotations real) noexcept
{
    const int phase = t / plan.perStage;
    const int first = (t - phase * plan.perStage) * plan.width, end = first + plan.width;
    if (phase < plan.wide)
    {
        if (phase == 0)
            detail::forwardFirstStage (lo, hi, re, im, m, first, end, w);
        else
            detail::forwardStage (re, im, plan.half >> phase, first, end, w);
    }
    else if (phase == plan.wide)
    {
        int h = plan.width;
        if (plan.wide == 0)
        {
            detail::forwardFirstStage (lo, hi, re, im, m, first, end, w);
            h /= 2;
        }
        for (; h >= 1; h /= 2)
            detail::forwardStage (re, im, h, first, end, w);
    }
    else
        detail::realForwardPass (re, im, m, first, end, real);
}

// Inverse task t: the real pass, then the blocks, then the wide stages.
void inverseTask (const Plan& plan, int m, int t, float* re, float* im, detail::Rotations w, detail::Rotations real) noexcept
{
    const int phase = t / plan.perStage;
    const int first = (t - phase * plan.perStage) * plan.width, end = first + plan.width;
    if (phase == 0)
        detail::realInversePass (re, im, m, first, end, real);
    else if (phase == 1)
    {
        for (int h = 1; h <= plan.width && h < m; h *= 2)
            detail::inverseStage (re, im, h, first, end, w);
    }
    else
        detail::inverseStage (re, im, plan.width << (phase - 1), first, end, w);
}

int inverseCost (const Plan& plan, int task) noexcept
{
    const int phase = task / plan.perStage;
    return phase == 1 ? plan.width * plan.narrow : phase == 0 ? 4 * plan.width : plan.width;
}
}

Convolver::Convolver()
{
    sem_init (&wake, 0, 0);
}

Convolver::~Convolver()
{
    stopWorker();
    sem_destroy (&wake);
}

int Convolver::workerLevelCount() const noexcept
{
    return static_cast<int> (std::count_if (levels.begin(), levels.end(), [] (const Level& level) { return level.onWorker; }));
}

void Convolver::startWorker()
{
    if (worker.joinable())
        return;
    try
    {
        worker = std::thread ([this] { workerLoop(); });
    }
    catch (const std::system_error&)
    {
        // No worker: the audio thread primes every level, as it does the small ones.
    }
}

void Convolver::stopWorker() noexcept
{
    if (! worker.joinable())
        return;
    for (auto& h : handovers)
        h.cancel.store (true);
    stopping.store (true, std::memory_order_release);
    sem_post (&wake);
    worker.join();
}

bool Convolver::prepare (int partitionSamples, int maxIrSamples, int crossfade, int channelCount)
{
    // Take every level back from the worker: cancelled, it lets go within one product.
    for (auto& h : handovers)
        h.cancel.store (true);
    const std::lock_guard<std::mutex> hold (workerLock);
    for (auto& h : handovers)
    {
        h.state.store (0);
        h.pinned.store (-1);
        h.cancel.store (false);
    }
    for (auto& level : levels)
        level.jobOut = level.jobStale = false;

    const bool shapeValid = partitionSamples >= 2 && (partitionSamples & (partitionSamples - 1)) == 0 && channelCount == 1;
    const int p = partitionSamples;
    const int k = shapeValid && maxIrSamples > p ? (maxIrSamples - 1) / p : 0;

    // A device restart: same shape, so the buffers stay and only the sets are emptied. ready is
    // not touched, as the message thread reads it.
    if (ready && shapeValid && p == partitionSize && k == tailPartitions && channelCount == channels)
    {
        crossfadeSamples = std::max (crossfade, 1);
        emptySets();
        restart();
        return true;
    }

    ready = false;
    if (! shapeValid)
        return false;

    partitionSize = p;
    tailPartitions = k;
    capacitySamples = p * (k + 1);
    channels = channelCount;
    crossfadeSamples = std::max (crossfade, 1);
    blockSize = std::max (p / 8, 2);
    headLength = 2 * blockSize;

    startWorker();
    try
    {
        levels.clear();
        // Level l holds partitions of S; the next level's S' starts at 2 S', so that its work has
        // a whole period of S' to be done in.
        for (int offset = headLength, size = blockSize; offset < capacitySamples; size *= kGrowth)
        {
            const int nextSize = size * kGrowth;
            const bool last = nextSize > kLargestPartition || 2 * nextSize >= capacitySamples;
            const int count = last ? (capacitySamples - offset + size - 1) / size : (2 * nextSize - offset) / size;
            Level level;
            level.size = size;
            level.stages = log2Of (size);
            level.offset = offset;
            level.capacity = count;
            level.slots = count + 1;
            const auto spectrumFloats = 2 * static_cast<std::size_t> (size);
            detail::makeRealRotations (level.realRotations, size);
            level.spectra.assign (spectrumFloats * static_cast<std::size_t> (level.slots + 1), 0.0f);
            level.slotBuffer.resize (static_cast<std::size_t> (level.slots));
            for (int slot = 0; slot < level.slots; ++slot)
                level.slotBuffer[static_cast<std::size_t> (slot)] = slot;
            level.spare = level.slots;
            level.onWorker = size >= kWorkerPartition && worker.joinable() && levels.size() < kMaxLevels;
            level.jobBuffers.assign (static_cast<std::size_t> (level.slots), 0);
            for (std::size_t s = 0; s < 2; ++s)
            {
                level.partitions[s].assign (spectrumFloats * static_cast<std::size_t> (count), 0.0f);
                level.sums[s].assign (2 * spectrumFloats, 0.0f);
            }
            levels.push_back (std::move (level));
            offset += count * size;
            if (last)
                break;
        }
        const int largest = levels.empty() ? blockSize : levels.back().size;
        input.assign (levels.empty() ? 0 : 4 * static_cast<std::size_t> (largest), 0.0f);
        detail::makeRotations (twiddles, largest);
        for (std::size_t s = 0; s < 2; ++s)
            head[s].assign (static_cast<std::size_t> (headLength), 0.0f);
        recent.assign (static_cast<std::size_t> (headLength + blockSize), 0.0f);
        headOut.assign (2 * static_cast<std::size_t> (blockSize), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        levels.clear();
        return false;
    }

    emptySets();
    restart();
    ready = true;
    return true;
}

void Convolver::emptySets() noexcept
{
    for (std::size_t s = 0; s < 2; ++s)
    {
        zero (head[s]);
        irUnits[s] = 0;
        for (auto& level : levels)
            level.used[s] = 0;
    }
    activeSet = 0;
    swapStateWord.store (0, std::memory_order_release);
}

void Convolver::restart() noexcept
{
    clearChannel();
    fadePosition = 0;
    activeChannels = 0;
    fadeLength = crossfadeSamples;
}

void Convolver::clearChannel() noexcept
{
    zero (recent);
    zero (input);
    for (std::size_t index = 0; index < levels.size(); ++index)
    {
        auto& level = levels[index];
        // A level out with the worker: its job is void, the buffer it reads now is set aside
        // (the spare takes its place) and its set's sums stay the worker's until it gives them back.
        const std::int32_t reading = level.jobOut ? recallJob (index) : -1;
        const auto spectrumFloats = 2 * static_cast<std::size_t> (level.size);
        for (int buffer = 0; buffer <= level.slots; ++buffer)
            if (buffer != reading)
                std::fill_n (level.spectra.begin() + static_cast<std::ptrdiff_t> (spectrumFloats * static_cast<std::size_t> (buffer)), spectrumFloats, 0.0f);
        for (auto& buffer : level.slotBuffer)
            if (buffer == reading)
                std::swap (buffer, level.spare);
        for (std::size_t s = 0; s < 2; ++s)
            if (! (level.jobOut && static_cast<std::size_t> (level.jobSet) == s))
                zero (level.sums[s]);
        level.position = 0;
        level.newest = 0;
        level.window = (-2 * level.size) & (static_cast<std::int32_t> (input.size()) - 1); // the block ending now
        level.forwardDone = 0;
        level.nextDone = {};
        level.currentDone = {};
        level.currentReady = { true, true }; // silence in, silence out: the zeroed sums are exact
        level.currentSum = {};
    }
    blockPosition = 0;
    inputPosition = 0;
    priming = false; // a waiting set is primed again from the cleared history
    holdsInput = false;
}

void Convolver::silence (float* output, int samples) noexcept
{
    // A run of bad calls clears once: nothing has entered the history since.
    if (holdsInput)
        clearChannel();
    std::fill_n (output, samples, 0.0f);
}

void Convolver::setIr (int set, const float* ir, int irSamples)
{
    if (! ready || set < 0 || set > 1)
        return;
    if (ir == nullptr || irSamples < 0)
        irSamples = 0;
    irSamples = std::min (irSamples, capacitySamples);

    const auto s = static_cast<std::size_t> (set);
    // A NaN or an infinity in an IR would make every output sample one: it counts as 0.
    const auto tap = [ir] (int i) { return std::isfinite (ir[i]) ? ir[i] : 0.0f; };
    for (int i = 0; i < headLength; ++i)
        head[s][static_cast<std::size_t> (i)] = i < irSamples ? tap (i) : 0.0f;
    const int rest = irSamples > partitionSize ? irSamples - partitionSize : 0;
    irUnits[s] = std::min ((rest + partitionSize - 1) / partitionSize, tailPartitions);

    // Every partition is transformed on its own, the largest first, by the calling thread and a
    // few helpers: the new IR is heard sooner.
    struct Job
    {
        Level* level;
        int index;
    };
    std::vector<Job> jobs;
    for (auto& level : levels)
    {
        const int past = irSamples - level.offset;
        const int used = past > 0 ? std::min ((past + level.size - 1) / level.size, level.capacity) : 0;
        level.used[s] = used;
        for (int j = 0; j < used; ++j)
            jobs.push_back ({ &level, j });
    }
    std::reverse (jobs.begin(), jobs.end());
    std::atomic<std::size_t> nextJob { 0 };
    const auto w = detail::rotationsOf (twiddles);
    auto work = [&] {
        std::vector<float> segment;
        for (std::size_t k; (k = nextJob.fetch_add (1, std::memory_order_relaxed)) < jobs.size();)
        {
            Level& level = *jobs[k].level;
            const int m = level.size;
            // 1/N (N = 2m, the real block) is folded into the IR, so the inverse transform gives
            // the output as it is.
            const float scale = 0.5f / static_cast<float> (m);
            const int first = level.offset + jobs[k].index * m;
            segment.assign (static_cast<std::size_t> (m), 0.0f);
            for (int i = 0; i < m && first + i < irSamples; ++i)
                segment[static_cast<std::size_t> (i)] = tap (first + i) * scale;
            float* re = level.partitions[s].data() + 2 * static_cast<std::size_t> (m) * static_cast<std::size_t> (jobs[k].index);
            const Plan plan (m);
            for (int t = 0; t < plan.tasks(); ++t)
                forwardTask (plan, m, t, segment.data(), nullptr, re, re + m, w, detail::rotationsOf (level.realRotations));
        }
    };
    std::vector<std::thread> helpers;
    const auto wanted = std::min<std::size_t> (kLoadHelpers, jobs.size() / 4);
    try
    {
        for (std::size_t t = 0; t < wanted; ++t)
            helpers.emplace_back (work);
    }
    catch (const std::system_error&)
    {
        // Fewer helpers, or none: the calling thread does the rest.
    }
    work();
    for (auto& helper : helpers)
        helper.join();
}

bool Convolver::loadIr (const float* ir, int irSamples)
{
    if (! ready || swapState() != 0)
        return false;
    for (int c = 0; c < channels; ++c)
        setIr (1 - activeSet, ir, irSamples);
    requestSwap();
    return true;
}

int Convolver::productChunks (const Level& level) const noexcept
{
    return std::max (1, level.size / kChunk);
}

int Convolver::forwardChunks (const Level& level) const noexcept
{
    return Plan (level.size).tasks();
}

int Convolver::sumChunks (const Level& level, int set) const noexcept
{
    const int used = level.used[static_cast<std::size_t> (set)];
    return used == 0 ? 0 : used * productChunks (level) + Plan (level.size).tasks();
}

int Convolver::chunkCost (const Level& level, int set, int chunk, bool forward) const noexcept
{
    const Plan plan (level.size);
    if (forward)
        return plan.forwardCost (chunk);
    const int products = level.used[static_cast<std::size_t> (set)] * productChunks (level);
    return chunk < products ? level.size / productChunks (level) : inverseCost (plan, chunk - products);
}

// The forward transform of the input block completed at the period's start into the newest slot:
// stage by stage, each stage in chunks of butterflies.
void Convolver::forwardChunk (Level& level, int chunk) noexcept
{
    const int m = level.size;
    float* re = level.spectra.data() + 2 * static_cast<std::size_t> (m) * static_cast<std::size_t> (level.slotBuffer[static_cast<std::size_t> (level.newest)]);
    const auto mask = static_cast<std::int32_t> (input.size()) - 1;
    const float* lo = input.data() + level.window;
    const float* hi = input.data() + ((level.window + m) & mask);
    forwardTask (Plan (m), m, chunk, lo, hi, re, re + m, detail::rotationsOf (twiddles), detail::rotationsOf (level.realRotations));
}

// A set's sum for one period: the products of its partitions, partition 0 first, with the input
// spectra they meet (partition i with the block i before the newest), then the inverse transform.
// Role 0 is the sum playing in this period (newest block: the one before the current), role 1 the
// next period's. Each bin sums its partitions in index order, so the result does not depend on
// how the work is cut into calls.
void Convolver::sumChunk (Level& level, int set, int role, int chunk) noexcept
{
    const auto s = static_cast<std::size_t> (set);
    const int m = level.size;
    const auto spectrumFloats = 2 * static_cast<std::size_t> (m);
    float* sum = level.sums[s].data() + spectrumFloats * static_cast<std::size_t> (level.currentSum[s] ^ role);
    const int perProduct = productChunks (level);
    const int used = level.used[s];
    const int products = used * perProduct;
    if (chunk < products)
    {
        // Bin range by bin range, all partitions of each in turn: the range's sum stays in the cache.
        const int range = chunk / used;
        const int i = chunk - range * used;
        const int width = m / perProduct;
        const int first = range * width;
        int slot = level.newest - (1 - role) - i;
        if (slot < 0)
            slot += level.slots;
        const float* g = level.partitions[s].data() + spectrumFloats * static_cast<std::size_t> (i);
        multiply (spectrum (level, slot), g, sum, m, first, first + width, i > 0);
        return;
    }
    inverseTask (Plan (m), m, chunk - products, sum, sum + m, detail::rotationsOf (twiddles), detail::rotationsOf (level.realRotations));
}

// The work (the prime's measure) of a set's sum from chunk `from` on, and of a whole forward
// transform.
std::int64_t Convolver::sumWork (const Level& level, int set, int from) const noexcept
{
    std::int64_t work = 0;
    for (int chunk = from, end = sumChunks (level, set); chunk < end; ++chunk)
        work += chunkCost (level, set, chunk, false);
    return work;
}

std::int64_t Convolver::forwardWork (const Level& level) const noexcept
{
    std::int64_t work = 0;
    for (int chunk = 0, end = forwardChunks (level); chunk < end; ++chunk)
        work += chunkCost (level, 0, chunk, true);
    return work;
}

const float* Convolver::spectrum (const Level& level, int slot) const noexcept
{
    return level.spectra.data() + 2 * static_cast<std::size_t> (level.size) * static_cast<std::size_t> (level.slotBuffer[static_cast<std::size_t> (slot)]);
}

bool Convolver::audible (int set) const noexcept
{
    return set == activeSet || (set == 1 - activeSet && swapStateWord.load (std::memory_order_relaxed) == 2);
}

// The audible sets' work on a level, in order (the forward transform, the active set's next sum,
// the fading-in set's), spread over the period's head blocks, so the call that ends the period
// has only its own share left.
void Convolver::levelOnSchedule (Level& level) noexcept
{
    const int forward = forwardChunks (level);
    const int sets[2] = { activeSet, 1 - activeSet };
    std::int64_t total = forward, done = level.forwardDone;
    for (int set : sets)
        if (audible (set))
        {
            total += sumChunks (level, set);
            done += level.nextDone[static_cast<std::size_t> (set)];
        }
    // The work left is spread evenly over the blocks left, this one included: a set that joined
    // behind its share (a new IR, primed only up to nextOwed) catches up without a burst.
    const std::int64_t blocksLeft = (level.size - level.position) / blockSize + 1;
    const auto target = done + (total - done + blocksLeft - 1) / blocksLeft;
    for (; done < target; ++done)
    {
        if (level.forwardDone < forward)
        {
            forwardChunk (level, level.forwardDone++);
            continue;
        }
        for (int set : sets)
        {
            const auto s = static_cast<std::size_t> (set);
            if (audible (set) && level.nextDone[s] < sumChunks (level, set))
            {
                sumChunk (level, set, 1, level.nextDone[s]++);
                break;
            }
        }
    }
}

// At a level's period end: the audible sets' sums for the coming period are complete and become
// the ones playing; a set still being primed keeps what it has of its sum as this period's.
void Convolver::levelBoundary (Level& level) noexcept
{
    levelOnSchedule (level);
    const int other = 1 - activeSet;
    for (int set : { activeSet, other })
    {
        const auto s = static_cast<std::size_t> (set);
        if (! audible (set) && ! (priming && set == other))
            continue;
        if (level.jobOut && set == level.jobSet)
            continue; // the worker holds the set's sums
        const int chunks = sumChunks (level, set);
        level.currentReady[s] = level.nextDone[s] >= chunks;
        level.currentDone[s] = level.nextDone[s];
        level.currentSum[s] ^= 1;
        level.nextDone[s] = 0;
    }
    level.skipCurrent = false; // what the prime kept of the next sum now plays: it goes on from there
    level.newest = (level.newest + 1) % level.slots;
    if (level.jobOut)
    {
        // The job's period is over. The newest slot's buffer, written from now on, may be the
        // oldest one the job reads: if the worker is reading it at this moment, the spare takes
        // its place. (Either the worker sees the cancel before its next read, or this sees the
        // buffer it pinned before that read.)
        auto& buffer = level.slotBuffer[static_cast<std::size_t> (level.newest)];
        if (recallJob (static_cast<std::size_t> (&level - levels.data())) == buffer)
            std::swap (buffer, level.spare);
    }
    level.window = (inputPosition - 2 * level.size) & (static_cast<std::int32_t> (input.size()) - 1);
    level.forwardDone = 0;
    level.position = 0;
}

void Convolver::beginPrime() noexcept
{
    const auto s = static_cast<std::size_t> (1 - activeSet);
    for (auto& level : levels)
    {
        level.currentReady[s] = level.used[s] == 0;
        level.currentDone[s] = 0;
        level.nextDone[s] = 0;
    }
    primeCredit = 0;
    priming = true;
    for (std::size_t index = 0; index < levels.size(); ++index)
        if (levels[index].onWorker && levels[index].used[s] > 0)
            handOver (index);
}

// Audio thread: voids the level's job out with the worker and returns the spectrum buffer the
// worker reads at this moment (-1 none). The cancel is stored before the pin is read, as the
// worker pins before it reads the cancel: a buffer it goes on reading is always the one returned.
std::int32_t Convolver::recallJob (std::size_t index) noexcept
{
    levels[index].jobStale = true;
    handovers[index].cancel.store (true, std::memory_order_seq_cst);
    return handovers[index].pinned.load (std::memory_order_seq_cst);
}

// A worker level of the set being primed: takes back a job the worker has finished (keeping its
// sums if its period is still the level's) and hands the level over again while it is not primed.
void Convolver::handOver (std::size_t index) noexcept
{
    auto& level = levels[index];
    auto& h = handovers[index];
    const int set = 1 - activeSet;
    const auto s = static_cast<std::size_t> (set);
    if (level.jobOut)
    {
        if (h.state.load (std::memory_order_acquire) != 2)
            return; // still the worker's
        level.jobOut = false;
        h.cancel.store (false, std::memory_order_relaxed);
        h.state.store (0, std::memory_order_relaxed);
        if (! level.jobStale && level.jobSet == set)
        {
            const int chunks = sumChunks (level, set);
            level.currentReady[s] = true;
            level.currentDone[s] = chunks;
            level.nextDone[s] = level.jobNext ? chunks : 0;
        }
    }
    if (level.currentReady[s] && level.nextDone[s] >= nextOwed (level, set))
        return;

    level.currentReady[s] = false;
    level.currentDone[s] = 0;
    level.nextDone[s] = 0;
    level.jobSet = set;
    level.jobSum = level.currentSum[s];
    // The next period's sum meets the newest block, whose spectrum is complete only once the
    // forward transform is done.
    level.jobNext = level.forwardDone >= forwardChunks (level);
    level.jobStale = false;
    for (int j = 0; j <= level.used[s]; ++j)
    {
        int slot = level.newest - j;
        if (slot < 0)
            slot += level.slots;
        level.jobBuffers[static_cast<std::size_t> (j)] = level.slotBuffer[static_cast<std::size_t> (slot)];
    }
    level.jobOut = true;
    h.state.store (1, std::memory_order_release);
    sem_post (&wake);
}

// Worker thread: the job's sums, computed as the audio thread would (the same products in the same
// order, then the inverse); false when cancelled. Each product's input buffer is pinned before the
// cancel is read: see levelBoundary.
bool Convolver::jobSum (std::size_t index, int role) noexcept
{
    Level& level = levels[index];
    auto& h = handovers[index];
    const auto s = static_cast<std::size_t> (level.jobSet);
    const int m = level.size;
    const auto spectrumFloats = 2 * static_cast<std::size_t> (m);
    float* sum = level.sums[s].data() + spectrumFloats * static_cast<std::size_t> (level.jobSum ^ role);
    const int perProduct = productChunks (level);
    const int used = level.used[s];
    const int width = m / perProduct;
    for (int range = 0; range < perProduct; ++range)
        for (int i = 0; i < used; ++i)
        {
            const std::int32_t buffer = level.jobBuffers[static_cast<std::size_t> (i + 1 - role)];
            h.pinned.store (buffer, std::memory_order_seq_cst);
            if (h.cancel.load (std::memory_order_seq_cst))
                return false;
            const float* x = level.spectra.data() + spectrumFloats * static_cast<std::size_t> (buffer);
            if (beforeWorkerRead)
                beforeWorkerRead (i, used, x, spectrumFloats);
            const float* g = level.partitions[s].data() + spectrumFloats * static_cast<std::size_t> (i);
            multiply (x, g, sum, m, range * width, range * width + width, i > 0);
        }
    h.pinned.store (-1, std::memory_order_seq_cst);
    const Plan plan (m);
    for (int t = 0; t < plan.tasks(); ++t)
    {
        if (h.cancel.load (std::memory_order_relaxed))
            return false;
        inverseTask (plan, m, t, sum, sum + m, detail::rotationsOf (twiddles), detail::rotationsOf (level.realRotations));
    }
    return true;
}

bool Convolver::runJob (std::size_t index) noexcept
{
    return jobSum (index, 0) && (! levels[index].jobNext || jobSum (index, 1));
}

void Convolver::workerLoop()
{
    // Its own scheduling, whatever the preparing thread's: a real-time policy taken over from an
    // audio thread would let a long prime hold the audio thread's core. The normal policy, one
    // step of niceness below normal, or below the preparer's when that is lower still.
    const sched_param normal {};
    (void) pthread_setschedparam (pthread_self(), SCHED_OTHER, &normal);
    const auto self = static_cast<id_t> (gettid());
    errno = 0;
    const int nice = getpriority (PRIO_PROCESS, self);
    (void) setpriority (PRIO_PROCESS, self, std::min (std::max (errno == 0 ? nice : 0, 0) + 1, 19));
    // Named once its scheduling is set.
    (void) pthread_setname_np (pthread_self(), "convolver");
    const ScopedFlushDenormals flush;
    for (;;)
    {
        while (sem_wait (&wake) != 0)
        {
        }
        if (stopping.load (std::memory_order_acquire))
            return;
        const std::lock_guard<std::mutex> hold (workerLock);
        for (std::size_t index = 0; index < levels.size(); ++index)
        {
            auto& h = handovers[index];
            if (! levels[index].onWorker || h.state.load (std::memory_order_acquire) != 1)
                continue;
            (void) runJob (index);
            h.pinned.store (-1, std::memory_order_seq_cst);
            h.state.store (2, std::memory_order_release);
        }
    }
}

// The new set's work, smallest level first, within the budget of the samples taken: first the sum
// playing now, then the next period's up to the share the schedule would have done.
void Convolver::prime() noexcept
{
    const int set = 1 - activeSet;
    const auto s = static_cast<std::size_t> (set);
    for (std::size_t index = 0; index < levels.size(); ++index)
        if (levels[index].onWorker && levels[index].used[s] > 0)
            handOver (index);
    primeCredit += kPrimePerSample * blockSize;
    for (auto& level : levels)
    {
        if (level.used[s] == 0 || level.onWorker)
            continue;
        const int chunks = sumChunks (level, set);
        // Near the period's end the sum playing now is not worth finishing: the next one, done
        // by the boundary instead, plays from there. Whichever way is heard sooner is taken.
        if (! level.currentReady[s] && level.currentDone[s] == 0 && level.nextDone[s] == 0)
        {
            const std::int64_t sum = sumWork (level, set, 0), next = sum + forwardWork (level);
            const std::int64_t left = level.size - level.position;
            const std::int64_t finishing = (sum + ceilShare (next, level.position, level.size)) / kPrimePerSample;
            level.skipCurrent = std::max (left, next / kPrimePerSample) < finishing;
        }
        const bool skipCurrent = ! level.currentReady[s] && level.skipCurrent;
        while (! skipCurrent && ! level.currentReady[s] && primeCredit > 0)
        {
            primeCredit -= chunkCost (level, set, level.currentDone[s], false);
            sumChunk (level, set, 0, level.currentDone[s]++);
            level.currentReady[s] = level.currentDone[s] >= chunks;
        }
        const auto target = skipCurrent ? chunks : nextOwed (level, set);
        const int forward = forwardChunks (level);
        while (level.nextDone[s] < target && primeCredit > 0)
        {
            if (level.forwardDone < forward)
            {
                primeCredit -= chunkCost (level, set, level.forwardDone, true);
                forwardChunk (level, level.forwardDone++);
                continue;
            }
            primeCredit -= chunkCost (level, set, level.nextDone[s], false);
            sumChunk (level, set, 1, level.nextDone[s]++);
        }
        if (primeCredit <= 0)
            return;
    }
}

// How much of its next sum a new set must have done before it is heard: its share of the period
// so far, less one chunk for each block left, which the schedule adds to its blocks.
int Convolver::nextOwed (const Level& level, int set) const noexcept
{
    const auto share = ceilShare (sumChunks (level, set), level.position, level.size);
    return static_cast<int> (std::max<std::int64_t> (0, share - (level.size - level.position) / blockSize));
}

bool Convolver::primed() const noexcept
{
    const int set = 1 - activeSet;
    const auto s = static_cast<std::size_t> (set);
    for (const auto& level : levels)
        if (level.used[s] > 0
            && (level.jobOut || ! level.currentReady[s] || level.nextDone[s] < nextOwed (level, set)))
            return false;
    return true;
}

void Convolver::headRun (int set, int firstPosition, int runSamples, float* out) const noexcept
{
    const float* h = head[static_cast<std::size_t> (set)].data();
    const float* x = recent.data() + headLength + firstPosition;
    const int taps = headLength;

    int j = 0;
    for (; j + 2 * kLanes <= runSamples; j += 2 * kLanes)
    {
        Lanes a {}, b {};
        for (int k = 0; k < taps; ++k)
        {
            const float tap = h[k];
            a += tap * load (x + j - k);
            b += tap * load (x + j + kLanes - k);
        }
        store (out + j, a);
        store (out + j + kLanes, b);
    }
    for (; j < runSamples; ++j)
    {
        float sum = 0.0f;
        for (int k = 0; k < taps; ++k)
            sum += h[k] * x[j - k];
        out[j] = sum;
    }
}

// Adds each level's output for the run, smallest level first: the second half of the real block
// of the sum playing in its period, its even samples in the real parts and its odd ones in the
// imaginary parts.
void Convolver::addLevels (int set, int first, int run, float* out) const noexcept
{
    const auto s = static_cast<std::size_t> (set);
    for (const auto& level : levels)
    {
        if (level.used[s] == 0)
            continue;
        const int m = level.size;
        const float* re = level.sums[s].data() + 2 * static_cast<std::size_t> (m) * static_cast<std::size_t> (level.currentSum[s]) + m / 2;
        const float* im = re + m;
        for (int j = 0; j < run; ++j)
        {
            const int p = level.position + first + j;
            out[j] += (p & 1) != 0 ? im[p / 2] : re[p / 2];
        }
    }
}

bool Convolver::process (const float* const* inputs, float* const* outputs, int channelCount, int samples) noexcept
{
    if (channelCount < 0 || samples < 0 || ! ready || channelCount > channels)
        return false;
    if (channelCount > 0 && samples > 0 && (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr))
        return false;

    if (channelCount < activeChannels)
        clearChannel();
    activeChannels = channelCount;
    if (channelCount == 0)
        return true;

    const float* x = inputs[0];
    float* y = outputs[0];
    // A NaN or an infinity taken in would stay in the history and the levels' spectra and come
    // round in every period that reads them: the call plays silence and the convolver goes on
    // from an empty history, its IRs kept. Checked before anything is written: y may be x.
    if (! allFinite (x, samples))
    {
        silence (y, samples);
        return true;
    }

    auto startFade = [this] {
        priming = false;
        fadePosition = 0;
        fadeLength = crossfadeSamples;
        swapStateWord.store (2, std::memory_order_relaxed);
    };
    if (swapStateWord.load (std::memory_order_acquire) == 1 && ! priming)
    {
        beginPrime();
        if (primed())
            startFade();
    }

    const auto ringMask = static_cast<std::int32_t> (input.size()) - 1;
    float* oldOut = headOut.data();
    float* newOut = headOut.data() + blockSize;

    holdsInput = holdsInput || samples > 0;
    for (int done = 0; done < samples;)
    {
        const int first = blockPosition;
        const int run = std::min (samples - done, blockSize - first);
        std::copy (x + done, x + done + run, recent.begin() + headLength + first);
        if (! input.empty())
            std::copy (x + done, x + done + run, input.begin() + inputPosition);

        const int a = activeSet;
        bool fading = swapStateWord.load (std::memory_order_relaxed) == 2;
        headRun (a, first, run, oldOut);
        addLevels (a, first, run, oldOut);
        if (! fading)
            std::copy (oldOut, oldOut + run, y + done);
        else
        {
            if (fadePosition == 0)
                ++fadesBegun;
            const int b = 1 - a;
            headRun (b, first, run, newOut);
            addLevels (b, first, run, newOut);
            for (int j = 0; j < run; ++j)
            {
                if (! fading)
                {
                    y[done + j] = newOut[j];
                    continue;
                }
                const float u = static_cast<float> (fadePosition) / static_cast<float> (fadeLength < 2 ? 1 : fadeLength - 1);
                const float s = u * u * (3.0f - 2.0f * u);
                y[done + j] = (1.0f - s) * oldOut[j] + s * newOut[j];
                if (++fadePosition >= fadeLength)
                {
                    activeSet = b;
                    fading = false;
                    swapStateWord.store (0, std::memory_order_release);
                }
            }
        }

        blockPosition += run;
        done += run;
        if (! input.empty())
            inputPosition = (inputPosition + run) & ringMask;
        if (blockPosition < blockSize)
            continue;

        // The levels' work and the prime are done whole head blocks at a time, so what is done by
        // each point of the input, and where a fade starts, do not depend on how it is cut into calls.
        blockPosition = 0;
        std::copy (recent.begin() + blockSize, recent.end(), recent.begin());
        for (auto& level : levels)
        {
            level.position += blockSize;
            if (level.position == level.size)
                levelBoundary (level);
            else
                levelOnSchedule (level);
        }
        if (priming)
        {
            prime();
            if (primed())
                startFade();
        }
    }
    // Finite input may still overflow: huge samples through a loud IR. The same way back.
    if (! allFinite (y, samples))
        silence (y, samples);
    return true;
}
}
