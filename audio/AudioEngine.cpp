#include "audio/AudioEngine.h"

#include "kit/convolution/Finite.h"
#include "kit/convolution/FlushDenormals.h"

#include <algorithm>
#include <cmath>

namespace vesk
{
namespace
{
// The capture sweep's fixed shape; only its length and rate vary.
constexpr double kSweepStartHz = 20.0;
constexpr double kSweepEndHz = 20000.0;
constexpr double kSweepLevel = 0.5;
constexpr double kSweepFadeSeconds = 0.05;
// The scratch block never shrinks below this, so a device reporting a tiny block still plays.
constexpr int kMinScratch = 32;

const float* channelOrNull (const float* const* channels, int count, int index) noexcept
{
    if (channels == nullptr || index < 0 || index >= count)
        return nullptr;
    return channels[index];
}

void writeAll (float* const* outputs, int numOutputs, int at, float v) noexcept
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            outputs[c][at] = v;
}
}

std::int32_t AudioEngine::SlotState::takeBack() noexcept
{
    auto w = value.load();
    while (! value.compare_exchange_weak (w, w & kHeld))
    {
    }
    return static_cast<std::int32_t> (w);
}

bool AudioEngine::SlotState::arm (std::int32_t kind) noexcept
{
    if (kind <= 0)
        return false;
    std::uint32_t expected = 0;
    return value.compare_exchange_strong (expected, static_cast<std::uint32_t> (kind));
}

void AudioEngine::SlotState::stop() noexcept { value.fetch_and (kHeld); }

bool AudioEngine::SlotState::acquire() noexcept
{
    auto w = value.load();
    while (w != 0 && (w & kHeld) == 0)
        if (value.compare_exchange_weak (w, w | kHeld))
            return true;
    return false;
}

void AudioEngine::SlotState::release (Keep keep) noexcept { value.fetch_and (keep == Keep::yes ? ~kHeld : 0u); }

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() = default;

double AudioEngine::tailSecondsFor (double seconds) noexcept
{
    // The 1e-9 keeps 5 s (exactly 10 tenths) from rounding up to 1.1 s.
    return std::ceil (((seconds - 5.0) / 9.0 + 1.0) * 10.0 - 1e-9) / 10.0;
}

float AudioEngine::nextNoise (std::uint32_t& s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The top 24 bits scaled by 2^-23 lie in [0, 2): shifted to [-1, 1), then to the level.
    return (static_cast<float> (s >> 8) * 0x1p-23f - 1.0f) * kNoiseLevel;
}

void AudioEngine::prepareSweep()
{
    if (sweepRunning.load())
        return;
    qz::SweepParams p;
    p.f1 = kSweepStartHz;
    p.f2 = kSweepEndHz;
    p.sweepSeconds = sweepSeconds;
    p.sampleRate = deviceRate;
    p.level = kSweepLevel;
    p.fadeSeconds = kSweepFadeSeconds;
    p.tailSeconds = tailSecondsFor (sweepSeconds);
    sweep = qz::makeSweep (p);
    sweepPlay = sweep.samples;
}

bool AudioEngine::startCapture (const std::vector<int>& inputs)
{
    if (sweepRunning.load (std::memory_order_acquire) || sweepPlay.empty())
        return false;
    recordCount = static_cast<std::int32_t> (std::min<std::size_t> (inputs.size(), kMaxRecordings));
    for (int k = 0; k < recordCount; ++k)
        recordInputs[static_cast<std::size_t> (k)] = inputs[static_cast<std::size_t> (k)];
    recordLength = static_cast<std::int32_t> (sweepPlay.size());
    for (int k = 0; k < recordCount; ++k)
        recordBuffers[static_cast<std::size_t> (k)].assign (static_cast<std::size_t> (recordLength), 0.0f);
    sweepPosition = 0;
    testNoise.exchange (false);
    sweepDone.store (false); // an untaken flag of an earlier sweep must not hand this one back early
    sweepRunning.store (true, std::memory_order_release);
    return true;
}

float AudioEngine::takePeak (int input) noexcept
{
    if (input < 0 || input >= kMaxPeaks)
        return 0.0f;
    return peaks[static_cast<std::size_t> (input)].exchange (0.0f);
}

bool AudioEngine::takeTapBlock (float* destination) noexcept
{
    if (! tapReady.load (std::memory_order_acquire))
        return false;
    std::copy (tapBlock.begin(), tapBlock.end(), destination);
    tapReady.store (false, std::memory_order_release);
    return true;
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (sweepRunning.exchange (false))
        interrupted.store (true);
    if (device != nullptr)
    {
        deviceRate = device->getCurrentSampleRate();
        scratch.assign (static_cast<std::size_t> (std::max (device->getCurrentBufferSizeSamples(), kMinScratch)), 0.0f);
    }
    convolver.prepare (kPartitionSamples, kMaxIrSamples, kCrossfadeSamples, 1);
    tapIndex = 0;
    tapReady.store (false);
    deviceStarts.fetch_add (1, std::memory_order_release);
}

void AudioEngine::audioDeviceStopped()
{
    if (sweepRunning.exchange (false))
        interrupted.store (true);
}

void AudioEngine::meter (const float* const* inputs, int numInputs, int n) noexcept
{
    const int count = std::min (numInputs, kMaxPeaks);
    for (int i = 0; i < count; ++i)
    {
        const float* in = inputs[i];
        if (in == nullptr)
            continue;
        float peak = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const float a = std::abs (in[j]);
            if (a > peak) // false for NaN: a NaN sample leaves the peak as it was
                peak = a;
        }
        raisePeak (peaks[static_cast<std::size_t> (i)], peak);
    }
}

