#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vesk
{
// The app's device manager: the framework's, with its JACK driver wrapped so that a device whose
// server quit can be let go and made anew.
//
// When a JACK server quits, the framework's JACK device stops on JACK's own thread and forgets its
// client without closing it, so JACK's threads may still call into the device at any later time.
// Deleting it then is a use after free; holding it in the manager leaves the device closed for
// good, since the manager only ever reopens the device it holds. The wrapper lets the manager drop
// such a device while the framework's device itself lives on, with its driver, until the manager
// goes: as long as it would have lived had the manager held it.
// The JACK driver as the manager below holds it: the given driver's devices wrapped as described
// above. Any driver can be wrapped, so that a test's own driver can stand in for JACK's.
std::unique_ptr<juce::AudioIODeviceType> wrapJackDriver (std::unique_ptr<juce::AudioIODeviceType> driver);

// The ports of such a device that its driver found connected when it last started; none for a
// device of another driver. Lets a caller see that a change of connections has been followed.
juce::BigInteger connectedPorts (juce::AudioIODevice& device, bool inputs);

class AudioDevices final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};
}
