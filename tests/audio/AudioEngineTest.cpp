#include "audio/AudioEngine.h"

#include "tests/kit/convolution/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

using vesk::AudioEngine;
using Slot = AudioEngine::SlotState;
using testsignals::worstError;

namespace
{
constexpr int kBlock = 256;

// Prepared buffers for one device block: numbered inputs, outputs pre-filled with junk.
struct Block
{
    explicit Block (int inputs, int outputs, int n = kBlock)
        : in (static_cast<std::size_t> (inputs), std::vector<float> (static_cast<std::size_t> (n))),
          out (static_cast<std::size_t> (outputs), std::vector<float> (static_cast<std::size_t> (n), 9.0f)),
          samples (n)
    {
        for (auto& c : in)
            inPtr.push_back (c.data());
        for (auto& c : out)
            outPtr.push_back (c.data());
    }

    void run (AudioEngine& e)
    {
        for (auto& c : out)
            std::fill (c.begin(), c.end(), 9.0f);
        e.audioDeviceIOCallbackWithContext (inPtr.data(), static_cast<int> (in.size()), outPtr.data(),
                                            static_cast<int> (out.size()), samples, {});
    }

    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
    int samples;
};

// The engine as a device start leaves it, with a scratch block of the device's size.
void start (AudioEngine& e, int block = kBlock)
{
    e.scratch.assign (static_cast<std::size_t> (block), 0.0f);
    e.audioDeviceAboutToStart (nullptr);
}

// An identity IR, swapped in and faded over (on silence) before the checks begin.
void identityIr (AudioEngine& e)
{
    const float one = 1.0f;
    ASSERT_TRUE (e.convolver.loadIr (&one, 1));
    std::vector<float> silence (AudioEngine::kCrossfadeSamples, 0.0f);
    float* io[] = { silence.data() };
    ASSERT_TRUE (e.convolver.process (io, io, 1, static_cast<int> (silence.size())));
    ASSERT_EQ (e.convolver.swapState(), 0);
}
}

TEST (EngineSlot, HandOffFollowsTheHeldBit)
{
    Slot s;
    EXPECT_FALSE (s.acquire()) << "an empty slot is not taken";
    EXPECT_FALSE (s.arm (0));
    EXPECT_FALSE (s.arm (-3));
    EXPECT_TRUE (s.arm (2));
    EXPECT_FALSE (s.arm (1)) << "arming needs an empty slot";
    EXPECT_EQ (s.kind(), 2);

    // Held, released with its kind: the work goes on.
    ASSERT_TRUE (s.acquire());
    EXPECT_FALSE (s.acquire()) << "a held slot is not taken twice";
    EXPECT_EQ (s.word(), Slot::kHeld | 2u);
    s.release (Slot::Keep::yes);
    EXPECT_EQ (s.word(), 2u);

    // Taking back while held: a negative word, the kind cleared, and the keep-release ends empty.
    ASSERT_TRUE (s.acquire());
    EXPECT_LT (s.takeBack(), 0);
    EXPECT_EQ (s.word(), Slot::kHeld);
    EXPECT_FALSE (s.arm (1)) << "still held: the caller tries again on a later tick";
    s.release (Slot::Keep::yes);
    EXPECT_EQ (s.word(), 0u);
    EXPECT_EQ (s.takeBack(), 0);
    EXPECT_TRUE (s.arm (1));

    // Stop during a hold: the kind goes at once and the hold ends with an empty slot.
    ASSERT_TRUE (s.acquire());
    s.stop();
    EXPECT_EQ (s.kind(), 0);
    s.release (Slot::Keep::yes);
    EXPECT_EQ (s.word(), 0u);

    // Taking back a free armed slot returns its kind and leaves it empty.
    ASSERT_TRUE (s.arm (1));
    EXPECT_EQ (s.takeBack(), 1);
    EXPECT_EQ (s.word(), 0u);
    s.release (Slot::Keep::no);
    EXPECT_EQ (s.word(), 0u);
}

