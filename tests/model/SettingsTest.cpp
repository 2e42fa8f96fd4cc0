/*
 * Checks how settings are stored in a juce::PropertySet: the key names, the input chosen for a
 * place, the recent list and the feature switches. The tests that store values each use their own
 * set in memory, so none depends on another.
 */
#include "model/Settings.h"

#include <gtest/gtest.h>

namespace settings = vesk::settings;

TEST (Settings, KeysAreTheStoredNames)
{
    // Values are stored under these names, so a changed constant would no longer find what was
    // saved under the old one.
    const std::pair<const char*, const char*> keys[] = {
        { settings::kUpdateLastSeenLatest, "updateLastSeenLatest" },
        { settings::kUpdateLastCheckEpoch, "updateLastCheckEpoch" },
        { settings::kUpdateAutoCheck, "updateAutoCheck" },
        { settings::kLibraryPath, "library.path" },
        { settings::kLibraryRecentPrefix, "library.recent." },
        { settings::kAudioType, "audio.type" },
        { settings::kAudioInput, "audio.input" },
        { settings::kAudioOutput, "audio.output" },
        { settings::kAudioOutputs, "audio.outputs" },
        { settings::kInputPrefix, "input." },
        { settings::kExportCode, "exportCode" },
        { settings::kIrImport, "irImport" },
        { settings::kPacks, "packs" },
        { settings::kRadiusScan, "radiusScan" },
    };
    for (const auto& [key, name] : keys)
        EXPECT_STREQ (key, name);
}

TEST (Settings, PlaceInputTellsExplicitNoneFromNotChosen)
{
    juce::PropertySet file (false);
    EXPECT_FALSE (settings::readPlaceInput (file, "room").chosen);

    // Zero is stored as a choice, so an explicit none stays distinct from a missing key.
    settings::writePlaceInput (file, "room", 0);
    EXPECT_EQ (file.getValue ("input.room"), "0");
    const auto none = settings::readPlaceInput (file, "room");
    EXPECT_TRUE (none.chosen);
    EXPECT_EQ (none.input, 0);

    settings::writePlaceInput (file, "grille_a", 3);
    EXPECT_EQ (settings::readPlaceInput (file, "grille_a").input, 3);
    // nullopt removes the key, which returns the place to not chosen.
    settings::writePlaceInput (file, "grille_a", std::nullopt);
    EXPECT_FALSE (file.containsKey ("input.grille_a"));
}

TEST (Settings, RecentListKeepsFiveAndRemovesKeysPastIt)
{
    juce::PropertySet file (false);
    settings::writeRecent (file, { "/a", "/b", "/c", "/d", "/e" });
    // The shorter list must also clear what the five entries left, or old paths could come back on
    // reading.
    settings::writeRecent (file, { "/f", "/a" });
    EXPECT_EQ (settings::readRecent (file), (std::vector<std::string> { "/f", "/a" }));
    EXPECT_FALSE (file.containsKey ("library.recent.3"));
}

TEST (Settings, KeyNamesAreCaseSensitiveAndFeaturesDefaultOff)
{
    // false makes key names case-sensitive, so "Packs" and "packs" are two entries.
    juce::PropertySet file (false);
    EXPECT_FALSE (settings::featureOn (file, settings::kPacks));
    file.setValue ("Packs", true);
    EXPECT_FALSE (settings::featureOn (file, settings::kPacks));
    file.setValue ("packs", true);
    EXPECT_TRUE (settings::featureOn (file, settings::kPacks));
    EXPECT_EQ (file.getValue ("packs"), "1");
}