// A compare-and-swap maximum: a take (exchange with 0) that comes in between makes the swap fail
// and the block's peak is raised over the fresh 0, so neither the reset nor the block is lost.
// The loop retries only after such a take, so it ends within a step or two.
void AudioEngine::raisePeak (std::atomic<float>& stored, float blockPeak) noexcept
{
    float current = stored.load (std::memory_order_relaxed);
    while (blockPeak > current && ! stored.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
    {
    }
}

void AudioEngine::playSweep (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int n) noexcept
{
    const auto played = static_cast<std::int64_t> (sweepPlay.size());
    for (int j = 0; j < n; ++j)
    {
        const std::int64_t p = static_cast<std::int64_t> (sweepPosition) + j;
        writeAll (outputs, numOutputs, j, p < played ? static_cast<float> (sweepPlay[static_cast<std::size_t> (p)]) : 0.0f);
        if (p >= recordLength)
            continue;
        for (int k = 0; k < recordCount; ++k)
        {
            const float* in = channelOrNull (inputs, numInputs, recordInputs[static_cast<std::size_t> (k)]);
            recordBuffers[static_cast<std::size_t> (k)][static_cast<std::size_t> (p)] = in != nullptr ? in[j] : 0.0f;
        }
    }
    sweepPosition += n;
    if (sweepPosition >= recordLength)
    {
        sweepRunning.store (false, std::memory_order_release);
        sweepDone.store (true, std::memory_order_release);
    }
}

void AudioEngine::appendTap (float v) noexcept
{
    if (tapIndex == kTapSize)
    {
        if (! tapReady.load (std::memory_order_acquire))
        {
            tapBlock = tap;
            tapReady.store (true, std::memory_order_release);
        }
        tapIndex = 0;
    }
    tap[static_cast<std::size_t> (tapIndex++)] = v;
}

void AudioEngine::playMixFeed (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int n) noexcept
{
    const int m = std::min (static_cast<int> (scratch.size()), n);
    float* s = scratch.data();
    auto& feed = mixFeed;

    if (feed.state.kind() == 1)
    {
        const bool looping = loop.load();
        for (int i = 0; i < m; ++i)
        {
            if (feed.position < feed.length || (looping && feed.length > 0))
            {
                if (feed.position >= feed.length)
                    feed.position = 0;
                s[i] = feed.buffer[static_cast<std::size_t> (feed.position++)];
            }
            else
                s[i] = 0.0f;
        }
        feed.position = std::clamp (feed.position, 0, feed.length);
        feed.state.release (looping || feed.position < feed.length ? SlotState::Keep::yes : SlotState::Keep::no);
    }
    else
    {
        const bool recording = recorder.state.acquire();
        const float* in = channelOrNull (inputs, numInputs, monitorInput.load());
        const auto capacity = static_cast<std::int32_t> (recorder.buffer.size());
        for (int i = 0; i < m; ++i)
        {
            s[i] = in != nullptr ? in[i] : 0.0f;
            if (recording && recorder.writePosition < capacity)
                recorder.buffer[static_cast<std::size_t> (recorder.writePosition++)] = s[i];
        }
        if (recording)
        {
            recorder.recorded.store (recorder.writePosition);
            recorder.state.release (SlotState::Keep::yes);
        }
        feed.state.release (SlotState::Keep::yes);
    }

    float* io[] = { s };
    // The convolver's output is finite; an unprepared one passes the block as it came, so the
    // block is checked again: a NaN or an infinity reaches no output and no spectrum.
    const auto fadesBefore = convolver.crossfadesBegun();
    convolver.process (io, io, 1, m);
    if (convolver.crossfadesBegun() != fadesBefore)
        swapBlock.store (blocksPlayed.load (std::memory_order_relaxed) - 1, std::memory_order_release);
    if (! korvell::convolution::allFinite (s, m))
        std::fill_n (s, m, 0.0f);
    for (int i = 0; i < m; ++i)
    {
        writeAll (outputs, numOutputs, i, s[i]);
        appendTap (s[i]);
    }
    for (int i = m; i < n; ++i)
        writeAll (outputs, numOutputs, i, 0.0f);
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                    int numOutputs, int n, const juce::AudioIODeviceCallbackContext&)
{
    // A long IR's tail and a spectrum decaying after a loud block reach denormals, each many times
    // a normal sample's cost: flushed to zero for the block.
    const korvell::convolution::ScopedFlushDenormals flush;
    if (inputs == nullptr)
        numInputs = 0;
    if (outputs == nullptr)
        numOutputs = 0;
    if (n <= 0)
        return;
    // Only this thread writes it: a plain store, no read-modify-write.
    blocksPlayed.store (blocksPlayed.load (std::memory_order_relaxed) + 1, std::memory_order_release);

    meter (inputs, numInputs, n);

    if (sweepRunning.load (std::memory_order_acquire))
    {
        playSweep (inputs, numInputs, outputs, numOutputs, n);
        return;
    }
    if (mixFeed.state.acquire())
    {
        playMixFeed (inputs, numInputs, outputs, numOutputs, n);
        return;
    }
    if (testNoise.load())
    {
        for (int j = 0; j < n; ++j)
            writeAll (outputs, numOutputs, j, nextNoise (noiseState));
        return;
    }
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill (outputs[c], outputs[c] + n, 0.0f);
}
}
