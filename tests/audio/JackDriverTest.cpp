#include "audio/AudioDevices.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

// The app's JACK driver over a driver of the test's own that behaves as the framework's JACK
// device does: it counts as active only its connected ports and passes the callback only theirs,
// it stops and starts itself when they change, and its server may quit under any call, when it
// forgets its client (its rate reads 0) and closes on the thread that learnt it.
namespace
{
constexpr int kPorts = 4;

juce::BigInteger bits (std::initializer_list<int> channels)
{
    juce::BigInteger m;
    for (int c : channels)
        m.setBit (c);
    return m;
}

struct Events
{
    bool quitInOpen = false;
    bool quitInStart = false;
    bool gone = false;     // the driver's device was deleted
    bool goneInside = false; // ... while one of its own calls was under way
};

class DriversDevice final : public juce::AudioIODevice
{
public:
    explicit DriversDevice (Events& e) : juce::AudioIODevice ("system", "JACK"), events (e) {}
    ~DriversDevice() override
    {
        events.gone = true;
        events.goneInside = inside;
    }

    juce::StringArray getOutputChannelNames() override { return names ("playback_"); }
    juce::StringArray getInputChannelNames() override { return names ("capture_"); }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        open_ = true;
        connectedIns = ins & bits ({ 0, 1, 2, 3 });
        connectedOuts = outs & bits ({ 0, 1, 2, 3 });
        if (events.quitInOpen)
            serverQuits();
        return {};
    }

    void close() override
    {
        stop();
        open_ = false;
    }

    bool isOpen() override { return open_; }

    void start (juce::AudioIODeviceCallback* next) override
    {
        if (events.quitInStart && next != nullptr)
        {
            serverQuits();
            return;
        }
        if (! open_ || next == callback)
            return;
        if (next != nullptr)
            next->audioDeviceAboutToStart (this);
        auto* old = std::exchange (callback, next);
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return rate > 0 ? 256 : 0; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return connectedOuts; }
    juce::BigInteger getActiveInputChannels() const override { return connectedIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // The server quits: the device forgets its client, then closes.
    void serverQuits()
    {
        inside = true;
        rate = 0;
        close();
        inside = false;
    }

    // The ports' connections changed: the device stops and starts itself with the new ones.
    void patch (const juce::BigInteger& ins, const juce::BigInteger& outs)
    {
        auto* running = callback;
        stop();
        connectedIns = ins;
        connectedOuts = outs;
        if (running != nullptr)
            start (running);
    }

    // One period: the connected inputs only, input port p carrying p + 1; `outputs` gets what
    // each output port received (ports not connected stay as they were, at -1).
    void period (int samples, std::vector<std::vector<float>>& outputs)
    {
        std::vector<std::vector<float>> in;
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        outputs.assign (kPorts, std::vector<float> (static_cast<std::size_t> (samples), -1.0f));
        for (int p = 0; p < kPorts; ++p)
            if (connectedIns[p])
                in.emplace_back (static_cast<std::size_t> (samples), static_cast<float> (p + 1));
        for (auto& channel : in)
            inPointers.push_back (channel.data());
        for (int p = 0; p < kPorts; ++p)
            if (connectedOuts[p])
                outPointers.push_back (outputs[static_cast<std::size_t> (p)].data());
        if (callback != nullptr && ! (inPointers.empty() && outPointers.empty()))
            callback->audioDeviceIOCallbackWithContext (inPointers.data(), static_cast<int> (inPointers.size()), outPointers.data(),
                                                        static_cast<int> (outPointers.size()), samples, {});
    }

private:
    static juce::StringArray names (const char* stem)
    {
        juce::StringArray out;
        for (int p = 1; p <= kPorts; ++p)
            out.add (stem + juce::String (p));
        return out;
    }

    Events& events;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger connectedIns, connectedOuts;
    double rate = 48000.0;
    bool open_ = false;
    bool inside = false;
};

class Driver final : public juce::AudioIODeviceType
{
public:
    explicit Driver (Events& e) : juce::AudioIODeviceType ("JACK"), events (e) {}
    void scanForDevices() override
    {
        if (onScan)
            onScan();
    }
    juce::StringArray getDeviceNames (bool) const override { return { "system" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        made = new DriversDevice (events);
        return made;
    }

    Events& events;
    DriversDevice* made = nullptr;
    std::function<void()> onScan; // stands for the client the framework's driver opens to look
};

// The manager's side: what the callback was given, and what it wrote (output n writes 10 + n).
struct Listener final : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
        inputs.assign (static_cast<std::size_t> (numIn), 0.0f);
        for (int c = 0; c < numIn; ++c)
            inputs[static_cast<std::size_t> (c)] = in[c][samples - 1];
        for (int c = 0; c < numOut; ++c)
            std::fill_n (out[c], samples, 10.0f + static_cast<float> (c));
        samplesSeen += samples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override
    {
        ++stops;
        if (onStopped)
            onStopped();
    }

