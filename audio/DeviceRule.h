#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk
{
// Keeps the audio device the user chose: remembers it under the "audio.*" settings, opens it when
// audio starts, opens it again when the system switched away or it came back, retries with a
// growing delay while it cannot be opened, switches on every input of a device the first time it
// is seen, and asks each device once for 96 kHz (else its highest rate).
//
// Message thread only, for every member: nothing here is wait-free (the framework opens devices).
class DeviceRule final : public juce::ChangeListener
{
public:
    struct Device
    {
        std::string type;
        std::string input;
        std::string output;

        bool empty() const noexcept { return type.empty() && input.empty() && output.empty(); }
        bool operator== (const Device&) const = default;
    };

    // What one device did when asked for the preferred rate.
    struct RateNote
    {
        Device device;
        double rate = 0;       // Hz; 0 when nothing was asked
        bool refused = false;  // asked, and does not run at rate
        bool accepted = false; // runs at rate, or was found running at it
    };

    // Reads the remembered device and outputs from the settings and listens to the manager.
    DeviceRule (juce::AudioDeviceManager& manager, juce::PropertiesFile& settings);
    ~DeviceRule() override;

    // The main component's audio start, once the microphone question is answered: arms the rule,
    // opens the remembered device (or, without one or after a failure, the system default).
    void start();

    // Opens that device with those sweep outputs; true when exactly that device is open.
    bool apply (const Device& device, const std::string& outputs);
    // Asks the open device once for 96 kHz, else its highest rate, and notes what it did.
    void preferHighestRate();
    // The 20 Hz timer's step: re-applies the rule after 1, 2, 4, 8, 16 s, then every 30 s; while
    // the rule's device is absent, looks for it again (a driver such as JACK tells nothing when its
    // server comes back) on the same growing delays, and opens it as remembered once it is there.
    void retry (std::uint32_t nowMs);
    // The Setup panel's choice: on success it becomes the rule and is written to the settings.
    void store (const std::string& type, const std::string& input, const std::string& output,
                const std::vector<int>& outputs);

    Device current() const;
    bool isPresent (const Device& device) const;
    bool matches() const;
    std::vector<double> availableRates() const;
    std::string activeOutputs() const;
    void noteRate (const Device& device, double rate, bool refused, bool accepted);
    const RateNote* findNote (const Device& device) const;

    static bool sameDevice (const Device& a, const Device& b) noexcept { return a == b; }
    // Output channel indices from the settings text: pieces of 1 to 3 digits below limit, no
    // repeats, in increasing order; nothing usable gives 0 and 1 (as far as the limit allows).
    static std::vector<int> parseOutputs (const std::string& text, int limit);
    static std::string joinOutputs (const std::vector<int>& outputs);
    // The text up to its first line break or its first ". ", trailing blanks removed.
    static std::string firstSentence (const std::string& text);
    // The wait before retry n, and after the n-th look in a row that found the device absent:
    // 1 s doubling to at most 30 s.
    static std::uint32_t retryDelayMs (int retries) noexcept;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void()> onChange;
    juce::AudioDeviceManager& manager;
    juce::PropertiesFile& settings;
    Device rule;
    Device lastSeen;
    Device lastApplied;
    std::string outputsText;
    std::vector<RateNote> rateNotes;
    std::string message;
    int retries = 0;
    std::uint32_t lastTry = 0;
    // Millisecond counter when the rule's device type last listed its devices again.
    std::uint32_t lastLook = 0;
    // Looks in a row that found the rule's device absent. A look opens a client of the driver on
    // this thread (JACK's takes tens of milliseconds, and every JACK program sees it come and go):
    // each one that finds nothing waits longer for the next.
    int looks = 0;
    bool armed = false;
    // How often start ran: a window starts its device once.
    int starts = 0;
    bool inputsOpened = false;

    // The manager holds a device that no longer runs: its driver or server went away under it.
    bool deviceStopped() const;
    // Message thread: closes a stopped device once what its driver's thread did is behind it.
    void letStoppedDeviceGo();
    // The rule's device is the one open, and it runs.
    bool ruleRuns() const;

private:
    void tell() const;
    // Lists the devices of the rule's type again; true when the rule's device is there.
    bool lookAgain (std::uint32_t nowMs);
    void reopenSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void failedAttempt();
    void succeeded();
};
}
