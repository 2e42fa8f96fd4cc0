#pragma once

#include "app/SettingsFile.h"

namespace vesk
{
// Owns "settings.xml" in the data folder; every part of the application reads and writes its keys
// through this one file object.
class UpdateCheck
{
public:
    // shownVersion: the version users see and the update check sends.
    explicit UpdateCheck (const juce::String& shownVersion);

    SettingsFile settings;
    juce::String version;
};

// The framework's options for "settings.xml": XML, case-sensitive keys, saved 3 s after a change.
juce::PropertiesFile::Options settingsOptions();
}
