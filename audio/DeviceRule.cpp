/*
 * Holds the audio device manager to one remembered device, the rule: a type, an input name and an
 * output name, with the outputs to open kept beside it as text. start(), store(), retry() and the
 * manager's change callback open devices through apply(), which tries to bring the earlier device
 * back when the new one fails. After a success preferHighestRate() may set a better rate and notes
 * the outcome per device. Two counters set the pace: retries counts failed opens of the rule,
 * looks counts scans that did not find it. The callback and retry() do nothing while armed is
 * unset; start() sets it.
 */
#include "audio/DeviceRule.h"

#include "kit/appkit/Utf8Text.h"
#include "model/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{
namespace
{
// Inputs switched on per device, matching the engine's peak meters.
constexpr int kMaxInputs = 64;
// Output indices accepted from the settings before the device's own count is known.
constexpr int kOutputLimit = 1024;
constexpr double kPreferredRate = 96000.0;
constexpr double kRateToleranceHz = 0.5;
// The framework needs some channel count when it picks a device's defaults.
constexpr int kChannelsNeeded = 2;

using korvell::appkit::fromUtf8;

std::string utf8 (const juce::String& s) { return s.toStdString(); }

juce::BigInteger mask (const std::vector<int>& channels)
{
    juce::BigInteger m;
    for (int c : channels)
        m.setBit (c);
    return m;
}

// Binary digits with the lowest channel last: channels 0 and 3 give "1001". An empty mask has no
// digits, so it is written as "0".
juce::String maskText (const juce::BigInteger& m)
{
    const auto digits = m.toString (2);
    return digits.isEmpty() ? juce::String ("0") : digits;
}

// Builds the saved-state XML that AudioDeviceManager::initialise reads. A rate of 0 leaves the
// attribute out, so the manager picks a rate; the two channel attributes are written even when
// empty, since without them the manager would use its default channels.
std::unique_ptr<juce::XmlElement> description (const std::string& type, const juce::String& input, const juce::String& output,
                                               const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate)
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", fromUtf8 (type));
    xml->setAttribute ("audioInputDeviceName", input);
    xml->setAttribute ("audioOutputDeviceName", output);
    if (rate > 0)
        xml->setAttribute ("audioDeviceRate", rate);
    xml->setAttribute ("audioDeviceInChans", maskText (inputs));
    xml->setAttribute ("audioDeviceOutChans", maskText (outputs));
    return xml;
}

std::vector<int> indices (const juce::BigInteger& m, int below)
{
    std::vector<int> out;
    for (int i = 0; i < below; ++i)
        if (m[i])
            out.push_back (i);
    return out;
}
}

// Only reads the stored rule and registers for changes; no device is opened before start().
DeviceRule::DeviceRule (juce::AudioDeviceManager& m, juce::PropertiesFile& s) : manager (m), settings (s)
{
    rule.type = utf8 (settings.getValue (settings::kAudioType));
    rule.input = utf8 (settings.getValue (settings::kAudioInput));
    rule.output = utf8 (settings.getValue (settings::kAudioOutput));
    outputsText = utf8 (settings.getValue (settings::kAudioOutputs));
    manager.addChangeListener (this);
}

DeviceRule::~DeviceRule() { manager.removeChangeListener (this); }

// Reads a comma-separated list into sorted, distinct indices below limit, skipping every piece
// that is not one to three plain digits. With limit 8, "3,1,3,x" gives 1 and 3. If nothing usable
// is left, the first two outputs are taken, or fewer if limit is smaller: "6,7" with limit 2 gives
// 0 and 1.
std::vector<int> DeviceRule::parseOutputs (const std::string& t, int limit)
{
    std::vector<int> out;
    std::size_t from = 0;
    while (from <= t.size())
    {
        auto to = t.find (',', from);
        if (to == std::string::npos)
            to = t.size();
        const auto piece = t.substr (from, to - from);
        // Three digits at most keep std::stoi from throwing or overflowing; a space or a sign also
        // disqualifies the piece.
        const bool digits = ! piece.empty() && piece.size() <= 3
                            && std::all_of (piece.begin(), piece.end(), [] (char c) { return c >= '0' && c <= '9'; });
        if (digits)
        {
            const int v = std::stoi (piece);
            if (v < limit && std::find (out.begin(), out.end(), v) == out.end())
                out.push_back (v);
        }
        from = to + 1;
    }
    std::sort (out.begin(), out.end());
    if (out.empty())
        for (int i = 0; i < std::min (limit, 2); ++i)
            out.push_back (i);
    return out;
}

