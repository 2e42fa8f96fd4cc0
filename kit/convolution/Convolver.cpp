#include "kit/convolution/Convolver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace korvell::convolution
{
namespace
{
// Four lanes of GCC/Clang vector extensions: plain IEEE multiply and add per lane, so each
// output sums its taps in the same order as a scalar loop and any run split gives equal results.
using Lanes = float __attribute__ ((vector_size (16)));
using LaneMask = std::int32_t __attribute__ ((vector_size (16)));
constexpr int kLanes = 4;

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

// Forward transform of N real samples, packed: [0] bin 0, [1] bin N/2, then re/im of bins 1..N/2-1.
void forwardPacked (FftBuffer& work, const float* samples, float* packed) noexcept
{
    const int n = work.size;
    auto* d = work.data.data();
    for (int i = 0; i < n; ++i)
        d[i] = { samples[i], 0.0f };
    detail::fftInPlace (d, n, false);
    packed[0] = d[0].real();
    packed[1] = d[n / 2].real();
    for (int m = 1; m < n / 2; ++m)
    {
        packed[2 * m] = d[m].real();
        packed[2 * m + 1] = d[m].imag();
    }
}
}

bool Convolver::prepare (int partitionSamples, int maxIrSamples, int crossfade, int channelCount)
{
    const bool shapeValid = partitionSamples >= 2 && (partitionSamples & (partitionSamples - 1)) == 0 && channelCount == 1;
    const int p = partitionSamples;
    const int n = 2 * p;
    const int k = shapeValid && maxIrSamples > p ? (maxIrSamples - 1) / p : 0;

    // A device restart: same shape, so the sets (and the IR the user hears) stay. ready is not
    // touched, as the message thread reads it.
    if (ready && shapeValid && p == partitionSize && k == tailPartitions && channelCount == channels)
    {
        crossfadeSamples = std::max (crossfade, 1);
        restart();
        return true;
    }

    ready = false;
    if (! shapeValid)
        return false;

    const bool sized = fft.resize (n);
    if (! loadFft.resize (n) || ! sized)
        return false;

    partitionSize = p;
    fftSize = n;
    stride = n;
    tailPartitions = k;
    channels = channelCount;
    crossfadeSamples = std::max (crossfade, 1);

    try
    {
        const auto spectrumFloats = static_cast<std::size_t> (k) * static_cast<std::size_t> (n);
        channel.history.assign (static_cast<std::size_t> (n), 0.0f);
        channel.spectra.assign (spectrumFloats, 0.0f);
        for (std::size_t s = 0; s < 2; ++s)
        {
            channel.tailOut[s].assign (static_cast<std::size_t> (p), 0.0f);
            channel.head[s].assign (static_cast<std::size_t> (p), 0.0f);
            channel.partitions[s].assign (spectrumFloats, 0.0f);
            channel.partitionCount[s] = 0;
        }
        blockSpectrum.assign (static_cast<std::size_t> (n), 0.0f);
        accumulator.assign (static_cast<std::size_t> (n), 0.0f);
        for (auto& sum : partial)
            sum.assign (static_cast<std::size_t> (n), 0.0f);
        timeBlock.assign (static_cast<std::size_t> (n), 0.0f);
        headOut.assign (static_cast<std::size_t> (n), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    activeSet = 0;
    swapStateWord.store (0, std::memory_order_release);
    restart();
    ready = true;
    return true;
}

void Convolver::restart() noexcept
{
    // A crossfade cut short ends on the IR it faded to: that is the one the user chose last. A
    // waiting set stays waiting and fades in from the cleared history.
    if (swapStateWord.load (std::memory_order_acquire) == 2)
    {
        activeSet = 1 - activeSet;
        swapStateWord.store (0, std::memory_order_release);
    }
    clearChannel();
    blockPosition = 0;
    ringPosition = 0;
    fadePosition = 0;
    activeChannels = 0;
    fadeLength = crossfadeSamples;
    lastCallSamples = 0;
}

void Convolver::setIr (int set, const float* ir, int irSamples)
{
    if (! ready || set < 0 || set > 1)
        return;
    if (ir == nullptr || irSamples < 0)
        irSamples = 0;

    const auto s = static_cast<std::size_t> (set);
    const int p = partitionSize;
    auto& head = channel.head[s];
    for (int i = 0; i < p; ++i)
        head[static_cast<std::size_t> (i)] = i < irSamples ? ir[i] : 0.0f;

    const int rest = irSamples > p ? irSamples - p : 0;
    const int count = std::min ((rest + p - 1) / p, tailPartitions);
    channel.partitionCount[s] = count;

    std::vector<float> segment (static_cast<std::size_t> (fftSize), 0.0f);
    for (int j = 0; j < count; ++j)
    {
        const int first = (j + 1) * p;
        for (int i = 0; i < p; ++i)
            segment[static_cast<std::size_t> (i)] = first + i < irSamples ? ir[first + i] : 0.0f;
        forwardPacked (loadFft, segment.data(), channel.partitions[s].data() + static_cast<std::size_t> (j) * static_cast<std::size_t> (stride));
    }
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

void Convolver::clearChannel() noexcept
{
    zero (channel.history);
    zero (channel.spectra);
    for (std::size_t s = 0; s < 2; ++s)
    {
        zero (channel.tailOut[s]);
        zero (partial[s]);
        partialNext[s] = 1;
        spreadFrom[s] = 0;
    }
}

void Convolver::headRun (int set, int firstPosition, int runSamples, float* out) const noexcept
{
    const float* h = channel.head[static_cast<std::size_t> (set)].data();
    const float* x = channel.history.data() + partitionSize + firstPosition;
    const int taps = partitionSize;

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

// Adds the products of partitions [first, end) of a set with the input spectra they meet: partition
// i with the spectrum newestSlot - i of the ring. Each bin sums its partitions in index order, so
// the result does not depend on how the range is cut into calls.
void Convolver::multiplyAdd (int set, int newestSlot, int first, int end, float* sum) const noexcept
{
    const int n = fftSize;
    const float* partitions = channel.partitions[static_cast<std::size_t> (set)].data();
    for (int i = first; i < end; ++i)
    {
        int slot = newestSlot - i;
        if (slot < 0)
            slot += tailPartitions;
        const float* x = channel.spectra.data() + static_cast<std::size_t> (slot) * static_cast<std::size_t> (stride);
        const float* g = partitions + static_cast<std::size_t> (i) * static_cast<std::size_t> (stride);
        sum[0] += x[0] * g[0];
        sum[1] += x[1] * g[1];
        sum[2] += x[2] * g[2] - x[3] * g[3];
        sum[3] += x[2] * g[3] + x[3] * g[2];
        // Two bins per vector, each lane rounded as the scalar form above: re + (-(xi gi)) is
        // re - xi gi exactly.
        for (int e = 4; e < n; e += kLanes)
        {
            const Lanes xv = load (x + e), gv = load (g + e);
            const Lanes re = __builtin_shuffle (xv, LaneMask { 0, 0, 2, 2 });
            const Lanes im = __builtin_shuffle (xv, LaneMask { 1, 1, 3, 3 });
            const Lanes swapped = __builtin_shuffle (gv, LaneMask { 1, 0, 3, 2 });
            store (sum + e, load (sum + e) + (re * gv + im * swapped * Lanes { -1.0f, 1.0f, -1.0f, 1.0f }));
        }
    }
}

// The inverse transform of a packed sum; its second half is the set's output for one partition.
void Convolver::inverseToTail (int set, float* sum) noexcept
{
    const int n = fftSize;
    auto* d = fft.data.data();
    d[0] = { sum[0], 0.0f };
    d[n / 2] = { sum[1], 0.0f };
    for (int m = 1; m < n / 2; ++m)
    {
        d[m] = { sum[2 * m], sum[2 * m + 1] };
        d[n - m] = { sum[2 * m], -sum[2 * m + 1] };
    }
    detail::fftInPlace (d, n, true);
    const float scale = 1.0f / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
        timeBlock[static_cast<std::size_t> (i)] = d[i].real() * scale;
    std::copy (timeBlock.begin() + partitionSize, timeBlock.end(), channel.tailOut[static_cast<std::size_t> (set)].begin());
}

// The whole tail output at once, from spectra already in the ring: used to prime a set that
// starts to fade in within a partition.
void Convolver::tailOutput (int set, int newestSlot) noexcept
{
    const int count = channel.partitionCount[static_cast<std::size_t> (set)];
    if (count == 0 || tailPartitions == 0)
    {
        zero (channel.tailOut[static_cast<std::size_t> (set)]);
        return;
    }
    zero (accumulator);
    multiplyAdd (set, newestSlot, 0, count, accumulator.data());
    inverseToTail (set, accumulator.data());
}

// Adds the older blocks' products owed by the current position in the partition. The products
// are due in proportion to the samples taken since the set began to owe them, over the part of
// the partition before the call that will likely complete it; that call then has only its own
// block's work left.
void Convolver::spreadTail (int set) noexcept
{
    const auto s = static_cast<std::size_t> (set);
    const int count = channel.partitionCount[s];
    const int owed = count - 1; // partitions 1 .. count - 1; partition 0 needs the block in progress
    if (owed <= 0 || partialNext[s] >= count)
        return;
    const int spreadEnd = partitionSize - std::clamp (lastCallSamples, 0, partitionSize);
    const int from = spreadFrom[s];
    int due = count;
    if (blockPosition < spreadEnd && from < spreadEnd)
        due = 1 + static_cast<int> ((static_cast<std::int64_t> (owed) * (blockPosition - from) + (spreadEnd - from) - 1) / (spreadEnd - from));
    due = std::min (due, count);
    if (due <= partialNext[s])
        return;
    multiplyAdd (set, ringPosition, partialNext[s], due, partial[s].data());
    partialNext[s] = due;
}

// At a partition's end, with the block just completed in the ring's newest slot: the rest of the
// older products, the newest one, and the inverse transform.
void Convolver::finishTail (int set) noexcept
{
    const auto s = static_cast<std::size_t> (set);
    const int count = channel.partitionCount[s];
    if (count == 0)
    {
        zero (channel.tailOut[s]);
        return;
    }
    float* sum = partial[s].data();
    if (partialNext[s] < count)
        multiplyAdd (set, ringPosition, partialNext[s], count, sum);
    multiplyAdd (set, ringPosition, 0, 1, sum);
    inverseToTail (set, sum);
    zero (partial[s]);
    partialNext[s] = 1;
    spreadFrom[s] = 0;
}

void Convolver::blockStep (bool bothSets) noexcept
{
    forwardPacked (fft, channel.history.data(), blockSpectrum.data());
    if (tailPartitions > 0)
    {
        std::copy (blockSpectrum.begin(), blockSpectrum.end(),
                   channel.spectra.begin() + static_cast<std::ptrdiff_t> (ringPosition) * stride);
        finishTail (activeSet);
        if (bothSets)
            finishTail (1 - activeSet);
    }
    else
    {
        zero (channel.tailOut[static_cast<std::size_t> (activeSet)]);
        if (bothSets)
            zero (channel.tailOut[static_cast<std::size_t> (1 - activeSet)]);
    }
    std::copy (channel.history.begin() + partitionSize, channel.history.end(), channel.history.begin());
    if (tailPartitions > 0)
        ringPosition = (ringPosition + 1) % tailPartitions;
}

bool Convolver::process (const float* const* input, float* const* output, int channelCount, int samples) noexcept
{
    if (channelCount < 0 || samples < 0 || ! ready || channelCount > channels)
        return false;
    if (channelCount > 0 && samples > 0 && (input == nullptr || output == nullptr || input[0] == nullptr || output[0] == nullptr))
        return false;

    if (channelCount < activeChannels)
        clearChannel();
    activeChannels = channelCount;
    if (channelCount == 0)
        return true;

    int state = swapStateWord.load (std::memory_order_acquire);
    if (state == 1)
    {
        fadePosition = 0;
        fadeLength = crossfadeSamples;
        const auto incoming = static_cast<std::size_t> (1 - activeSet);
        zero (partial[incoming]);
        partialNext[incoming] = 1;
        spreadFrom[incoming] = blockPosition;
        tailOutput (1 - activeSet, ringPosition == 0 ? tailPartitions - 1 : ringPosition - 1);
        swapStateWord.store (2, std::memory_order_relaxed);
        state = 2;
    }
    bool fading = state == 2;

    const float* x = input[0];
    float* y = output[0];
    const int p = partitionSize;
    float* oldOut = headOut.data();
    float* newOut = headOut.data() + p;

    for (int done = 0; done < samples;)
    {
        const int first = blockPosition;
        const int run = std::min (samples - done, p - first);
        std::copy (x + done, x + done + run, channel.history.begin() + p + first);

        const int a = activeSet;
        headRun (a, first, run, oldOut);
        const float* tailA = channel.tailOut[static_cast<std::size_t> (a)].data() + first;
        if (! fading)
        {
            for (int j = 0; j < run; ++j)
                y[done + j] = oldOut[j] + tailA[j];
        }
        else
        {
            const int b = 1 - a;
            headRun (b, first, run, newOut);
            const float* tailB = channel.tailOut[static_cast<std::size_t> (b)].data() + first;
            for (int j = 0; j < run; ++j)
            {
                const float yb = newOut[j] + tailB[j];
                if (! fading)
                {
                    y[done + j] = yb;
                    continue;
                }
                const float u = static_cast<float> (fadePosition) / static_cast<float> (fadeLength < 2 ? 1 : fadeLength - 1);
                const float s = u * u * (3.0f - 2.0f * u);
                y[done + j] = (1.0f - s) * (oldOut[j] + tailA[j]) + s * yb;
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
        if (blockPosition == p)
        {
            blockPosition = 0;
            blockStep (fading);
        }
        else if (tailPartitions > 0)
        {
            spreadTail (activeSet);
            if (fading)
                spreadTail (1 - activeSet);
        }
    }
    lastCallSamples = samples;
    return true;
}
}
