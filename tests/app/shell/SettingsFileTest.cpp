#include "app/shell/SettingsFile.h"
#include "app/shell/UpdateCheck.h"

#include <gtest/gtest.h>

namespace
{
// The settings file saves on a framework timer, which needs the message loop's machinery.
class SettingsFile : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

juce::File freshFolder()
{
    auto folder = juce::File::createTempFile ("halcyra-settings");
    folder.createDirectory();
    return folder;
}
}

TEST_F (SettingsFile, AFirstRunLeavesTheFileBehindEvenWithoutChanges)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("settings.xml");
    {
        vesk::SettingsFile settings (file, vesk::settingsOptions());
        EXPECT_FALSE (file.existsAsFile());
    }
    EXPECT_TRUE (file.existsAsFile());

    {
        vesk::SettingsFile settings (file, vesk::settingsOptions());
        settings.setValue ("exportCode", "CAB");
        EXPECT_TRUE (settings.saveIfNeeded());
    }
    {
        vesk::SettingsFile again (file, vesk::settingsOptions());
        EXPECT_EQ (again.getValue ("exportCode"), "CAB");
        EXPECT_FALSE (again.containsKey ("exportcode"));
    }
    // After the last settings object, whose save on its going would make the folder again.
    EXPECT_TRUE (folder.deleteRecursively());
    EXPECT_FALSE (folder.exists());
}

TEST_F (SettingsFile, AFailedSaveIsReportedNotHidden)
{
    // A folder standing where the file should be: no user, root included, can save there.
    const auto folder = freshFolder();
    const auto blocked = folder.getChildFile ("settings.xml");
    blocked.createDirectory();
    {
        vesk::SettingsFile settings (blocked, vesk::settingsOptions());
        settings.setValue ("packs", true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE (settings.saveIfNeeded());
        EXPECT_EQ (settings.getBoolValue ("packs"), true); // the value stays for the rest of the run
        EXPECT_NE (testing::internal::GetCapturedStderr().find ("settings: "), std::string::npos);
        testing::internal::CaptureStderr();
    }
    testing::internal::GetCapturedStderr();
    folder.deleteRecursively();
}