std::string DeviceRule::joinOutputs (const std::vector<int>& outputs)
{
    std::string s;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        s += (i > 0 ? "," : "") + std::to_string (outputs[i]);
    return s;
}

// Cuts a driver's error text to one line and, within it, to the first full stop followed by a
// space: "Cannot open. Try again." becomes "Cannot open.", while the dot in "44.1" ends nothing.
std::string DeviceRule::firstSentence (const std::string& t)
{
    auto end = t.find_first_of ("\r\n");
    if (end == std::string::npos)
        end = t.size();
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (t[i] == '.' && t[i + 1] == ' ')
        {
            end = i + 1;
            break;
        }
    auto s = t.substr (0, end);
    while (! s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Shared by failed opens and by looks for an absent device. n of 0 or 1 waits 1000 ms, 5 waits
// 16000 ms, and 6 would give 32000 ms but is held at 30000.
std::uint32_t DeviceRule::retryDelayMs (int n) noexcept
{
    // 2^(n - 1) seconds, the exponent stopping at 15 so the shift never overflows.
    const int exponent = std::clamp (n - 1, 0, 15);
    return std::min<std::uint32_t> (1000u << exponent, 30000u);
}

// The names come from the manager's setup whether or not a device is held, so equality with the
// rule alone does not mean that it is running; ruleRuns() checks that too.
DeviceRule::Device DeviceRule::current() const
{
    Device d;
    if (auto* open = manager.getCurrentAudioDevice())
        d.type = utf8 (open->getTypeName());
    else
        d.type = utf8 (manager.getCurrentAudioDeviceType());
    const auto setup = manager.getAudioDeviceSetup();
    d.input = utf8 (setup.inputDeviceName);
    d.output = utf8 (setup.outputDeviceName);
    return d;
}

// Reads the lists of the types' latest scan and does not scan itself; lookAgain() does. An empty
// name counts as present, so a device with just an output can pass.
bool DeviceRule::isPresent (const Device& d) const
{
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        if (utf8 (type->getTypeName()) != d.type)
            continue;
        const bool inputOk = d.input.empty() || type->getDeviceNames (true).contains (fromUtf8 (d.input));
        const bool outputOk = d.output.empty() || type->getDeviceNames (false).contains (fromUtf8 (d.output));
        return inputOk && outputOk;
    }
    return false;
}

bool DeviceRule::matches() const { return ! rule.empty() && current() == rule; }

// True for a device that is held but no longer open; holding none at all gives false.
bool DeviceRule::deviceStopped() const
{
    auto* held = manager.getCurrentAudioDevice();
    return held != nullptr && ! held->isOpen();
}

void DeviceRule::letStoppedDeviceGo()
{
    // The manager makes the device anew once it holds none; a JACK device outlives this in the
    // manager's driver (AudioDevices), since JACK's threads may still call it.
    manager.closeAudioDevice();
}

bool DeviceRule::ruleRuns() const { return matches() && manager.getCurrentAudioDevice() != nullptr && ! deviceStopped(); }

// Rescans the rule's type and updates the pace: a find sets looks to 0, a miss lengthens the next
// wait in retry().
bool DeviceRule::lookAgain (std::uint32_t nowMs)
{
    lastLook = nowMs;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (utf8 (type->getTypeName()) == rule.type)
            type->scanForDevices();
    const bool present = isPresent (rule);
    looks = present ? 0 : looks + 1;
    return present;
}

std::vector<double> DeviceRule::availableRates() const
{
    std::vector<double> rates;
    if (auto* open = manager.getCurrentAudioDevice())
        for (double r : open->getAvailableSampleRates())
            rates.push_back (r);
    return rates;
}

std::string DeviceRule::activeOutputs() const
{
    auto* open = manager.getCurrentAudioDevice();
    if (open == nullptr)
        return {};
    return joinOutputs (indices (open->getActiveOutputChannels(), open->getOutputChannelNames().size()));
}

// The pointer leads into rateNotes, so it must be used before noteRate() is called, which may add
// an entry and move the others.
const DeviceRule::RateNote* DeviceRule::findNote (const Device& d) const
{
    for (const auto& n : rateNotes)
        if (n.device == d)
            return &n;
    return nullptr;
}

// Keeps one note per device, replacing the old one. A rate of 0 means that no rate has been
// settled, which lets preferHighestRate() try; any higher value stops it.
void DeviceRule::noteRate (const Device& d, double rate, bool refused, bool accepted)
{
    for (auto& n : rateNotes)
        if (n.device == d)
        {
            n = { d, rate, refused, accepted };
            return;
        }
    rateNotes.push_back ({ d, rate, refused, accepted });
}

void DeviceRule::tell() const
{
    if (onChange)
        onChange();
}

// A buffer size of 0 asks the manager for the device's own default instead of carrying over a size
// that belonged to another rate or setup.
void DeviceRule::reopenSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    auto copy = setup;
    copy.bufferSize = 0;
    manager.setAudioDeviceSetup (copy, true);
}

