#include "tests/app/shell/MainFixture.h"

#include "kit/appkit/TextPrompt.h"
#include "persist/Failure.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/audio/IrFiles.h"
#include "tests/support/RealMouse.h"

#include <gtest/gtest.h>

namespace
{
using Probe = CaptureComponentProbe;
using vesk::irimport::testing::clickAt;
using vesk::irimport::testing::Format;
using vesk::irimport::testing::writeIr;

// The top-level window with that title, such as the framework's own file chooser.
juce::TopLevelWindow* windowTitled (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title)
            return window;
    return nullptr;
}

// The take row inside a main component whose session holds what each test writes.
class TakeRow : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        ASSERT_TRUE (Probe::currentSession (*main).has_value());
        folder = juce::File (juce::String (data.string())).getChildFile ("irs");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Captured takes numbered from 1, each with one grille mic on its own input and its IR (a take
    // whose channel has none does not open).
    void addCapturedTakes (int count)
    {
        using namespace vesk::library;
        auto& library = Probe::library (*main);
        const auto session = Probe::currentSession (*main)->id;
        auto made = library.guard ("test takes", [&library, session, count]
        {
            for (int n = 1; n <= count; ++n)
            {
                const auto take = insertTake (library, session, n, std::nullopt, "capture", 1700000000000 + n, "v0.4.0",
                                              std::string ("Test Interface"), std::nullopt);
                ChannelPlacement placement;
                placement.radiusMm = 30.0;
                placement.aimDeg = 0.0;
                placement.angleDeg = 90.0;
                const std::vector<float> ir { 1.0f, 0.5f, 0.25f, 0.0f };
                insertChannelAudio (library, insertTakeChannel (library, take, 1, std::string ("grille_a"), n, std::nullopt, placement), "ir",
                                    48000, ir);
            }
        });
        ASSERT_TRUE (made) << made.failure().message;
        main->loadTakeList (std::nullopt, false);
        main->loadTake (Probe::takeIndex (*main));
    }

    // A 0.1 s file at 48 kHz with one click at `at`.
    juce::File irFile (const juce::String& name, std::size_t at = 100, Format format = Format::wav)
    {
        return writeIr (folder.getChildFile (name), format, 48000.0, clickAt (4800, at));
    }

    juce::String mixStatus() { return Probe::reviewTab (*main).hintLabel.getText(); }

    // Types into the open prompt and presses OK; the prompt must carry that title.
    juce::File folder;
};
}

TEST_F (TakeRow, TheChooserOpensThePickedTake)
{
    addCapturedTakes (3);
    auto& picker = Probe::reviewTab (*main).takePicker;
    EXPECT_EQ (Probe::takeIndex (*main), 2);
    picker.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (Probe::takeIndex (*main), 0);
    EXPECT_EQ (Probe::channels (*main).at (0).input, 1);

    // The chooser's empty state opens nothing.
    picker.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (Probe::takeIndex (*main), 0);
}

TEST_F (TakeRow, DeletingAsksFirstThenOpensTheLastTakeThatRemains)
{
    addCapturedTakes (3);
    main->loadTake (0);
    auto& review = Probe::reviewTab (*main);

    review.deleteTakeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return Probe::deleteTakeWindow (*main) != nullptr; }));
    auto* box = Probe::deleteTakeWindow (*main);
    EXPECT_EQ (box->getName(), "Delete take");
    EXPECT_TRUE (box->getDescription().endsWith ("Delete Take 1 from the session? Its audio and its mixes go with it."))
        << box->getDescription();
    // The answer acts on the take that was asked about, whichever is in view by then.
    main->loadTake (1);
    answer (box, 0);
    EXPECT_EQ (Probe::takes (*main).size(), 3u) << "Cancel deletes nothing";

    main->loadTake (0);
    main->deleteTake();
    main->loadTake (1);
    answer (Probe::deleteTakeWindow (*main), 1);
    ASSERT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::takes (*main)[0].number, 2);
    EXPECT_EQ (Probe::takeIndex (*main), 1) << "the last take comes into view, not the second";
    EXPECT_EQ (review.takePicker.getSelectedId(), 2);
    EXPECT_EQ (Probe::channels (*main).at (0).input, 3);

    // While a capture waits to be saved nothing is asked.
    Probe::kept (*main) = std::make_shared<CaptureComponent::PendingCapture>();
    main->deleteTake();
    EXPECT_EQ (Probe::deleteTakeWindow (*main), nullptr);
    Probe::kept (*main).reset();

    // The last takes go: the Mix page empties and, with the cabinet form incomplete, the
    // Session page shows.
    Probe::pages (*main).show (CaptureComponent::mixPage);
    for (int i = 0; i < 2; ++i)
    {
        main->deleteTake();
        answer (Probe::deleteTakeWindow (*main), 1);
    }
    EXPECT_TRUE (Probe::takes (*main).empty());
    EXPECT_EQ (Probe::takeIndex (*main), -1);
    EXPECT_TRUE (review.strips.empty());
    EXPECT_EQ (review.takePicker.getNumItems(), 0);
    EXPECT_FALSE (review.deleteTakeButton.isEnabled());
    EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::sessionPage);
}

