/*
 * Puts together the settings file and the update checker that stores its state in it: the file is
 * opened first, and the checker reaches it through a callback.
 */
#include "app/shell/UpdateCheck.h"

#include "model/DataFolder.h"
#include "kit/appkit/Utf8Text.h"
#include "model/ProductCard.h"

namespace vesk
{
namespace
{
juce::File preparedSettingsFile()
{
    auto file = appdata::settingsFile();
    // Runs while the settings member is being built, so the folder is requested before the file
    // object first looks at its path.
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

korvell::appkit::UpdateChecker::Config checkerConfig (const juce::String& shownVersion,
                                                      std::function<juce::PropertiesFile*()> settings)
{
    korvell::appkit::UpdateChecker::Config config;
    config.codeName = korvell::appkit::fromUtf8 (card::kCard.codeName);
    config.version = shownVersion;
    config.productId = korvell::appkit::fromUtf8 (card::kCard.updateProductId);
    config.productPage = korvell::appkit::fromUtf8 (card::kCard.productPage);
    config.settings = std::move (settings);
    return config;
}

// The callback holds this object's address, so the checker can ask for the file later but the
// object must stay where it was built.
UpdateCheck::UpdateCheck (const juce::String& shownVersion)
    : settings (preparedSettingsFile(), settingsOptions()),
      version (shownVersion),
      checker (checkerConfig (shownVersion, [this] { return static_cast<juce::PropertiesFile*> (&settings); }))
{
}
}