void DeviceRule::failedAttempt()
{
    ++retries;
    lastTry = juce::Time::getMillisecondCounter();
}

void DeviceRule::succeeded()
{
    retries = 0;
    looks = 0;
    preferHighestRate();
}

// Opens d and returns true with message empty, or returns false with the reason in message after
// trying to restore what was open. It changes neither the rule nor the counters; that is left to
// the callers.
bool DeviceRule::apply (const Device& d, const std::string& outputs)
{
    lastApplied = d;
    // Taken before anything is closed, because the fallback at the end is built from these two.
    const Device before = current();
    const auto beforeSetup = manager.getAudioDeviceSetup();
    // A device whose server went away is held but no longer runs: it is let go, so that the
    // manager makes the device anew rather than finding its setup unchanged and doing nothing.
    if (deviceStopped())
        letStoppedDeviceGo();
    // Read after a stopped device has been let go, so a failed attempt does not try to bring that
    // one back.
    const bool wasOpen = manager.getCurrentAudioDevice() != nullptr;

    if (wasOpen && utf8 (manager.getCurrentAudioDevice()->getTypeName()) != d.type)
        manager.closeAudioDevice();

    juce::BigInteger inputs;
    inputs.setRange (0, kMaxInputs, true);
    const auto wanted = description (d.type, fromUtf8 (d.input), fromUtf8 (d.output), inputs,
                                     mask (parseOutputs (outputs, kOutputLimit)), 0);
    // The false forbids falling back to a default device, so a failure shows up as an error here.
    auto error = utf8 (manager.initialise (kChannelsNeeded, kChannelsNeeded, wanted.get(), false, {}, nullptr));

    if (error.empty() && current() != d)
        error = "Another device opened.";

    if (error.empty() && manager.getCurrentAudioDevice() != nullptr)
    {
        auto* open = manager.getCurrentAudioDevice();
        // The true output count is known only now, so the list is parsed again against it, and the
        // setup is changed only if other outputs are active.
        const auto chosen = parseOutputs (outputs, open->getOutputChannelNames().size());
        if (joinOutputs (chosen) != activeOutputs())
        {
            auto setup = manager.getAudioDeviceSetup();
            setup.outputChannels = mask (chosen);
            setup.useDefaultOutputChannels = false;
            setup.bufferSize = 0;
            manager.setAudioDeviceSetup (setup, true);
        }

        // A refused rate stays noted, so it is not asked for again each time the device opens. An
        // accepted one is cleared, because this open named no rate and preferHighestRate() has to
        // ask anew.
        const auto* note = findNote (d);
        if (note == nullptr || note->accepted)
            noteRate (d, 0, false, false);
        message.clear();
        // Changing the outputs above can leave the manager without a device, which counts as a
        // failure although the first open succeeded.
        if (manager.getCurrentAudioDevice() != nullptr)
            return true;
        error = "The device closed.";
    }

    message = firstSentence (error);
    if (wasOpen)
    {
        manager.closeAudioDevice();
        const auto previous = description (before.type, beforeSetup.inputDeviceName, beforeSetup.outputDeviceName,
                                           beforeSetup.inputChannels, beforeSetup.outputChannels, beforeSetup.sampleRate);
        // Here a default device is allowed if the earlier one will not open either. The result is
        // not read: message keeps the reason why d failed.
        manager.initialise (kChannelsNeeded, kChannelsNeeded, previous.get(), true, {}, nullptr);
    }
    return false;
}