TEST_F (TakeRow, AConfirmedDeleteActsWithNoTakeInViewOrSaysWhyNot)
{
    addCapturedTakes (3);
    Probe::pages (*main).show (CaptureComponent::mixPage);
    main->loadTake (0);

    // Take 1 was asked about; by the answer nothing is in view: it goes all the same.
    main->deleteTake();
    ASSERT_NE (Probe::deleteTakeWindow (*main), nullptr);
    Probe::takeIndex (*main) = -1;
    main->clearTakeView();
    answer (Probe::deleteTakeWindow (*main), 1);
    ASSERT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::takes (*main)[0].number, 2);
    EXPECT_EQ (Probe::takeIndex (*main), 1) << "the last take comes into view";

    // Take 2 is gone from the library by the answer: the status says why nothing was deleted.
    main->loadTake (0);
    main->deleteTake();
    ASSERT_TRUE (vesk::library::deleteTake (Probe::library (*main), Probe::takes (*main)[0].id));
    Probe::takeIndex (*main) = -1;
    main->clearTakeView();
    answer (Probe::deleteTakeWindow (*main), 1);
    EXPECT_EQ (mixStatus(), "The take was not deleted: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".");
}

TEST_F (TakeRow, RenameNamesTheTakeItAskedAbout)
{
    addCapturedTakes (2);
    auto& picker = Probe::reviewTab (*main).takePicker;

    main->renameTake();
    EXPECT_EQ (promptText(), "");
    answerPrompt ("Take name", " \tBright  ");
    EXPECT_EQ (Probe::takes (*main)[1].name, std::optional<std::string> ("Bright"));
    EXPECT_EQ (Probe::takeIndex (*main), 1);
    EXPECT_TRUE (picker.getText().startsWith ("Take 2 - Bright   ")) << picker.getText();

    // Its name pre-fills the prompt; an empty name makes it unnamed again.
    main->renameTake();
    EXPECT_EQ (promptText(), "Bright");
    answerPrompt ("Take name", "");
    EXPECT_EQ (Probe::takes (*main)[1].name, std::nullopt);

    // On the Mix page: a name over the limit says the limit, and the next rename clears it.
    Probe::pages (*main).show (CaptureComponent::mixPage);
    main->renameTake();
    answerPrompt ("Take name", juce::String::repeatedString ("t", 201));
    EXPECT_EQ (Probe::mixStatus (*main),
               "The take was not renamed: one of the library's rules does not allow it (a take name has at most 200 characters).");
    EXPECT_EQ (Probe::takes (*main)[1].name, std::nullopt);
    main->renameTake();
    answerPrompt ("Take name", "Dark");
    EXPECT_EQ (Probe::takes (*main)[1].name, std::optional<std::string> ("Dark"));
    EXPECT_TRUE (Probe::mixStatus (*main).isEmpty()) << Probe::mixStatus (*main);
    Probe::pages (*main).show (CaptureComponent::capturePage);

    // A take deleted while the prompt is open: the rename fails as gone, the others stay.
    main->renameTake();
    ASSERT_TRUE (vesk::library::deleteTake (Probe::library (*main), Probe::takes (*main)[1].id));
    answerPrompt ("Take name", "Late");
    EXPECT_EQ (Probe::status (*main),
               "The take was not renamed: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".");
    main->loadTakeList (std::nullopt, false);
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::takes (*main)[0].name, std::nullopt);
}