TEST (EngineNoise, StartsFromTheGoldenRatioSeedAndStaysInRange)
{
    std::uint32_t s = AudioEngine::kNoiseSeed;
    EXPECT_EQ (s, 0x9E3779B9u);
    EXPECT_FLOAT_EQ (AudioEngine::nextNoise (s), -0.110043891f);
    EXPECT_EQ (s, 0x510c4619u);
    EXPECT_FLOAT_EQ (AudioEngine::nextNoise (s), 0.225424185f);
    EXPECT_FLOAT_EQ (AudioEngine::nextNoise (s), -0.0100199105f);

    float lo = 1, hi = -1;
    double sum = 0;
    constexpr int count = 1 << 20;
    for (int i = 0; i < count; ++i)
    {
        const float v = AudioEngine::nextNoise (s);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
        sum += v;
    }
    EXPECT_GE (lo, -0.3f);
    EXPECT_LT (hi, 0.3f);
    EXPECT_LT (lo, -0.2999f);
    EXPECT_GT (hi, 0.2999f);
    EXPECT_NEAR (sum / count, 0.0, 1e-3);

    // In the engine: the same sample on every output, never reset, never tapped.
    AudioEngine e;
    start (e);
    e.testNoise = true;
    Block b (1, 3);
    b.run (e);
    std::uint32_t expected = AudioEngine::kNoiseSeed;
    for (int j = 0; j < kBlock; ++j)
    {
        const float v = AudioEngine::nextNoise (expected);
        ASSERT_EQ (b.out[0][static_cast<std::size_t> (j)], v);
        ASSERT_EQ (b.out[2][static_cast<std::size_t> (j)], v);
    }
    EXPECT_EQ (e.noiseState, expected);
    EXPECT_EQ (e.tapIndex, 0);
}

TEST (EngineSweep, RecordsTheArmedInputsAndSignalsOnce)
{
    AudioEngine e;
    start (e);
    e.sweepPlay.resize (1000);
    std::iota (e.sweepPlay.begin(), e.sweepPlay.end(), 1.0);
    int done = 0;
    auto takeDone = [&] { done += e.sweepDone.exchange (false) ? 1 : 0; };
    e.testNoise = true;
    ASSERT_TRUE (e.startCapture ({ 1, 7, -1 }));
    EXPECT_FALSE (e.testNoise) << "a capture switches the noise off";
    EXPECT_FALSE (e.startCapture ({ 0 })) << "not while a sweep runs";

    Block b (2, 2);
    for (int block = 0; block < 4; ++block)
    {
        for (int j = 0; j < kBlock; ++j)
            b.in[1][static_cast<std::size_t> (j)] = static_cast<float> (-(block * kBlock + j));
        b.run (e);
        takeDone();
        for (int j = 0; j < kBlock; ++j)
        {
            const int p = block * kBlock + j;
            const float want = p < 1000 ? static_cast<float> (p + 1) : 0.0f;
            ASSERT_EQ (b.out[0][static_cast<std::size_t> (j)], want) << p;
            ASSERT_EQ (b.out[1][static_cast<std::size_t> (j)], want) << p;
        }
        EXPECT_EQ (done, block == 3 ? 1 : 0) << block;
    }
    EXPECT_FALSE (e.sweepRunning);
    EXPECT_EQ (e.tapIndex, 0) << "the sweep is not tapped";
    for (int p = 0; p < 1000; ++p)
    {
        ASSERT_EQ (e.recordBuffers[0][static_cast<std::size_t> (p)], static_cast<float> (-p));
        ASSERT_EQ (e.recordBuffers[1][static_cast<std::size_t> (p)], 0.0f) << "input 7 is outside the device";
        ASSERT_EQ (e.recordBuffers[2][static_cast<std::size_t> (p)], 0.0f) << "a negative input records silence";
    }

    // The next block is served by the noise once more; the sweep does not repeat.
    b.run (e);
    takeDone();
    EXPECT_EQ (done, 1);
    EXPECT_NE (b.out[0][0], 9.0f);
    EXPECT_LE (std::abs (b.out[0][0]), 0.3f);

    // Without outputs the recording still fills and the end is still signalled.
    ASSERT_TRUE (e.startCapture ({ 0 }));
    Block silentDevice (1, 0);
    for (int i = 0; i < 4; ++i)
        silentDevice.run (e);
    takeDone();
    EXPECT_EQ (done, 2);

    // A flag nobody took is cleared by the next capture, so it cannot hand that one back early.
    ASSERT_TRUE (e.startCapture ({ 0 }));
    for (int i = 0; i < 4; ++i)
        silentDevice.run (e);
    ASSERT_TRUE (e.sweepDone);
    ASSERT_TRUE (e.startCapture ({ 0 }));
    silentDevice.run (e);
    EXPECT_TRUE (e.sweepRunning);
    EXPECT_FALSE (e.sweepDone);
}

