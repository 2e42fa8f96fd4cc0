#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"

#include "model/Settings.h"
#include "persist/LibraryInUse.h"
#include "persist/SessionOps.h"
#include "tests/persist/PackTakes.h"
#include "tests/support/RealInput.h"

#include <atomic>
#include <future>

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

namespace
{
// The remembered library lies on a drive that is not plugged in: its folder is not there.
class UnpluggedLibrary : public LibraryFault
{
protected:
    std::string extraSettings() const override
    {
        return "  <VALUE name=\"library.path\" val=\"" + (data / "Volumes" / "Cabs" / "mine.cablibrary").string() + "\"/>\n";
    }

    // The box's button with that text, or null.
    static juce::TextButton* buttonOf (juce::Component& box, const juce::String& text)
    {
        juce::TextButton* button = nullptr;
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                button = b;
        return button;
    }

    // Presses and lets go of the box's button with that text, as the pointer does.
    static void click (juce::AlertWindow& box, const juce::String& text)
    {
        juce::TextButton* button = buttonOf (box, text);
        ASSERT_NE (button, nullptr) << text;
        const auto at = button->getLocalBounds().getCentre().toFloat();
        const auto event = [button, at] (juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, button, button, now, at, now, 1, false);
        };
        auto& target = static_cast<juce::Component&> (*button);
        target.mouseDown (event (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        target.mouseUp (event ({}));
    }
};
}

TEST_F (UnpluggedLibrary, TheBoxSaysWhyWithItsAdviceAndTheDefaultLibraryFillsEveryPage)
{
    auto* box = showFault();
    ASSERT_NE (box, nullptr);
    const auto remembered = (data / "Volumes" / "Cabs" / "mine.cablibrary").string();
    EXPECT_EQ (box->getDescription().fromFirstOccurrenceOf ("Halcyra. ", false, false),
               "The library could not be opened: the file is not there (its drive may be unplugged, or it was moved or renamed).\n\n"
                   + juce::String (remembered));
    EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Choose another...", "Use the default library", "Quit" }));
    EXPECT_EQ (Probe::faultPath (*main), remembered);

    // The default library holds 8 MiB of free pages, and the window has given up giving any back.
    {
        vesk::library::LibraryInUse made;
        ASSERT_TRUE (made.openLibraryAt (libraryPath().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& db = made.store()->library.db;
        db.exec ("CREATE TABLE junk (x BLOB)");
        db.exec ("INSERT INTO junk (x) VALUES (zeroblob(8388608))");
        db.exec ("DROP TABLE junk");
    }
    const auto grown = std::filesystem::file_size (libraryPath());
    Probe::freeSpace (*main).mayGiveBack = false;

    click (*box, "Use the default library");
    ASSERT_TRUE (testwait::until ([this] { return Probe::hasLibrary (*main) && Probe::currentSession (*main).has_value(); }));
    EXPECT_TRUE (frameEnabled());
    EXPECT_TRUE (Probe::faultPath (*main).empty()) << "no path is in fault any more";
    // The library that opened fills what the failed start left empty: the cabinet form's lists and
    // the microphone models, so the rig can be described with this library's own catalogue.
    const auto& form = Probe::sessionTab (*main).cabForm;
    EXPECT_FALSE (form.lists.cabModels.empty());
    EXPECT_FALSE (form.lists.instruments.empty());
    EXPECT_GT (form.cabModelBox.getNumItems(), 0);
    EXPECT_FALSE (Probe::micModels (*main).empty());
    EXPECT_GT (Probe::captureTab (*main).cards[0].modelBox.getNumItems(), 0);
    EXPECT_TRUE (testwait::until ([this, grown] { return std::filesystem::file_size (libraryPath()) < grown / 2; }))
        << "the library that opened gives its free pages back";
    EXPECT_TRUE (testwait::until ([this] { return Probe::rule (*main).armed; }));
}

namespace
{
// A remembered library in the data folder holding one take, and a remembered JACK device that is
// not there.
class RememberedLibrary : public UnpluggedLibrary
{
protected:
    std::filesystem::path remembered() const { return data / "mine.cablibrary"; }

    // One session with a take of two channels; with free pages, a megabyte written and dropped
    // leaves the opening pages to give back.
    void makeRemembered (bool withFreePages)
    {
        vesk::library::LibraryInUse made;
        ASSERT_TRUE (made.openLibraryAt (remembered().string(), vesk::library::transfer::OpenMode::defaultPath));
        auto& library = made.store()->library;
        const auto session = library.guard ("session", [&] { return vesk::library::insertSession (library, "Cab", "Jo", "cm"); });
        ASSERT_TRUE (session.ok());
        vesk::library::testing::writeCapturedTake (library, session.value(), 2, 48000, 48000);
        if (! withFreePages)
            return;
        library.db.exec ("CREATE TABLE junk (x BLOB)");
        library.db.exec ("INSERT INTO junk (x) VALUES (zeroblob(1048576))");
        library.db.exec ("DROP TABLE junk");
    }

    std::string extraSettings() const override
    {
        return "  <VALUE name=\"library.path\" val=\"" + remembered().string() + "\"/>\n"
               "  <VALUE name=\"audio.type\" val=\"JACK\"/>\n  <VALUE name=\"audio.input\" val=\"absent\"/>\n"
               "  <VALUE name=\"audio.output\" val=\"absent\"/>\n";
    }
};

// The remembered library opens, but its samples do not read back: the read that follows the
// opening finds it once the window has shown and the device was asked for.
class DamagedSamples : public RememberedLibrary
{
protected:
    void beforeComponent() override
    {
        ASSERT_NO_FATAL_FAILURE (makeRemembered (false));
        vesk::library::testing::breakSamplePages (remembered().string());
    }
};
}

TEST_F (DamagedSamples, TheFaultFoundAfterTheWindowShowedIsAnsweredAndTheDeviceStartsOnce)
{
    ASSERT_TRUE (Probe::hasLibrary (*main)) << "what a write may change reads as sound";
    main->afterFirstShow();
    ASSERT_TRUE (testwait::until ([this] { return Probe::rule (*main).armed; }));
    EXPECT_EQ (Probe::rule (*main).starts, 1);

    ASSERT_TRUE (testwait::until ([this] { return Probe::libraryWindow (*main) != nullptr; })) << "the read of the samples found the fault";
    auto* box = Probe::libraryWindow (*main);
    EXPECT_TRUE (box->getDescription().contains ("damaged")) << box->getDescription();
    EXPECT_EQ (Probe::samplesCheck (*main), vesk::library::LibraryInUse::SamplesCheck::failed);
    main->setSize (1280, 880);
    keepSnapshot (*main, "samples-fault-after-show");

    click (*box, "Use the default library");
    ASSERT_TRUE (testwait::until ([this] { return Probe::hasLibrary (*main) && Probe::libraryWindow (*main) == nullptr
                                                  && Probe::currentSession (*main).has_value(); }));
    EXPECT_EQ (Probe::libraryPath (*main), std::filesystem::canonical (libraryPath()).string());
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (Probe::rule (*main).starts, 1) << "the device was not started a second time";
}

namespace
{
// The remembered library opens sound, with free pages to give back; once the window is up, a
// recording's overflow chain is bent on the drive, and only then does the read that follows the
// opening begin.
class ChainBentAfterShow : public RememberedLibrary
{
protected:
    void beforeComponent() override
    {
        ASSERT_NO_FATAL_FAILURE (makeRemembered (true));
        vesk::library::detail::replaceBeforeSamplesRead ([this, go = letGo.get_future().share()]
        {
            reached = true;
            go.wait();
        });
    }

    void TearDown() override
    {
        letRead();
        vesk::library::detail::replaceBeforeSamplesRead ({});
        UnpluggedLibrary::TearDown();
    }

    void letRead()
    {
        if (! std::exchange (released, true))
            letGo.set_value();
    }

    std::promise<void> letGo;
    bool released = false;
    std::atomic<bool> reached { false };
};

std::string bytesOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
}

TEST_F (ChainBentAfterShow, DamageFoundWithTheWindowUpIsSaidOfTheOpenLibraryAndHoldsEveryWrite)
{
    ASSERT_TRUE (Probe::hasLibrary (*main));
    main->setSize (1280, 880);
    main->addToDesktop (0);
    main->setVisible (true);
    main->afterFirstShow();
    ASSERT_TRUE (testwait::until ([this] { return reached.load(); })) << "the read of the samples is held before it starts";
    ASSERT_EQ (Probe::samplesCheck (*main), vesk::library::LibraryInUse::SamplesCheck::running);
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr);

    vesk::library::testing::bendSampleChain (remembered().string(), vesk::library::testing::Bend::loopInTheMiddle);
    letRead();

    const auto text = Probe::libraryBoxText (*main);
    EXPECT_EQ (text, "Reading back the library in use found a fault: what the library holds is damaged.\n\n"
                     "Nothing more is written to it: quit, or choose another library.\n\n"
                         + juce::String (std::filesystem::canonical (remembered()).string()));
    auto* box = Probe::libraryWindow (*main);
    ASSERT_NE (box, nullptr);
    // Writes went on until the verdict (the page's own, for the session's rig); none from here.
    const auto atTheBox = bytesOf (remembered());
    EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Choose another...", "Use the default library", "Quit" }));
    EXPECT_EQ (Probe::samplesCheck (*main), vesk::library::LibraryInUse::SamplesCheck::failed);
    ASSERT_TRUE (Probe::hasLibrary (*main)) << "the library stays open for its reads";
    main->setSize (1280, 880);
    keepSnapshot (*main, "chain-fault-after-show");

    // No save, and no give-back of free pages, which moves pages by the pointer map.
    auto& library = Probe::library (*main);
    const auto write = library.guard ("The session was not created", [&] { return vesk::library::insertSession (library, "New", "Jo", "cm"); });
    EXPECT_EQ (write.ok() ? std::string() : write.failure().message, "The session was not created: the library file is damaged");
    Probe::freeSpace (*main).mayGiveBack = true;
    Probe::freeSpace (*main).waitTicks = 0;
    Probe::tick (*main);
    EXPECT_TRUE (bytesOf (remembered()) == atTheBox) << "nothing reached the file";

    // What the box offers works through the window: another library may be chosen.
    juce::TextButton* choose = buttonOf (*box, "Choose another...");
    ASSERT_NE (choose, nullptr);
    ASSERT_TRUE (realinput::click (*choose));
    EXPECT_TRUE (testwait::until ([this] { return Probe::libraryChooser (*main) != nullptr; })) << "the file chooser opened";
}

namespace
{
// A library in use whose samples do not read back: the remembered one, or the default one.
class DamagedInUse : public RememberedLibrary
{
protected:
    void beforeComponent() override
    {
        ASSERT_NO_FATAL_FAILURE (makeRemembered (false));
        vesk::library::testing::breakSamplePages (remembered().string());
        if (damagedIsDefault)
            std::filesystem::rename (remembered(), libraryPath());
    }
    std::string extraSettings() const override
    {
        auto lines = RememberedLibrary::extraSettings();
        return damagedIsDefault ? lines.substr (lines.find ('\n') + 1) : lines;
    }

    bool damagedIsDefault = true;
};
}

// After the read of the library in use found a fault, a file picked in its box that fails to
// open is said as a failed opening of that file; "Use the default library" is offered only when
// the default library is not the damaged one still in use.
TEST_F (DamagedInUse, AFailedPickAfterTheFoundFaultIsSaidOfThePickedFile)
{
    struct Case
    {
        const char* name;
        bool damagedIsDefault;
        const char* buttons;
    };
    const Case cases[] = {
        { "the default library damaged", true, "Choose another... | Quit" },
        { "a remembered library damaged", false, "Choose another... | Use the default library | Quit" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main.reset();
        for (const auto& file : { libraryPath(), remembered() })
            std::filesystem::remove (file);
        damagedIsDefault = c.damagedIsDefault;
        ASSERT_NO_FATAL_FAILURE (beforeComponent());
        std::ofstream (data / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                              << "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n" << extraSettings()
                                              << "</PROPERTIES>\n";
        main = std::make_unique<CaptureComponent> (libraryPath());
        main->setSize (1280, 880);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        main->afterFirstShow();

        ASSERT_TRUE (Probe::libraryBoxText (*main).startsWith ("Reading back the library in use found a fault: "));
        auto* box = Probe::libraryWindow (*main);
        EXPECT_EQ (buttonTexts (*box).joinIntoString (" | "), c.buttons) << "the damaged library is the file that failed";
        juce::TextButton* choose = buttonOf (*box, "Choose another...");
        ASSERT_NE (choose, nullptr);
        ASSERT_TRUE (realinput::click (*choose));
        ASSERT_TRUE (testwait::until ([this] { return Probe::libraryChooser (*main) != nullptr && Probe::libraryWindow (*main) == nullptr; }));

        const auto picked = data / "notes.cablibrary";
        std::ofstream (picked) << "not a library";
        Probe::faultFileChosen (*main, juce::File (juce::String (picked.string())));
        const auto text = Probe::libraryBoxText (*main);
        EXPECT_TRUE (text.startsWith ("The library could not be opened: ")) << text;
        EXPECT_TRUE (text.endsWith ("\n\n" + juce::String (picked.string()))) << text;
        ASSERT_NE (Probe::libraryWindow (*main), nullptr);
        EXPECT_EQ (buttonTexts (*Probe::libraryWindow (*main)).joinIntoString (" | "), c.buttons);
        EXPECT_TRUE (Probe::hasLibrary (*main)) << "the damaged library stays open for its reads";
    }
}
