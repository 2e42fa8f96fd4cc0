#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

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
class AudioDevices final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};
}