    std::vector<float> inputs;
    int calls = 0, starts = 0, stops = 0;
    long samplesSeen = 0;
    std::function<void()> onStopped;
};

class JackDriver : public ::testing::Test
{
protected:
    juce::AudioIODevice& openDevice (const juce::BigInteger& ins, const juce::BigInteger& outs)
    {
        device.reset (type->createDevice ("system", "system"));
        EXPECT_EQ (device->open (ins, outs, 48000.0, 256), "");
        device->start (&listener);
        return *device;
    }

    DriversDevice& inner() { return *driver->made; }

    juce::ScopedJuceInitialiser_GUI runtime;
    Events events;
    Driver* driver = new Driver (events);
    std::unique_ptr<juce::AudioIODeviceType> type = vesk::wrapJackDriver (std::unique_ptr<juce::AudioIODeviceType> (driver));
    Listener listener;
    std::unique_ptr<juce::AudioIODevice> device;
};
}

// The manager opens every input and the sweep's outputs 2 and 4; the ports are then patched to
// other programs, or to none, and back.
TEST_F (JackDriver, TheManagerKeepsTheChannelsItOpenedWhateverTheyArePatchedTo)
{
    auto& d = openDevice (bits ({ 0, 1, 2, 3 }), bits ({ 1, 3 }));
    struct Case
    {
        const char* patch;
        juce::BigInteger ins, outs; // connected ports
        int samples;
        std::vector<float> heard;   // on the manager's four inputs
        std::vector<float> played;  // on the four output ports
    };
    const Case cases[] = {
        { "as opened", bits ({ 0, 1, 2, 3 }), bits ({ 1, 3 }), 256, { 1, 2, 3, 4 }, { -1, 10, -1, 11 } },
        { "inputs 2 and 4 and output 4 only", bits ({ 1, 3 }), bits ({ 3 }), 256, { 0, 2, 0, 4 }, { -1, -1, -1, 11 } },
        { "output 1 as well, not opened: silent", bits ({ 1, 3 }), bits ({ 0, 3 }), 256, { 0, 2, 0, 4 }, { 0, -1, -1, 11 } },
        { "input 1 and output 2 alone", bits ({ 0 }), bits ({ 1 }), 256, { 1, 0, 0, 0 }, { -1, 10, -1, -1 } },
        { "a period longer than the wrapper's block", bits ({ 0, 1, 2, 3 }), bits ({ 1, 3 }), 20000, { 1, 2, 3, 4 }, { -1, 10, -1, 11 } },
    };
    for (const auto& c : cases)
    {
        inner().patch (c.ins, c.outs);
        EXPECT_TRUE (d.isOpen() && d.isPlaying()) << c.patch;
        EXPECT_EQ (d.getActiveInputChannels(), bits ({ 0, 1, 2, 3 })) << c.patch;
        EXPECT_EQ (d.getActiveOutputChannels(), bits ({ 1, 3 })) << c.patch;
        std::vector<std::vector<float>> played;
        listener.samplesSeen = 0;
        inner().period (c.samples, played);
        EXPECT_EQ (listener.inputs, c.heard) << c.patch;
        EXPECT_EQ (listener.samplesSeen, c.samples) << c.patch;
        for (int p = 0; p < kPorts; ++p)
        {
            const auto& port = played[static_cast<std::size_t> (p)];
            EXPECT_EQ (std::count (port.begin(), port.end(), c.played[static_cast<std::size_t> (p)]), c.samples) << c.patch << ", output " << p + 1;
        }
    }

    // Patched to nothing at all, as when the only program it was patched to quits: the framework
    // passes no callback, and the device stays open with its channels, playing again once patched.
    const int calls = listener.calls;
    inner().patch ({}, {});
    std::vector<std::vector<float>> played;
    inner().period (256, played);
    EXPECT_EQ (listener.calls, calls);
    type->scanForDevices(); // as the next look for devices does
    EXPECT_FALSE (events.gone);
    EXPECT_TRUE (d.isOpen());
    EXPECT_FALSE (d.isPlaying()) << "no audio passes";
    EXPECT_EQ (d.getActiveInputChannels(), bits ({ 0, 1, 2, 3 }));
    EXPECT_EQ (d.getActiveOutputChannels(), bits ({ 1, 3 }));
    inner().patch (bits ({ 2 }), {});
    EXPECT_TRUE (d.isOpen() && d.isPlaying());
    inner().period (256, played);
    EXPECT_EQ (listener.inputs, (std::vector<float> { 0, 0, 3, 0 }));
    // Each restart was passed on, as a stop and a start.
    EXPECT_EQ (listener.starts, 1 + 7);
    EXPECT_EQ (listener.stops, 7);
}

