#include "audio/AudioDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if JUCE_LINUX
 #include <unistd.h>
#endif

namespace vesk
{
namespace
{
class KeptJackType;

// The thread that runs this, as the kernel names it; 0 where no such name is read.
int currentThread() noexcept
{
#if JUCE_LINUX
    return static_cast<int> (::gettid());
#else
    return 0;
#endif
}

// Waits until the given thread of this process has ended, or is the caller itself. The bound only
// ends a wait for a thread that never ends.
void waitUntilEnded (int thread)
{
    if (thread == 0 || thread == currentThread())
        return;
    const auto task = std::filesystem::path ("/proc/self/task") / std::to_string (thread);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    std::error_code error;
    while (std::filesystem::exists (task, error) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// One JACK device as the manager sees it: every call goes to the framework's device, and the
// manager's callback is passed on through this one, which learns so when the driver stops the
// device on its own (the server quit).
//
// The framework's device counts as active only the ports that are connected, and passes the
// callback only theirs: a port patched away, or a client it was patched to that quits, takes that
// channel away and renumbers the rest. The manager sees instead the channels it opened, whatever
// they are patched to: a port with no connection reads silence, and what is written to it is
// dropped.
class KeptJackDevice final : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    KeptJackDevice (std::unique_ptr<juce::AudioIODevice> device, KeptJackType& owner);
    ~KeptJackDevice() override;

    juce::AudioIODevice* framework() { return inner.get(); }
    juce::BigInteger connectedPorts (bool inputs) const { return inputs ? ins.connected : outs.connected; }
    bool stoppedByDriver() const { return driverStopped.load (std::memory_order_acquire); }
    // The framework's device, once its driver stopped it, handed over to be let go.
    std::unique_ptr<juce::AudioIODevice> takeStopped() { return stoppedByDriver() ? std::move (inner) : nullptr; }
    // The JACK thread that passes (or passed) on its server's stop, handed over once; 0 when none did.
    int takeStopper() { return stopper.exchange (0, std::memory_order_acq_rel); }

    juce::StringArray getOutputChannelNames() override { return inner ? inner->getOutputChannelNames() : juce::StringArray(); }
    juce::StringArray getInputChannelNames() override { return inner ? inner->getInputChannelNames() : juce::StringArray(); }
    juce::Array<double> getAvailableSampleRates() override { return inner ? inner->getAvailableSampleRates() : juce::Array<double>(); }
    juce::Array<int> getAvailableBufferSizes() override { return inner ? inner->getAvailableBufferSizes() : juce::Array<int>(); }
    int getDefaultBufferSize() override { return inner ? inner->getDefaultBufferSize() : 0; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        if (inner == nullptr)
            return "The JACK server quit.";
        // No callback runs while the channels change.
        stop();
        // Copies: the framework's open tells the manager of its ports, and the manager then reads
        // the channels active into the setup these masks may belong to.
        const auto wantedIns = inputs, wantedOuts = outputs;
        ins.open (wantedIns, inner->getInputChannelNames().size());
        outs.open (wantedOuts, inner->getOutputChannelNames().size());
        const Ours ours (*this);
        auto error = inner->open (wantedIns, wantedOuts, rate, bufferSize);
        opened = error.isEmpty();
        if (! opened)
            forgetChannels();
        return error;
    }

    void close() override
    {
        stop();
        if (inner != nullptr)
        {
            const Ours ours (*this);
            inner->close();
        }
        opened = false;
        forgetChannels();
    }

    bool isOpen() override { return inner != nullptr && opened && ! stoppedByDriver() && inner->isOpen(); }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback == outer.load (std::memory_order_relaxed))
            return;
        stop();
        if (callback == nullptr || inner == nullptr)
            return;
        outer.store (callback, std::memory_order_release);
        const Ours ours (*this);
        inner->start (this);
    }

    void stop() override
    {
        if (inner != nullptr)
        {
            const Ours ours (*this);
            inner->stop();
        }
        outer.store (nullptr, std::memory_order_release);
    }

    // The framework's device passes no callback while none of its ports is connected: it is
    // open then, and plays again once one is patched.
    bool isPlaying() override
    {
        return isOpen() && inner->isPlaying() && ! (ins.connected.isZero() && outs.connected.isZero());
    }
    juce::String getLastError() override { return inner ? inner->getLastError() : juce::String ("The JACK server quit."); }
    int getCurrentBufferSizeSamples() override { return inner ? inner->getCurrentBufferSizeSamples() : 0; }
    double getCurrentSampleRate() override { return inner ? inner->getCurrentSampleRate() : 0; }
    int getCurrentBitDepth() override { return inner ? inner->getCurrentBitDepth() : 0; }
    juce::BigInteger getActiveOutputChannels() const override { return inner ? outs.opened : juce::BigInteger(); }
    juce::BigInteger getActiveInputChannels() const override { return inner ? ins.opened : juce::BigInteger(); }
    int getOutputLatencyInSamples() override { return inner ? inner->getOutputLatencyInSamples() : 0; }
    int getInputLatencyInSamples() override { return inner ? inner->getInputLatencyInSamples() : 0; }
    int getXRunCount() const noexcept override { return inner ? inner->getXRunCount() : 0; }

private:
    // The channels of one direction as the manager opened them, and where each one is in the
    // framework's callback: the position among the framework's connected ports, or none.
    struct Channels
    {
        juce::BigInteger opened;
        juce::BigInteger connected;  // the framework's active ports at its last start
        std::vector<int> ports;      // the port of each opened channel, in order
        std::vector<int> from;       // its position in the framework's arrays; -1 when not connected
        std::vector<int> strays;     // framework positions of connected ports not opened
        std::vector<float> spare;    // outputs: one block per opened channel, written when not connected

