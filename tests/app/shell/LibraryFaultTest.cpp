#include "tests/app/shell/MainFixture.h"

#include "model/Settings.h"

// The start-up library fault box and its three answers.
namespace
{
using Probe = CaptureComponentProbe;

// The remembered library cannot be opened (its folder is a file); the default one can.
class LibraryFault : public MainComponent
{
protected:
    void beforeComponent() override { std::ofstream (data / "plain") << "x"; }
    std::string extraSettings() const override
    {
        return "  <VALUE name=\"library.path\" val=\"" + (data / "plain" / "mine.cablibrary").string() + "\"/>\n";
    }

    juce::AlertWindow* showFault()
    {
        main->afterFirstShow();
        return Probe::libraryWindow (*main);
    }

    static juce::StringArray buttonTexts (juce::AlertWindow& box)
    {
        juce::StringArray texts;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());
        return texts;
    }

    void answerFault (int result) { answer (Probe::libraryWindow (*main), result); }

    bool frameEnabled()
    {
        return Probe::header (*main).isEnabled() && Probe::pages (*main).isEnabled() && Probe::chain (*main).isEnabled();
    }
};
}

TEST_F (LibraryFault, TheBoxOffersTheDefaultLibraryAndUsingItRunsTheStartAgain)
{
    ASSERT_FALSE (Probe::hasLibrary (*main));
    auto* box = showFault();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), main.get());
    EXPECT_EQ (box->getName(), "Halcyra");
    EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Choose another...", "Use the default library", "Quit" }));
    EXPECT_FALSE (frameEnabled());

    answerFault (2);
    EXPECT_TRUE (Probe::hasLibrary (*main));
    EXPECT_TRUE (frameEnabled());
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr);
    // The default library is remembered by the absence of "library.path".
    EXPECT_FALSE (Probe::settings (*main).containsKey (vesk::settings::kLibraryPath));
    // The library the user now works in has a session open, as a start-up would give.
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    EXPECT_EQ (Probe::currentSession (*main)->name, "Untitled session");
    // The start went on: the rule was asked to open audio.
    EXPECT_TRUE (testwait::until ([this] { return Probe::rule (*main).armed; }));
}

TEST_F (LibraryFault, QuitAndChooseAnotherLeaveTheWindowWithoutALibrary)
{
    ASSERT_NE (showFault(), nullptr);
    answerFault (0); // no application object here: quitting is the framework's, nothing else happens
    // The microphone's answer, which would open audio, comes through the queue.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_FALSE (Probe::hasLibrary (*main));
    EXPECT_EQ (Probe::libraryChooser (*main), nullptr);
    EXPECT_FALSE (Probe::rule (*main).armed);

    ASSERT_NE (showFault(), nullptr);
    answerFault (1);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_NE (Probe::libraryChooser (*main), nullptr);
    EXPECT_FALSE (Probe::hasLibrary (*main));
    EXPECT_FALSE (Probe::rule (*main).armed);
    main.reset(); // closes the open chooser with the window
    ASSERT_TRUE (testwait::throughQueue());
}

namespace
{
// The default library itself cannot be made: there is nothing else to offer but another file.
class DefaultLibraryFault : public LibraryFault
{
protected:
    std::string extraSettings() const override { return {}; }
    std::filesystem::path libraryPath() const override { return data / "plain" / "library.db"; }
};
}

TEST_F (DefaultLibraryFault, TheBoxDoesNotOfferTheLibraryThatFailed)
{
    auto* box = showFault();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Choose another...", "Quit" }));
}