TEST (EngineSweep, ADeviceRestartInterruptsIt)
{
    for (bool restart : { true, false })
    {
        AudioEngine e;
        start (e);
        e.sweepPlay.assign (2000, 0.1);
        ASSERT_TRUE (e.startCapture ({ 0 }));
        Block b (1, 1);
        b.run (e);
        if (restart)
            e.audioDeviceAboutToStart (nullptr);
        else
            e.audioDeviceStopped();
        EXPECT_FALSE (e.sweepRunning);
        EXPECT_TRUE (e.interrupted.exchange (false));
        b.run (e);
        EXPECT_EQ (b.out[0][0], 0.0f) << "the sweep does not resume";
    }
    AudioEngine idle;
    idle.audioDeviceStopped();
    EXPECT_FALSE (idle.interrupted);
}

TEST (EngineMeters, KeepThePeakOfTheFirst64Inputs)
{
    AudioEngine e;
    start (e);
    Block b (70, 1);
    for (std::size_t c = 0; c < 70; ++c)
        b.in[c][10] = -0.01f * static_cast<float> (c + 1);
    b.in[3][20] = std::numeric_limits<float>::quiet_NaN();
    b.inPtr[5] = nullptr;
    b.run (e);
    EXPECT_FLOAT_EQ (e.takePeak (0), 0.01f);
    EXPECT_FLOAT_EQ (e.takePeak (3), 0.04f) << "a NaN leaves the peak alone";
    EXPECT_EQ (e.takePeak (5), 0.0f);
    EXPECT_FLOAT_EQ (e.takePeak (63), 0.64f);
    EXPECT_EQ (e.takePeak (64), 0.0f);
    EXPECT_EQ (e.takePeak (0), 0.0f) << "taken peaks start again from 0";
    EXPECT_EQ (b.out[0][0], 0.0f) << "nothing to play: silence";
}

TEST (EngineMeters, NeitherATakeNorABlockIsLostUnderAConcurrentReader)
{
    // The audio side plays loud blocks, each with its own peak, among quiet ones; a reader takes
    // peaks as fast as it can. Every loud peak must be taken exactly once: never lost to a block
    // that stores over it, never read again after its reset.
    constexpr int kTrials = 2000;
    constexpr float kQuiet = 0.001f;
    auto loud = [] (int trial) { return 0.5f + static_cast<float> (trial) * 1e-4f; };

    AudioEngine e;
    start (e, 64);
    Block quiet (1, 0, 64), noisy (1, 0, 64);
    quiet.in[0][5] = kQuiet;

    std::atomic<bool> stop { false };
    std::atomic<int> seen { 0 };
    std::vector<float> taken;
    taken.reserve (kTrials * 2);
    std::thread reader ([&] {
        while (! stop.load())
        {
            const float v = e.takePeak (0);
            if (v > kQuiet)
            {
                taken.push_back (v);
                seen.fetch_add (1);
            }
        }
    });

    bool kept = true;
    for (int trial = 0; trial < kTrials && kept; ++trial)
    {
        noisy.in[0][17] = -loud (trial);
        noisy.run (e);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (seen.load() <= trial && (kept = std::chrono::steady_clock::now() < deadline))
            quiet.run (e);
        for (int i = 0; i < 4; ++i)
            quiet.run (e); // blocks that meet the reader's takes after the loud one is gone
    }
    stop = true;
    reader.join();
    ASSERT_TRUE (kept) << "a loud block's peak was never taken";

    std::vector<float> want;
    for (int trial = 0; trial < kTrials; ++trial)
        want.push_back (loud (trial));
    EXPECT_EQ (taken, want);
}