// The server quits under the manager's open, under one of its calls to the device, or on its own:
// the device reads closed each time, so that the app lets it go and makes it anew.
TEST_F (JackDriver, ADeviceItsServerClosedReadsClosedWhereverTheServerQuit)
{
    struct Case { const char* when; bool inOpen, inStart; };
    for (const Case c : { Case { "during the open", true, false }, Case { "during the start", false, true }, Case { "on its own", false, false } })
    {
        events = {};
        events.quitInOpen = c.inOpen;
        events.quitInStart = c.inStart;
        auto& d = openDevice (bits ({ 0, 1 }), bits ({ 0, 1 }));
        if (! c.inOpen && ! c.inStart)
            inner().serverQuits();
        EXPECT_FALSE (d.isOpen()) << c.when;
        EXPECT_FALSE (d.isPlaying()) << c.when;
        device.reset();
        EXPECT_FALSE (events.gone) << c.when << ": JACK's threads may still call it until the next client opens";
        type->scanForDevices();
        EXPECT_TRUE (events.gone) << c.when;
    }
}

// The device learns of its server's quitting on JACK's thread, while the message thread may look
// for devices at any moment: the driver's device stays until its stop has been passed on and the
// wrapper is done with it.
TEST_F (JackDriver, AServerStopBeingPassedOnKeepsTheDriversDevice)
{
    auto& d = openDevice (bits ({ 0, 1 }), bits ({ 0, 1 }));
    bool goneBeforeTheStopReturned = true;
    listener.onStopped = [&]
    {
        type->scanForDevices();
        goneBeforeTheStopReturned = events.gone;
    };
    inner().serverQuits();
    EXPECT_FALSE (goneBeforeTheStopReturned);
    EXPECT_FALSE (events.goneInside);
    EXPECT_FALSE (d.isOpen());
    listener.onStopped = nullptr;
    type->scanForDevices();
    EXPECT_TRUE (events.gone) << "let go at the next look once its stop was passed on";
}

namespace
{
// Whether the thread sleeps in a timed sleep: the kernel names the system call a sleeping thread
// is in; of a thread that runs it says "running".
bool sleepsTimed (pid_t tid)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (tid) + "/syscall");
    std::string number;
    if (! (in >> number) || number == "running")
        return false;
    const long call = std::stol (number);
#ifdef SYS_nanosleep
    if (call == SYS_nanosleep)
        return true;
#endif
    return call == SYS_clock_nanosleep;
}
}

// JACK's client library closes the clients of a server that quit in the next client the process
// opens, and cancels their threads wherever they are. The thread that passed the device's stop on
// (JACK's own, here the test's) must have ended before a look for devices opens a client.
TEST_F (JackDriver, ALookForDevicesWaitsUntilTheThreadThatPassedAServerStopOnHasEnded)
{
    openDevice (bits ({ 0, 1 }), bits ({ 0, 1 }));
    std::atomic<bool> stopPassed { false }, release { false }, stopperRuns { true }, looked { false };
    bool lookedWhileTheStopperRan = false;
    listener.onStopped = [&] { stopPassed = true; };
    driver->onScan = [&] { lookedWhileTheStopperRan = stopperRuns.load(); };

    std::thread stopper ([&]
    {
        inner().serverQuits();
        // JACK's own code after the stop, until the test lets it end.
        while (! release.load())
            std::this_thread::yield();
        stopperRuns = false;
    });
    if (! testwait::withoutMessages ([&] { return stopPassed.load(); }))
    {
        release = true;
        stopper.join();
        FAIL() << "the stop was not passed on";
    }

    std::atomic<pid_t> lookerThread { 0 };
    std::thread looker ([&]
    {
        lookerThread = static_cast<pid_t> (::gettid());
        type->scanForDevices();
        looked = true;
    });
    // The look either went ahead at once or waits, asleep, for the stopper.
    bool waits = false;
    EXPECT_TRUE (testwait::withoutMessages ([&]
    {
        waits = lookerThread.load() != 0 && sleepsTimed (lookerThread.load());
        return waits || looked.load();
    }));
    release = true;
    looker.join();
    stopper.join();
    EXPECT_TRUE (waits) << "the look went ahead while the stopper ran";
    EXPECT_FALSE (lookedWhileTheStopperRan);
    EXPECT_TRUE (events.gone) << "let go at that look, once its stop was passed on";
}