void DeviceRule::preferHighestRate()
{
    auto* open = manager.getCurrentAudioDevice();
    if (open == nullptr)
        return;

    const auto rates = availableRates();
    double target = 0;
    if (std::any_of (rates.begin(), rates.end(), [] (double r) { return std::abs (r - kPreferredRate) <= kRateToleranceHz; }))
        target = kPreferredRate;
    else
        for (double r : rates)
            if (std::isfinite (r))
                target = std::max (target, r);

    const Device d = current();
    const auto* note = findNote (d);
    if (! matches() || (note != nullptr && note->rate > 0) || target <= 0)
        return;

    if (std::abs (open->getCurrentSampleRate() - target) < kRateToleranceHz)
    {
        noteRate (d, target, false, true);
        return;
    }

    const auto before = manager.getAudioDeviceSetup();
    auto asked = before;
    asked.sampleRate = target;
    asked.bufferSize = 0;
    const auto error = manager.setAudioDeviceSetup (asked, true);
    if (error.isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
    {
        // Back to the setup that worked. The rate is noted as refused only if the device is still
        // listed; if it has gone, a rate of 0 leaves the question open for its return.
        reopenSetup (before);
        if (isPresent (d))
            noteRate (d, target, true, false);
        else
            noteRate (d, 0, false, false);
        return;
    }
    // A driver may report no error and still run at another rate. The device is left as it is, and
    // the note keeps the rate from being asked for again.
    const bool missed = std::abs (manager.getCurrentAudioDevice()->getCurrentSampleRate() - target) >= kRateToleranceHz;
    noteRate (d, target, missed, ! missed);
}

// The manager's changes arrive here, including those caused by this class's own calls, so each
// step below has a guard that stops it from setting itself off again.
void DeviceRule::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! armed)
        return;

    if (! rule.empty() && ! ruleRuns())
    {
        // An absent device goes over to the looks in retry(). A listed one is opened at once, but
        // only if no attempt has failed yet; after that retry() sets the pace.
        if (! isPresent (rule))
            retries = 0;
        else if (retries == 0)
        {
            if (apply (rule, outputsText))
                succeeded();
            else
            {
                retries = 1;
                lastTry = juce::Time::getMillisecondCounter();
            }
        }
    }

    const Device now = current();
    if (now != lastSeen)
    {
        lastSeen = now;
        inputsOpened = false;
    }
    if (auto* open = manager.getCurrentAudioDevice(); open != nullptr && ! inputsOpened)
    {
        const int n = std::min (open->getInputChannelNames().size(), kMaxInputs);
        juce::BigInteger wanted;
        wanted.setRange (0, n, true);
        const auto before = manager.getAudioDeviceSetup();
        if (before.useDefaultInputChannels || before.inputChannels != wanted)
        {
            // Set before the call, so the change it broadcasts does not ask again, even if the
            // device refuses or opens fewer inputs.
            inputsOpened = true;
            auto setup = before;
            setup.inputChannels = wanted;
            setup.useDefaultInputChannels = false;
            setup.sampleRate = open->getCurrentSampleRate();
            setup.bufferSize = 0;
            const auto error = manager.setAudioDeviceSetup (setup, true);
            if (error.isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
                reopenSetup (before);
        }
    }
    tell();
}

