#pragma once

#include "app/shell/UpdateCheck.h"
#include "kit/appkit/UpdateChecker.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/Gui.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A settings file in a folder of its own and the application's update checker reading it; a
// check is answered at once with no reply, so no test reaches the network.
class HeaderFixture : public ::testing::Test
{
protected:
    struct Unreachable final : korvell::appkit::UpdateChecker::Request
    {
        bool connect() override { return false; }
        int statusCode() override { return 0; }
        int read (void*, int) override { return 0; }
        bool finished() override { return false; }
        void cancel() override {}
    };

    void SetUp() override
    {
        ASSERT_TRUE (displayPresent());
        folder.getFile().createDirectory();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (folder.getFile().getChildFile ("settings.xml"), options);
        makeChecker ("v0.4.0");
    }

    void makeChecker (const juce::String& version)
    {
        checker.reset();
        auto config = vesk::checkerConfig (version, [this] { return settings.get(); });
        config.makeRequest = [] (const juce::URL&, const juce::String&, int) { return std::make_unique<Unreachable>(); };
        checker = std::make_unique<korvell::appkit::UpdateChecker> (std::move (config));
    }

    void TearDown() override
    {
        // A menu's window goes a message later; it must be gone before the look it draws with.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (testwait::until ([] { return openMenus() == 0; }));
        checker.reset();
        settings.reset();
        folder.getFile().deleteRecursively();
    }

    // Popup menus run modally: the number of modal components counts the open ones.
    static int openMenus()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    juce::TemporaryFile folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<korvell::appkit::UpdateChecker> checker;
};
