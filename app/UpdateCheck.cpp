/*
 * Prepares the settings file and its options, then hands both to the settings member while the
 * object is being constructed.
 */
#include "app/UpdateCheck.h"

#include "model/DataFolder.h"

namespace vesk
{
namespace
{
juce::File preparedSettingsFile()
{
    auto file = appdata::settingsFile();
    // Runs inside the initialiser list, so the folder is requested before the settings object
    // receives the file.
    file.getParentDirectory().createDirectory();
    return file;
}
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    return options;
}

UpdateCheck::UpdateCheck (const juce::String& shownVersion)
    : settings (preparedSettingsFile(), settingsOptions()),
      version (shownVersion)
{
}
}