// Meant to be called repeatedly, with nowMs from juce::Time::getMillisecondCounter, the clock
// lastTry is taken from. Both branches end in a fresh scan, so apply() is reached only when the
// device is listed.
void DeviceRule::retry (std::uint32_t nowMs)
{
    if (! armed || rule.empty() || ruleRuns())
        return;
    // A device whose server went away is let go first: the header and the cards then say that no
    // device is open, and the manager makes the device anew when it comes back.
    if (deviceStopped())
    {
        letStoppedDeviceGo();
        looks = 0;
        tell();
    }
    if (retries > 0)
    {
        if (nowMs - lastTry < retryDelayMs (retries))
            return;
        // The device list may be older than the device's going: it is read again before trying.
        if (! lookAgain (nowMs))
        {
            // Absent: no more retries; it is looked for from now on.
            retries = 0;
            tell();
            return;
        }
    }
    else
    {
        // No driver tells of every device that comes back (a JACK server started again sends
        // nothing): while the rule's device is absent its type lists its devices again, after
        // 1, 2, 4, 8, 16 s, then every 30 s.
        if (nowMs - lastLook < retryDelayMs (looks))
            return;
        if (! lookAgain (nowMs))
            return;
    }

    if (apply (rule, outputsText))
        succeeded();
    else
        failedAttempt();
    tell();
}

// Takes over a new rule only if it opens; on failure the old rule and the settings stay as they
// were. With both names empty, the type's default devices are chosen.
void DeviceRule::store (const std::string& type, const std::string& input, const std::string& output,
                        const std::vector<int>& outputs)
{
    Device d { type, input, output };
    // The user's pick: an absent device is looked for again within a second.
    looks = 0;
    if (input.empty() && output.empty())
        for (auto* t : manager.getAvailableDeviceTypes())
        {
            if (utf8 (t->getTypeName()) != type)
                continue;
            const auto outs = t->getDeviceNames (false);
            const auto ins = t->getDeviceNames (true);
            // The default index may be negative, hence the 0. If the list is empty, StringArray
            // returns an empty name for that index.
            const int outIndex = std::max (0, t->getDefaultDeviceIndex (false));
            const int inIndex = std::max (0, t->getDefaultDeviceIndex (true));
            d.output = utf8 (outs[outIndex]);
            d.input = t->hasSeparateInputsAndOutputs() ? utf8 (ins[inIndex]) : d.output;
            break;
        }

    if (apply (d, joinOutputs (outputs)))
    {
        // Must come before succeeded(), since preferHighestRate() does nothing unless the open
        // device matches the rule.
        rule = d;
        // Stores the outputs that really opened, which can differ from those asked for.
        outputsText = activeOutputs();
        settings.setValue (settings::kAudioType, fromUtf8 (rule.type));
        settings.setValue (settings::kAudioInput, fromUtf8 (rule.input));
        settings.setValue (settings::kAudioOutput, fromUtf8 (rule.output));
        settings.setValue (settings::kAudioOutputs, fromUtf8 (outputsText));
        settings.saveIfNeeded();
        succeeded();
    }
    tell();
}

void DeviceRule::start()
{
    armed = true;
    ++starts;
    if (! rule.empty())
    {
        if (apply (rule, outputsText))
        {
            succeeded();
            return;
        }
        failedAttempt();
    }
    // Opens a default device so that there is sound meanwhile. After a failed rule retries is
    // already 1, so the change this broadcasts does not try the rule again at once.
    manager.initialise (kChannelsNeeded, kChannelsNeeded, nullptr, true, {}, nullptr);
}
}