TEST_F (TakeRow, AnImportFillsANewIrMixThenAddsToItUntilItIsFull)
{
    Probe::setIrImport (*main, true);
    addCapturedTakes (1);
    // A captured take in view: the files make a new IR mix; the first sets the onset (100 - 8).
    main->importIrs ({ irFile ("first.wav", 100), irFile ("second.aiff", 300, Format::aiff), irFile ("third.flac", 40, Format::flac),
                       irFile ("cab sm57.wav"), irFile ("e.wav"), irFile ("f.wav") });
    ASSERT_EQ (Probe::takes (*main).size(), 2u);
    const auto mix = Probe::takes (*main)[1];
    EXPECT_EQ (mix.source, "file_import");
    EXPECT_EQ (Probe::takeIndex (*main), 1);
    EXPECT_EQ (mixStatus(), "A new IR mix with 6 IRs, onset-aligned to its first.");
    EXPECT_EQ (Probe::reviewTab (*main).strips.size(), 6u);
    // The file name's words guess the catalogue's microphone.
    const auto& models = Probe::micModels (*main);
    const auto sm57 = std::find_if (models.begin(), models.end(), [] (const auto& m) { return m.name == "Shure SM57"; });
    ASSERT_NE (sm57, models.end());
    ASSERT_EQ (Probe::channels (*main).size(), 6u);
    EXPECT_EQ (Probe::channels (*main)[3].placement.micModel, (vesk::library::Id<vesk::library::MicModelTag> { sm57->id }));
    EXPECT_EQ (Probe::channels (*main)[0].placement.micModel, std::nullopt);

    // The IR mix in view takes two more, aligned onto its stored first IR; a file no reader
    // opens is named alone, one past the room with why.
    folder.getChildFile ("junk.wav").replaceWithText ("not audio");
    main->importIrs ({ folder.getChildFile ("junk.wav"), irFile ("g.wav", 500), irFile ("h.wav"), irFile ("i.wav") });
    EXPECT_EQ (mixStatus(), "2 IRs added, onset-aligned to the mix's first.  Skipped: junk.wav, i.wav (the mix is full).");
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::reviewTab (*main).strips.size(), 8u);
    const auto audio = vesk::library::loadTakeAudio (Probe::library (*main), mix.id, vesk::library::AudioRole::ir).samples();
    ASSERT_EQ (audio.size(), 8u);
    const auto peakAt = [] (const std::vector<float>& ir)
    { return std::distance (ir.begin(), std::max_element (ir.begin(), ir.end())); };
    for (std::size_t k = 0; k < audio.size(); ++k)
        EXPECT_EQ (peakAt (audio[k]), 100) << "IR " << k;

    // Full: the chooser does not open.
    main->addIrFiles();
    EXPECT_EQ (mixStatus(), "This IR mix holds eight IRs: start a new IR mix for more.");
    EXPECT_EQ (Probe::irChooser (*main), nullptr);

    // Nothing readable: nothing is stored.
    main->loadTake (0);
    main->importIrs ({ folder.getChildFile ("junk.wav") });
    EXPECT_EQ (mixStatus(), "No IR was added.  Skipped: junk.wav.");
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
}

TEST_F (TakeRow, NineFilesMakeAMixOfEight)
{
    juce::Array<juce::File> files;
    for (int i = 1; i <= 9; ++i)
        files.add (irFile ("f" + juce::String (i) + ".wav"));
    main->importIrs (files);
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::channels (*main).size(), 8u);
    EXPECT_EQ (mixStatus(), "A new IR mix with 8 IRs, onset-aligned to its first.  Skipped: f9.wav (the mix is full).");
    EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::capturePage) << "the import itself shows no page";
}

TEST_F (TakeRow, TheFileChooserOpensOnlyWithTheSwitchAndItsCancelStoresNothing)
{
    addCapturedTakes (1);
    main->addIrFiles();
    EXPECT_EQ (Probe::irChooser (*main), nullptr) << "IR files from elsewhere are off";

    Probe::setIrImport (*main, true);
    Probe::reviewTab (*main).addIrsButton.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return Probe::irChooser (*main) != nullptr; }));
    ASSERT_TRUE (testwait::until ([] { return windowTitled ("IR files for a new IR mix") != nullptr; }));
    const auto before = mixStatus();
    juce::Component::SafePointer<juce::Component> chooser (windowTitled ("IR files for a new IR mix"));
    chooser->exitModalState (0);
    ASSERT_TRUE (testwait::until ([&chooser] { return chooser == nullptr; }));
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (mixStatus(), before);
}

TEST_F (TakeRow, ANewIrMixIsAnEmptyTakeInView)
{
    main->newIrMix();
    answerPrompt ("New IR mix name", "   ");
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::takes (*main)[0].source, "file_import");
    EXPECT_EQ (Probe::takes (*main)[0].name, std::nullopt);
    EXPECT_EQ (Probe::takeIndex (*main), 0);
    EXPECT_TRUE (Probe::reviewTab (*main).strips.empty());
    EXPECT_EQ (mixStatus(), "IR files from elsewhere are off: switch them on in Setup.");
    const auto mixes = vesk::library::readMixes (Probe::library (*main), Probe::takes (*main)[0].id);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].name, "Main");
    EXPECT_TRUE (mixes[0].strips.empty());

    Probe::setIrImport (*main, true);
    Probe::reviewTab (*main).newIrMixButton.triggerClick();
    answerPrompt ("New IR mix name", " Edge set ");
    ASSERT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::takes (*main)[1].name, std::optional<std::string> ("Edge set"));
    EXPECT_EQ (Probe::takeIndex (*main), 1);
    EXPECT_EQ (mixStatus(), "The IR mix is empty: add IR files with + IRs.");
}

