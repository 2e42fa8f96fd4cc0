#include "app/shell/SettingsFile.h"

#include <iostream>

namespace vesk
{
SettingsFile::SettingsFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options)
{
}

SettingsFile::~SettingsFile()
{
    // A first run leaves the file behind even when nothing changed, so the user can find it.
    if (! getFile().existsAsFile())
        setNeedsToBeSaved (true);
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    if (! needsToBeSaved())
        return true;
    if (juce::PropertiesFile::saveIfNeeded())
        return true;
    std::cerr << "settings: " << getFile().getFullPathName() << " could not be saved; changes are kept until quit\n";
    return false;
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}
}