        void open (const juce::BigInteger& wanted, int portCount)
        {
            opened.clear();
            connected.clear();
            ports.clear();
            for (int p = 0; p < portCount; ++p)
                if (wanted[p])
                {
                    opened.setBit (p);
                    ports.push_back (p);
                }
            from.assign (ports.size(), -1);
            strays.clear();
        }

        // Message thread, while the framework's device passes no callback: its connected ports
        // stay as they are until its next stop. A spare block per channel when blockSize is above 0.
        void follow (const juce::BigInteger& now, int blockSize)
        {
            connected = now;
            std::fill (from.begin(), from.end(), -1);
            strays.clear();
            int position = 0;
            for (int p = 0; p <= connected.getHighestBit(); ++p)
                if (connected[p])
                {
                    const auto it = std::find (ports.begin(), ports.end(), p);
                    if (it != ports.end())
                        from[static_cast<std::size_t> (it - ports.begin())] = position;
                    else
                        strays.push_back (position);
                    ++position;
                }
            spare.assign (ports.size() * static_cast<std::size_t> (std::max (blockSize, 0)), 0.0f);
        }
    };

    void forgetChannels()
    {
        ins.open ({}, 0);
        outs.open ({}, 0);
    }

    // Marks the framework device's calls made from here, so that a stop during one is known as ours.
    struct Ours
    {
        explicit Ours (KeptJackDevice& d) : device (d) { device.asking.store (true, std::memory_order_relaxed); }
        ~Ours() { device.asking.store (false, std::memory_order_relaxed); }
        KeptJackDevice& device;
    };

    // JACK's thread: the framework's arrays hold its connected ports only; the manager gets every
    // channel it opened, in blocks no longer than the spare ones.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        for (int position : outs.strays)
            if (position < numOutputs && outputs[position] != nullptr)
                std::fill_n (outputs[position], std::max (numSamples, 0), 0.0f);
        auto* callback = outer.load (std::memory_order_acquire);
        if (callback == nullptr || blockSize <= 0)
            return;
        const auto inCount = ins.ports.size();
        const auto outCount = outs.ports.size();
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            for (std::size_t c = 0; c < inCount; ++c)
            {
                const int at = ins.from[c];
                inPointers[c] = at >= 0 && at < numInputs && inputs[at] != nullptr ? inputs[at] + done : silence.data();
            }
            for (std::size_t c = 0; c < outCount; ++c)
            {
                const int at = outs.from[c];
                outPointers[c] = at >= 0 && at < numOutputs && outputs[at] != nullptr ? outputs[at] + done
                                                                                     : outs.spare.data() + c * static_cast<std::size_t> (blockSize);
            }
            callback->audioDeviceIOCallbackWithContext (inPointers.data(), static_cast<int> (inCount), outPointers.data(),
                                                        static_cast<int> (outCount), n, context);
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override
    {
        // The framework starts (again) with its ports' connections as they are now.
        blockSize = std::max (inner->getCurrentBufferSizeSamples(), kLeastBlock);
        ins.follow (inner->getActiveInputChannels(), 0);
        outs.follow (inner->getActiveOutputChannels(), blockSize);
        silence.assign (static_cast<std::size_t> (blockSize), 0.0f);
        inPointers.assign (ins.ports.size(), nullptr);
        outPointers.assign (outs.ports.size(), nullptr);
        if (auto* callback = outer.load (std::memory_order_acquire))
            callback->audioDeviceAboutToStart (this);
    }

    void audioDeviceStopped() override
    {
        // The framework's device stops and starts itself again when its ports' connections change;
        // it stops for good when its server quit, and then it has forgotten its client (its rate
        // reads 0) on this same thread before it stops.
        const bool byServer = ! asking.load (std::memory_order_relaxed) && inner->getCurrentSampleRate() <= 0;
        // Named first: what the manager does with the stop may open a client at once.
        if (byServer)
            stopper.store (currentThread(), std::memory_order_release);
        if (auto* callback = outer.load (std::memory_order_acquire))
            callback->audioDeviceStopped();
        // Last: from then on the message thread may let this device go.
        if (byServer)
            driverStopped.store (true, std::memory_order_release);
    }

    void audioDeviceError (const juce::String& message) override
    {
        if (auto* callback = outer.load (std::memory_order_acquire))
            callback->audioDeviceError (message);
    }