TEST (EngineMixFeed, PlaysTheClipUntilItEndsOrLoops)
{
    struct Case { int length; bool loop; int blocks; std::uint32_t wordAfter; int positionAfter; };
    const Case cases[] = {
        { 300, false, 2, 0u, 300 }, // ends in the second block: freed at its end
        { 300, true, 3, 1u, 768 % 300 },
        { 0, true, 2, 1u, 0 },      // nothing to loop: silence, still armed
        { 0, false, 1, 0u, 0 },
    };
    for (const auto& c : cases)
    {
        AudioEngine e;
        start (e);
        identityIr (e);
        e.mixFeed.buffer.assign (1000, 0.0f);
        for (int i = 0; i < c.length; ++i)
            e.mixFeed.buffer[static_cast<std::size_t> (i)] = static_cast<float> (i + 1) / 1000.0f;
        e.mixFeed.length = c.length;
        e.loop = c.loop;
        ASSERT_TRUE (e.mixFeed.state.arm (1));
        e.recorder.buffer.assign (100, 0.0f);
        ASSERT_TRUE (e.recorder.state.arm (1));
        Block b (1, 2);
        for (int i = 0; i < c.blocks; ++i)
            b.run (e);
        EXPECT_EQ (e.mixFeed.state.word(), c.wordAfter) << c.length << (c.loop ? " loop" : "");
        EXPECT_EQ (e.mixFeed.position, c.positionAfter) << c.length;
        EXPECT_EQ (e.recorder.recorded, 0) << "a clip is never recorded";
        if (c.length == 300 && ! c.loop)
        {
            // The identity IR plays the clip itself.
            EXPECT_FLOAT_EQ (b.out[1][300 - kBlock - 1], 0.3f);
            EXPECT_EQ (b.out[1][300 - kBlock], 0.0f);
            b.run (e);
            EXPECT_EQ (b.out[0][0], 0.0f) << "the freed slot leaves silence, not the convolver's decay";
        }
    }
}

TEST (EngineMixFeed, LiveInputPlaysAndRecordsTheMonitoredInput)
{
    AudioEngine e;
    start (e);
    identityIr (e);
    e.monitorInput = 1;
    ASSERT_TRUE (e.mixFeed.state.arm (2));
    e.recorder.buffer.assign (600, 0.0f);
    ASSERT_TRUE (e.recorder.state.arm (1));
    Block b (2, 1);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < kBlock; ++j)
            b.in[1][static_cast<std::size_t> (j)] = static_cast<float> (i * kBlock + j + 1) * 1e-4f;
        b.run (e);
    }
    EXPECT_EQ (e.recorder.recorded, 600) << "a full recorder stops growing";
    EXPECT_EQ (e.recorder.writePosition, 600);
    EXPECT_FLOAT_EQ (e.recorder.buffer[599], 600e-4f);
    EXPECT_EQ (e.recorder.state.word(), 1u);
    EXPECT_EQ (e.mixFeed.state.word(), 2u);
    EXPECT_FLOAT_EQ (b.out[0][kBlock - 1], 1024e-4f) << "the live input through an identity IR";

    // An input the device does not have plays silence.
    e.monitorInput = 5;
    b.run (e);
    EXPECT_EQ (b.out[0][0], 0.0f);
}