TEST_F (TakeRow, ACloneCopiesTheTakeAskedAboutAndOpensTheCopy)
{
    Probe::setIrImport (*main, true);
    main->importIrs ({ irFile ("a.wav"), irFile ("b.wav", 200) });
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    const auto source = Probe::takes (*main)[0];
    const auto names = Probe::channelNames (*main);

    Probe::reviewTab (*main).cloneTakeButton.triggerClick();
    EXPECT_EQ (promptText(), "IR mix (copy of 1)");
    answerPrompt ("Clone the take", "IR mix (copy of 1)");
    ASSERT_EQ (Probe::takes (*main).size(), 2u);
    const auto clone = Probe::takes (*main)[1];
    EXPECT_EQ (clone.number, 2);
    EXPECT_EQ (clone.source, "file_import");
    EXPECT_EQ (clone.name, std::optional<std::string> ("IR mix (copy of 1)"));
    EXPECT_EQ (Probe::takeIndex (*main), 1);
    EXPECT_EQ (Probe::reviewTab (*main).takePicker.getSelectedId(), 2);
    EXPECT_EQ (Probe::channelNames (*main), names);

    auto& library = Probe::library (*main);
    EXPECT_EQ (vesk::library::loadTakeAudio (library, clone.id, vesk::library::AudioRole::ir).samples(),
               vesk::library::loadTakeAudio (library, source.id, vesk::library::AudioRole::ir).samples());
    const auto mixes = vesk::library::readMixes (library, clone.id);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].strips.size(), 2u);

    // The prompt acts on the take it was opened for: cloning the source again while the copy is
    // in view copies the source.
    main->loadTake (0);
    main->cloneTake();
    main->loadTake (1);
    answerPrompt ("Clone the take", "Again");
    ASSERT_EQ (Probe::takes (*main).size(), 3u);
    EXPECT_EQ (Probe::takes (*main)[2].name, std::optional<std::string> ("Again"));
    EXPECT_EQ (Probe::takeIndex (*main), 2);
}

// A take name over the limit reaches the library, whose rule refuses it; the status line gives
// the refusal's sentence and then the limit, and nothing is written.
TEST_F (TakeRow, ATakeNameOverTheLimitIsRefusedWithTheLimitInWords)
{
    // IR files from elsewhere switched on in Setup: the new IR mix button shows.
    Probe::setup (*main).irImportToggle().setToggleState (true, juce::sendNotificationSync);
    addCapturedTakes (1);
    main->setSize (1280, 880);
    main->addToDesktop (0);
    main->setVisible (true);
    Probe::pages (*main).show (CaptureComponent::mixPage);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    auto& page = Probe::reviewTab (*main);
    const auto tooLong = juce::String::repeatedString ("\xc3\xa9", 100) + juce::String::repeatedString ("t", 101);
    ASSERT_EQ (tooLong.length(), 201);

    struct Case
    {
        juce::Button* button;
        const char* prompt;
        const char* said;
    };
    const Case cases[] {
        { &page.renameTakeButton, "Take name",
          "The take was not renamed: one of the library's rules does not allow it (a take name has at most 200 characters)." },
        { &page.cloneTakeButton, "Clone the take",
          "The take was not cloned: one of the library's rules does not allow it (a take name has at most 200 characters)." },
        { &page.newIrMixButton, "New IR mix name",
          "The IR mix was not made: one of the library's rules does not allow it (a take name has at most 200 characters)." },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (realmouse::click (*c.button)) << c.prompt;
        answerPrompt (c.prompt, "  " + tooLong + " ");
        EXPECT_EQ (mixStatus(), c.said);
        ASSERT_EQ (Probe::takes (*main).size(), 1u) << c.prompt;
        EXPECT_EQ (Probe::takes (*main)[0].name, std::nullopt) << c.prompt;
    }
    keepSnapshot (*main, "mix-take-name-too-long");

    // 200 characters, 300 bytes, fit.
    ASSERT_TRUE (realmouse::click (page.renameTakeButton));
    answerPrompt ("Take name", tooLong.dropLastCharacters (1));
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::takes (*main)[0].name, std::optional<std::string> (tooLong.dropLastCharacters (1).toStdString()));
    keepSnapshot (*main, "mix-take-renamed-200");
}