    // A block of at least this many samples: JACK's periods may grow while the device runs.
    static constexpr int kLeastBlock = 8192;

    std::unique_ptr<juce::AudioIODevice> inner;
    KeptJackType& type;
    Channels ins, outs;
    std::vector<float> silence;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    int blockSize = 0;
    std::atomic<juce::AudioIODeviceCallback*> outer { nullptr };
    std::atomic<bool> asking { false };
    std::atomic<bool> driverStopped { false };
    std::atomic<int> stopper { 0 };
    bool opened = false;
};

// The framework's JACK driver under its own name, which lets the framework's devices that their
// server stopped go only when that is safe. Such a device's JACK client was forgotten, not closed,
// so JACK's threads may still call into it; JACK's client library closes that client itself, and
// joins its threads, in the next client it opens (a device list, a new device). From then on the
// old device's ports are gone too, and a port notice still queued for it would read them: so it is
// let go at once after that opening, before any message runs.
//
// That closing cancels the old client's threads wherever they are, at any instruction. The thread
// that passes on a device's stop by its server (the manager's change message, the engine) would
// die inside it, and the process abort or a lock it held stay held: so no client opens until each
// such thread has ended. It ends soon after, as its server is gone.
class KeptJackType final : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    explicit KeptJackType (std::unique_ptr<juce::AudioIODeviceType> driver)
        : juce::AudioIODeviceType (driver->getTypeName()), inner (std::move (driver))
    {
        inner->addListener (this);
    }

    ~KeptJackType() override
    {
        if (! kept.empty())
        {
            letStoppersEnd();
            inner->scanForDevices();
        }
        kept.clear();
        inner->removeListener (this);
    }

    void keep (std::unique_ptr<juce::AudioIODevice> device, int stopper) { kept.push_back ({ std::move (device), stopper }); }
    void add (KeptJackDevice& device) { live.push_back (&device); }
    void remove (KeptJackDevice& device) { live.erase (std::remove (live.begin(), live.end(), &device), live.end()); }

    void scanForDevices() override
    {
        letStoppersEnd();
        inner->scanForDevices();
        letStoppedGo();
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override { return inner->getDeviceNames (wantInputNames); }
    int getDefaultDeviceIndex (bool forInput) const override { return inner->getDefaultDeviceIndex (forInput); }
    bool hasSeparateInputsAndOutputs() const override { return inner->hasSeparateInputsAndOutputs(); }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* wrapped = dynamic_cast<KeptJackDevice*> (device))
            device = wrapped->framework();
        return device != nullptr ? inner->getIndexOfDevice (device, asInput) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        letStoppersEnd();
        std::unique_ptr<juce::AudioIODevice> device (inner->createDevice (outputName, inputName));
        letStoppedGo();
        return device != nullptr ? new KeptJackDevice (std::move (device), *this) : nullptr;
    }

private:
    struct Kept
    {
        std::unique_ptr<juce::AudioIODevice> device;
        int stopper = 0;
    };

    // Right before a client opens.
    void letStoppersEnd()
    {
        for (auto& k : kept)
            waitUntilEnded (std::exchange (k.stopper, 0));
        for (auto* device : live)
            waitUntilEnded (device->takeStopper());
    }

    // Right after a client was opened: every device stopped by its server goes, held or not.
    void letStoppedGo()
    {
        kept.clear();
        for (auto* device : live)
            device->takeStopped().reset();
    }

    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> inner;
    std::vector<Kept> kept;
    std::vector<KeptJackDevice*> live;
};

KeptJackDevice::KeptJackDevice (std::unique_ptr<juce::AudioIODevice> device, KeptJackType& owner)
    : juce::AudioIODevice (device->getName(), device->getTypeName()), inner (std::move (device)), type (owner)
{
    type.add (*this);
}

KeptJackDevice::~KeptJackDevice()
{
    type.remove (*this);
    if (inner == nullptr)
        return;
    // Stopped by its server, or with no client (its rate reads 0 then; the driver forgets a client
    // when its server quits): kept until the next client opens. One that never had a client reads
    // the same and is kept too, at no cost.
    if (stoppedByDriver() || inner->getCurrentSampleRate() <= 0)
        type.keep (std::move (inner), takeStopper());
    else
        close();
}
}

juce::BigInteger connectedPorts (juce::AudioIODevice& device, bool inputs)
{
    auto* wrapped = dynamic_cast<KeptJackDevice*> (&device);
    return wrapped != nullptr ? wrapped->connectedPorts (inputs) : juce::BigInteger();
}

std::unique_ptr<juce::AudioIODeviceType> wrapJackDriver (std::unique_ptr<juce::AudioIODeviceType> driver)
{
    return std::make_unique<KeptJackType> (std::move (driver));
}

void AudioDevices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
    for (int i = 0; i < types.size(); ++i)
        if (types[i]->getTypeName() == "JACK")
        {
            std::unique_ptr<juce::AudioIODeviceType> driver (types.removeAndReturn (i));
            types.insert (i, wrapJackDriver (std::move (driver)).release());
            break;
        }
}
}