TEST (EngineMixFeed, TheCallbackFlushesDenormalsAndLeavesTheThreadsModeAsItWas)
{
    // A denormal live input through an identity IR comes out as zero; outside the callback the
    // same arithmetic keeps the denormal.
    AudioEngine e;
    start (e);
    identityIr (e);
    e.monitorInput = 0;
    ASSERT_TRUE (e.mixFeed.state.arm (2));
    Block b (1, 1);
    const float tiny = std::numeric_limits<float>::min() / 1024.0f;
    ASSERT_EQ (std::fpclassify (tiny), FP_SUBNORMAL);
    std::fill (b.in[0].begin(), b.in[0].end(), tiny);
    b.run (e);
    for (float v : b.out[0])
        ASSERT_EQ (v, 0.0f);
    volatile float kept = tiny;
    EXPECT_EQ (std::fpclassify (kept * 1.0f), FP_SUBNORMAL);
}

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A cabinet-like IR reaching past the head into the first two levels of partitions, loud at its
// start (gain 8): swapped in and faded over on silence.
std::vector<float> cabinet (AudioEngine& e)
{
    auto h = testsignals::decayingNoise (2000, 81, 0.5f, 300.0f);
    h[0] = 8.0f;
    EXPECT_TRUE (e.convolver.loadIr (h.data(), static_cast<int> (h.size())));
    std::vector<float> silence (64, 0.0f);
    float* io[] = { silence.data() };
    for (int i = 0; i < 1000 && e.convolver.swapState() != 0; ++i)
        e.convolver.process (io, io, 1, 64);
    EXPECT_EQ (e.convolver.swapState(), 0);
    return h;
}

bool finite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

// What the mix plays for a stream of blocks through h: silence for a block holding a NaN or an
// infinity, else the convolution of what came after the last such block alone.
std::vector<std::vector<double>> heardOf (const std::vector<std::vector<float>>& blocks, const std::vector<float>& h)
{
    std::vector<std::vector<double>> heard;
    std::vector<float> since;
    for (const auto& block : blocks)
    {
        auto& out = heard.emplace_back (block.size(), 0.0);
        if (! finite (block))
        {
            since.clear();
            continue;
        }
        since.insert (since.end(), block.begin(), block.end());
        const std::size_t first = since.size() - block.size();
        for (std::size_t t = first; t < since.size(); ++t)
            for (std::size_t k = 0; k < h.size() && k <= t; ++k)
                out[t - first] += static_cast<double> (h[k]) * since[t - k];
    }
    return heard;
}
}

