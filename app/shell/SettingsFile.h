#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
// The framework's properties file, with every save checked: a save that fails leaves the values in
// memory and says so in one line on the standard error stream instead of failing silently.
class SettingsFile final : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    // Message thread. Hides the base's call so every caller's save is checked.
    bool saveIfNeeded();

private:
    void timerCallback() override;
};
}
