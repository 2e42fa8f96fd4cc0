#pragma once

#include "app/shell/SettingsFile.h"
#include "kit/appkit/UpdateChecker.h"

namespace vesk
{
// Owns "settings.xml" in the data folder and the update checker that keeps its state there; every
// part of the application reads and writes its keys through this one file object.
class UpdateCheck
{
public:
    // shownVersion: the version users see and the update check sends.
    explicit UpdateCheck (const juce::String& shownVersion);

    SettingsFile settings;
    juce::String version;
    // Declared after the file so it is destroyed first: it stops its thread before the file goes.
    korvell::appkit::UpdateChecker checker;
};

// The checker's configuration from the product card: the maker's site, the product id, the client
// name and the product page; everything else at the kit's defaults.
korvell::appkit::UpdateChecker::Config checkerConfig (const juce::String& shownVersion,
                                                      std::function<juce::PropertiesFile*()> settings);

// The framework's options for "settings.xml": XML, case-sensitive keys, saved 3 s after a change.
juce::PropertiesFile::Options settingsOptions();
}