TEST (EngineMixFeed, NoNaNOrInfinityInAClipOrTheLiveInputReachesAnOutputAndTheMixComesBack)
{
    // A looping clip with bad samples in one block comes round to them on every loop; the live
    // input has them in three blocks. The outputs and the spectrum's blocks stay finite, a bad
    // block is silence, and every other block is the mix of what came after the last bad one.
    struct Case { const char* what; int kind; std::vector<std::vector<float>> blocks; };
    std::vector<float> clip = testsignals::noise (6 * kBlock, 80, 0.5f);
    clip[2 * kBlock + 10] = kNaN;
    clip[2 * kBlock + 200] = kInf;
    clip[3 * kBlock - 1] = -kInf;
    std::vector<std::vector<float>> looped, live;
    for (int i = 0; i < 20; ++i)
    {
        const auto at = clip.begin() + (i % 6) * kBlock;
        looped.emplace_back (at, at + kBlock);
        live.push_back (testsignals::noise (kBlock, 90 + static_cast<unsigned> (i), 0.5f));
    }
    live[3][0] = kNaN;
    live[4][100] = kInf;
    live[11][kBlock - 1] = -kInf;
    const Case cases[] = { { "a looping DI clip", 1, looped }, { "the live input", 2, live } };

    for (const auto& c : cases)
    {
        AudioEngine e;
        start (e);
        const auto h = cabinet (e);
        if (c.kind == 1)
        {
            e.mixFeed.buffer = clip;
            e.mixFeed.length = static_cast<std::int32_t> (clip.size());
            e.loop = true;
        }
        ASSERT_TRUE (e.mixFeed.state.arm (c.kind));
        const auto heard = heardOf (c.blocks, h);
        Block b (1, 2);
        std::array<float, AudioEngine::kTapSize> tap {};
        int taps = 0;
        for (std::size_t i = 0; i < c.blocks.size(); ++i)
        {
            std::copy (c.blocks[i].begin(), c.blocks[i].end(), b.in[0].begin());
            b.run (e);
            ASSERT_TRUE (finite (b.out[0]) && finite (b.out[1])) << c.what << ", block " << i;
            EXPECT_LT (worstError (b.out[0], heard[i]), 1e-3) << c.what << ", block " << i;
            EXPECT_EQ (b.out[0], b.out[1]);
            if (e.takeTapBlock (tap.data()))
            {
                ++taps;
                EXPECT_TRUE (std::all_of (tap.begin(), tap.end(), [] (float v) { return std::isfinite (v); })) << c.what;
            }
        }
        EXPECT_GT (taps, 0) << c.what;
    }
}

TEST (EngineMixFeed, AFeedbackLoopRunsAwayIntoSilenceNeverIntoNaN)
{
    // The outputs patched back to the live input, through an IR of gain 8: each block is louder
    // than the last until the mix overflows. That block is silence and the loop dies out; live
    // input heard after it is mixed as if the runaway never happened.
    AudioEngine e;
    start (e);
    const auto h = cabinet (e);
    ASSERT_TRUE (e.mixFeed.state.arm (2));
    Block b (1, 1);
    const auto kick = testsignals::noise (kBlock, 95, 0.5f);
    std::copy (kick.begin(), kick.end(), b.in[0].begin());
    float loudest = 0;
    int block = 0;
    for (; block < 500; ++block)
    {
        b.run (e);
        ASSERT_TRUE (finite (b.out[0])) << "block " << block;
        const float peak = std::abs (*std::max_element (b.out[0].begin(), b.out[0].end(), [] (float x, float y) { return std::abs (x) < std::abs (y); }));
        loudest = std::max (loudest, peak);
        if (loudest > 1e30f && peak == 0.0f)
            break;
        std::copy (b.out[0].begin(), b.out[0].end(), b.in[0].begin());
    }
    ASSERT_LT (block, 500) << "the loop never ran away and stopped; loudest " << loudest;

    std::vector<std::vector<float>> after;
    for (int i = 0; i < 10; ++i)
        after.push_back (testsignals::noise (kBlock, 96 + static_cast<unsigned> (i), 0.5f));
    const auto heard = heardOf (after, h);
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        std::copy (after[i].begin(), after[i].end(), b.in[0].begin());
        b.run (e);
        EXPECT_LT (worstError (b.out[0], heard[i]), 1e-3) << "block " << i << " after the runaway";
    }
}

TEST (EngineTap, HandsOverFullBlocksAndDropsThoseNotTaken)
{
    AudioEngine e;
    start (e);
    identityIr (e);
    e.mixFeed.buffer.assign (20000, 0.0f);
    std::iota (e.mixFeed.buffer.begin(), e.mixFeed.buffer.end(), 0.0f);
    e.mixFeed.length = 20000;
    e.loop = false;
    ASSERT_TRUE (e.mixFeed.state.arm (1));
    Block b (0, 1);
    std::array<float, AudioEngine::kTapSize> taken {};
    for (int i = 0; i < 8; ++i)
        b.run (e);
    EXPECT_FALSE (e.takeTapBlock (taken.data())) << "the copy waits for the first sample after a full ring";
    b.run (e);
    ASSERT_TRUE (e.takeTapBlock (taken.data()));
    EXPECT_EQ (taken[2047], 2047.0f);
    EXPECT_FALSE (e.takeTapBlock (taken.data()));

    // Not taken: the next block is dropped, the ring keeps running.
    for (int i = 0; i < 24; ++i)
        b.run (e);
    ASSERT_TRUE (e.takeTapBlock (taken.data()));
    EXPECT_EQ (taken[0], 2048.0f);
    EXPECT_EQ (e.tapIndex, 33 * kBlock - 4 * AudioEngine::kTapSize);
}

TEST (EngineRealTime, CallbacksAllocateNothingAcrossAnIrSwap)
{
    AudioEngine e;
    start (e);
    e.mixFeed.buffer.assign (static_cast<std::size_t> (AudioEngine::kMixFeedCapacity), 0.1f);
    e.mixFeed.length = 100000;
    e.recorder.buffer.assign (48000, 0.0f);
    std::vector<float> ir (24000, 0.001f);
    e.sweepPlay.assign (3000, 0.25);
    Block b (2, 2);
    ASSERT_TRUE (e.startCapture ({ 0, 1 }));
    ASSERT_TRUE (e.mixFeed.state.arm (2));
    ASSERT_TRUE (e.recorder.state.arm (1));

    halcyra::test::AllocationScope scope;
    for (int i = 0; i < 18; ++i)
        b.run (e); // the sweep, its end, then the live input through the empty convolver
    EXPECT_FALSE (e.sweepRunning);
    EXPECT_TRUE (e.sweepDone) << "the sweep's end is only a flag: no call out, no message posted";
    const auto beforeLoad = scope.allocations();
    ASSERT_TRUE (e.convolver.loadIr (ir.data(), static_cast<int> (ir.size()))); // message thread: may allocate
    const auto afterLoad = scope.allocations();
    // The swap, its crossfade and steady blocks; while the worker primes the new IR's large levels,
    // the blocks come at a device's pace rather than back to back. The deadline only ends a swap
    // that never completes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (e.convolver.swapState() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (e.convolver.swapState() == 1)
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        b.run (e);
    }
    for (int i = 0; i < 4; ++i)
        b.run (e);
    EXPECT_EQ (e.convolver.swapState(), 0);
    b.in[0][7] = std::numeric_limits<float>::quiet_NaN(); // silence, and the history cleared
    b.run (e);
    b.in[0][7] = 0.0f;
    e.mixFeed.state.takeBack();
    e.mixFeed.length = 500;
    e.mixFeed.position = 0;
    ASSERT_TRUE (e.mixFeed.state.arm (1));
    for (int i = 0; i < 4; ++i)
        b.run (e);
    e.testNoise = true;
    b.run (e);
    EXPECT_EQ (beforeLoad, 0u);
    EXPECT_EQ (scope.allocations(), afterLoad);
}

TEST (EngineSweep, TheTailGrowsWithTheSweepLength)
{
    const std::pair<double, double> cases[] = { { 5, 1.0 }, { 10, 1.6 }, { 15, 2.2 }, { 20, 2.7 } };
    for (const auto& [seconds, tail] : cases)
        EXPECT_DOUBLE_EQ (vesk::AudioEngine::tailSecondsFor (seconds), tail) << seconds;

    vesk::AudioEngine engine;
    engine.sweepSeconds = 10;
    engine.prepareSweep();
    EXPECT_DOUBLE_EQ (engine.sweep.tailSeconds, 1.6);
    EXPECT_EQ (engine.sweepPlay.size(), static_cast<std::size_t> (std::llround (11.6 * engine.deviceRate)));
}
