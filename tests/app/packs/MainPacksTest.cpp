/*
 * Exercises the Make pack feature through a live main component, from ticks on the Export page to
 * a zip on disk. The fixture shows the component on the desktop, writes captured takes into its
 * current session, and gives each test an empty output folder. Validation turns the dialog's
 * fields and takes into planned files and problem rows; saving then starts a build that goes on
 * after the call returns, so the tests wait until the dialog is no longer busy. Outcomes are read
 * from the dialog's status line, from the output folder and by SQL on the library. The usual order
 * is tick, capture, open, choose a licence, save, since an open problem keeps the button disabled.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/persist/PackTakes.h"
#include "tests/support/RealInput.h"
#include "tests/support/Wait.h"

#include "app/packs/PackMaker.h"
#include "kit/sql/Statement.h"
#include "export/OneLine.h"
#include "model/PackRules.h"
#include "persist/RigQueries.h"
#include "persist/SessionOps.h"

#include <cstdlib>

using Probe = CaptureComponentProbe;

namespace
{
// Each test gets its own component, session and output folder, so revision numbers and file counts
// start from nothing.
class MainPacks : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        main->addToDesktop (0);
        main->setVisible (true);
        // Real clicks and window checks need a component that is truly on screen, and showing it
        // may take a few turns of the message loop.
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        ASSERT_TRUE (Probe::currentSession (*main).has_value());
        // The folder starts empty, which the mid-build closing test relies on when it counts what
        // is left in it.
        out = juce::File (juce::String ((data / "out").string()));
        ASSERT_TRUE (out.createDirectory());
    }

    void TearDown() override
    {
        // The component goes before the base fixture tears down. A test may have reset it already;
        // resetting an empty pointer again does nothing.
        main.reset();
        MainComponent::TearDown();
    }

    vesk::library::testing::WrittenTake capture (int mics)
    {
        // This writes to the library only. The component's own list of session takes stays as it
        // was, so a test that opens the dialog by the Export page's button must fill or reload
        // that list as well.
        return vesk::library::testing::writeCapturedTake (Probe::library (*main), Probe::currentSession (*main)->id, mics);
    }

    // Exactly these of the Export page's rates and lengths.
    void tick (std::initializer_list<juce::ToggleButton*> toggles)
    {
        // All eight toggles are cleared first, so a page default cannot add files to the plan. No
        // notification is sent either: the new state is only seen by code that reads the toggles.
        auto& tab = Probe::exportTab (*main);
        for (auto* t : { &tab.rate44k1, &tab.rate48k, &tab.rate96k, &tab.length1024, &tab.length2048, &tab.length4096,
                         &tab.length200ms, &tab.length500ms })
            t->setToggleState (false, juce::dontSendNotification);
        for (auto* t : toggles)
            t->setToggleState (true, juce::dontSendNotification);
    }

    vesk::ui::PackMaker& maker() { return main->packMakerInUse(); }
    vesk::ui::PackDialog& dialog() { return maker().dialog; }
    juce::String status() { return dialog().status.getText(); }

    // Runs a query whose result column must be named v and returns it from the first row. No row
    // gives -1, so a missing pack card (-1) can be told from a count of zero.
    std::int64_t number (const std::string& sql)
    {
        auto& library = Probe::library (*main);
        korvell::sql::sqlite::Statement statement (library.db, sql);
        return statement.step() ? statement.getInt64 ("v") : -1;
    }

    // Validates the dialog as it stands now and lists the files a save would write. The paths are
    // relative to the pack's IRs folder.
    std::vector<std::string> plannedPaths()
    {
        std::vector<std::string> paths;
        for (const auto& f : maker().validate().files)
            paths.push_back (f.deliverable.path);
        return paths;
    }

    juce::File out;
};

// The whole way once: button, dialog, licence, own title and author, build, zip, and the records
// left behind in the library.
TEST_F (MainPacks, ASessionOfTwoTakesBecomesAPackZipThroughTheDialog)
{
    auto& tab = Probe::exportTab (*main);
    tick ({ &tab.rate48k, &tab.length1024 });
    const auto first = capture (2);
    capture (2);

    // The Export page's "Make pack..." opens the dialog once the session has a captured take.
    auto& makePack = tab.kindButtons[2];
    EXPECT_EQ (makePack.getButtonText(), "Make pack...");
    // Two takes are in the library by now, but the page's context does not list them yet, so this
    // click must open nothing.
    makePack.onClick();
    EXPECT_EQ (main->packWindowShowing(), nullptr);
    vesk::library::Take captured;
    captured.source = "capture";
    // One entry with the source "capture" is enough to let the button open the window. The dialog
    // still lists both takes, so its rows do not come from this list.
    main->exportContext.sessionTakes = { captured };
    makePack.onClick();
    ASSERT_NE (main->packWindowShowing(), nullptr);
    EXPECT_EQ (main->packWindowShowing()->getName(), "Make pack");
    EXPECT_EQ (dialog().title.getText(), juce::String (Probe::currentSession (*main)->name));
    EXPECT_EQ (dialog().author.getText(), "Marrowfen");
    EXPECT_EQ (dialog().ratesLine.getText(), "Rates: 48 kHz. Lengths: 1024. As ticked on the Export page.");
    ASSERT_EQ (dialog().takeList.rows().size(), 2u);
    EXPECT_EQ (dialog().takeList.rows()[0].label, "Take " + juce::String (first.number));
    EXPECT_EQ (dialog().takeList.rows()[0].mics.size(), 2u);

    // No licence yet: the one problem keeps the button disabled.
    ASSERT_EQ (dialog().problems.rowCount(), 1);
    EXPECT_EQ (dialog().problems.currentRows()[0].text, "Pick a licence, or write your own.");
    EXPECT_FALSE (dialog().button.isEnabled());

    // The synchronous notification runs the choice's handler inside this call, so the licence text
    // and the problem rows can be checked on the next lines without waiting.
    dialog().licenceChoice.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (dialog().licence.getText().endsWith ("The licence's own text governs: https://creativecommons.org/licenses/by/4.0/"));
    EXPECT_EQ (dialog().problems.rowCount(), 0);
    EXPECT_TRUE (dialog().button.isEnabled());

    dialog().title.setText ("Cab Pack A", true);
    dialog().author.setText ("Bea Voss", true);
    // An editor announces a new text through a posted message, but validating reads the fields
    // directly, so nothing has to be waited for here.
    const auto paths = plannedPaths();
    // One rate and one length give one file for each microphone and mix: 2 takes x (2 mics + the
    // Main mix) = 6.
    ASSERT_EQ (paths.size(), 6u);
    // rfind with position 0 only matches at the start, so this is a prefix test. The folders are
    // rate, then length, and the file name opens with the author's initials: "Bea Voss" gives
    // "BV".
    EXPECT_EQ (paths[0].rfind ("48kHz/1024/BV-", 0), 0u) << paths[0];
    EXPECT_NE (paths[0].find ("-take" + std::to_string (first.number) + ".wav"), std::string::npos) << paths[0];

    // Stands for a choice in the save dialog. The name has no ending, so ".zip" is added, and as
    // no such file exists the build starts without a question.
    maker().picked (out.getChildFile ("Cab Pack A"));
    const auto target = out.getChildFile ("Cab Pack A.zip");
    EXPECT_TRUE (dialog().isBusy());
    EXPECT_EQ (dialog().button.getButtonText(), "Cancel");
    ASSERT_TRUE (testwait::until ([this] { return ! dialog().isBusy(); }, 60000));

    ASSERT_TRUE (target.existsAsFile()) << status();
    juce::ZipFile zip (target);
    // The expected text uses the same size formatter as the status line, so the check holds
    // whatever size the zip comes out at.
    const auto size = juce::String (vesk::sizeText (static_cast<std::uint64_t> (target.getSize())));
    EXPECT_EQ (status(), "Pack saved: " + target.getFullPathName() + " (" + juce::String (zip.getNumEntries()) + " files, " + size + ").");
    EXPECT_NE (zip.getEntry ("Cab Pack A/Cab Pack A.cabpack"), nullptr);
    // Inside the zip everything lies under a folder named after the title, and the planned path
    // continues below IRs.
    EXPECT_NE (zip.getEntry (juce::String ("Cab Pack A/IRs/") + paths[0]), nullptr);
    // A second, independent reader checks the archive. The quotes keep the spaces of the file name
    // in one shell argument, and 0 means that unzip ran and found no error.
    EXPECT_EQ (std::system (("unzip -tq '" + target.getFullPathName().toStdString() + "' > /dev/null").c_str()), 0);

    // The card went out as revision 1; the new author is the session's and the Export page's.
    EXPECT_EQ (number ("SELECT last_revision AS v FROM pack_card"), 1);
    // The author typed in the dialog must reach three places: the session in memory, the Export
    // page's editor and the stored session row.
    EXPECT_EQ (Probe::currentSession (*main)->author, "Bea Voss");
    EXPECT_EQ (tab.authorEditor.getText(), "Bea Voss");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM session WHERE author = 'Bea Voss'"), 1);
}

// Opening the dialog has to commit a cab name that is still only text in the editor, because the
// file names are built from it.
TEST_F (MainPacks, MakePackSavesACabNameStillBeingTypedAndNamesTheFilesByIt)
{
    auto& tab = Probe::exportTab (*main);
    tick ({ &tab.rate48k, &tab.length1024 });
    capture (1);
    vesk::library::Take captured;
    // The window is opened through the page's button here, which wants a captured take in the
    // context; openPackMaker() in other tests is called without one.
    captured.source = "capture";
    main->exportContext.sessionTakes = { captured };

    // Typed, neither Return pressed nor the field left.
    tab.cabEditor.setText ("Green-212", false);
    tab.kindButtons[2].onClick();
    ASSERT_NE (main->packWindowShowing(), nullptr);
    EXPECT_EQ (Probe::currentSession (*main)->exportCab, std::optional<std::string> ("Green-212"));
    const auto paths = plannedPaths();
    ASSERT_FALSE (paths.empty());
    // The dashes on both sides show that the cab name is a whole part of the file name and not a
    // piece of a longer one.
    for (const auto& path : paths)
        EXPECT_NE (path.find ("-Green-212-"), std::string::npos) << path;
}

// A revision is used up when a build starts, not when it succeeds, so two builds can never carry
// the same number.
TEST_F (MainPacks, CancelEndsTheBuildWithoutAPackAndTheNextSaveTakesTheNextRevision)
{
    auto& tab = Probe::exportTab (*main);
    // Three rates by five lengths make 15 combinations for each source, which gives the build
    // enough work to be still running when it is cancelled.
    tick ({ &tab.rate44k1, &tab.rate48k, &tab.rate96k, &tab.length1024, &tab.length2048, &tab.length4096, &tab.length200ms,
            &tab.length500ms });
    capture (3);
    capture (3);
    main->openPackMaker();
    dialog().licenceChoice.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (dialog().problems.rowCount(), 0);

    const auto target = out.getChildFile ("pack.zip");
    maker().saveTo (target);
    ASSERT_TRUE (dialog().isBusy());
    dialog().button.onClick(); // "Cancel"
    // Cancelling only asks the build to stop. The dialog stays busy, with its button disabled so
    // that it cannot be pressed twice, until the build has really ended.
    EXPECT_EQ (dialog().button.getButtonText(), "Cancelling...");
    EXPECT_FALSE (dialog().button.isEnabled());
    ASSERT_TRUE (testwait::until ([this] { return ! dialog().isBusy(); }, 60000));
    EXPECT_EQ (status(), "Cancelled: no pack was saved.");
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (dialog().button.getButtonText(), "Save pack...");
    // The card already says 1 although no pack exists; the next save must therefore be 2, as the
    // last line of this test checks.
    EXPECT_EQ (number ("SELECT last_revision AS v FROM pack_card"), 1);

    // With two rates off, 48 kHz and its five lengths remain, so the second build has a third of
    // the work. The dialog is still open and keeps its licence.
    tab.rate44k1.setToggleState (false, juce::dontSendNotification);
    tab.rate96k.setToggleState (false, juce::dontSendNotification);
    maker().saveTo (target);
    ASSERT_TRUE (testwait::until ([this] { return ! dialog().isBusy(); }, 60000));
    EXPECT_TRUE (status().startsWith ("Pack saved: ")) << status();
    EXPECT_EQ (number ("SELECT last_revision AS v FROM pack_card"), 2);
}

// The question depends on who chose the final name. If the ending was added by the maker, the user
// has never been asked about that file.
TEST_F (MainPacks, AZipAddedToTheChosenNameAsksBeforeReplacingAnExistingFile)
{
    auto& tab = Probe::exportTab (*main);
    tick ({ &tab.rate48k, &tab.length1024 });
    capture (1);
    main->openPackMaker();
    dialog().licenceChoice.setSelectedId (1, juce::sendNotificationSync);
    const auto existing = out.getChildFile ("p.zip");
    ASSERT_TRUE (existing.replaceWithText ("old"));

    // "p" becomes "p.zip", which exists, so the maker has to ask before it builds.
    maker().picked (out.getChildFile ("p"));
    auto* box = maker().replaceBox.window();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save the pack");
    // The box keeps its title and message in a label for accessibility.
    juce::String message;
    for (auto* child : box->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            message = label->getText();
    EXPECT_TRUE (message.contains (existing.getFullPathName() + " is already there. Replace it?")) << message;
    // Answer 0 turns the replacement down: no build starts and the file keeps its old text.
    answer (box, 0);
    EXPECT_FALSE (dialog().isBusy());
    EXPECT_EQ (existing.loadFileAsString(), "old");

    // The system's dialog has asked already when the chosen name is the zip itself.
    maker().picked (existing);
    EXPECT_EQ (maker().replaceBox.window(), nullptr);
    ASSERT_TRUE (testwait::until ([this] { return ! dialog().isBusy(); }, 60000));
    EXPECT_TRUE (status().startsWith ("Pack saved: " + existing.getFullPathName())) << status();
}

// A take without a rig is a problem that its row can settle by itself: the row's action gives the
// take the session's rig, and the dialog then checks everything again.
TEST_F (MainPacks, ShotWithTheCurrentRigGivesTheTakeTheSessionsRigAndRereadsTheDialog)
{
    auto& tab = Probe::exportTab (*main);
    tick ({ &tab.rate48k, &tab.length1024 });
    const auto take = capture (1);
    auto& library = Probe::library (*main);
    const auto session = Probe::currentSession (*main)->id;
    // The session's current rig is the one the take was shot with; the take then loses its own.
    for (const char* sql : { "UPDATE session SET rig_id = (SELECT rig_id FROM take WHERE id = :id) WHERE id = :session",
                             "UPDATE take SET rig_id = NULL WHERE id = :id AND session_id = :session" })
    {
        korvell::sql::sqlite::Statement write (library.db, sql);
        // Both statements name :id and :session, so one pair of binds serves either.
        write.bind (":id", take.id.value).bind (":session", session.value);
        write.stepDone();
    }
    // The rig is read back through the library's own query, and the test goes on only if the
    // session really has one. The first half of the pair is the rig's id.
    const auto rig = library.guard ("test", [&] { return vesk::library::sessionRig (library, session); });
    ASSERT_TRUE (rig.ok() && rig.value().has_value());
    std::vector<long long> asked;
    // Replaces the context's callback with one that notes the take's id and also writes the rig.
    // Without the write the problem would still be there when the dialog is read again. It holds
    // this test's locals by reference, so it must not be called after the test body ends.
    main->exportContext.applySessionRigToTake = [&] (long long id)
    {
        asked.push_back (id);
        library.guard ("test", [&] { vesk::library::setTakeRig (library, { id }, rig.value()->first); });
    };

    main->openPackMaker();
    dialog().licenceChoice.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (dialog().problems.rowCount(), 1);
    const auto row = dialog().problems.currentRows()[0];
    EXPECT_TRUE (row.text.startsWith ("Take " + juce::String (take.number) + ": no rig was described")) << row.text;
    EXPECT_TRUE (row.canConfirm);
    EXPECT_EQ (row.takeId, take.id.value);

    // Nothing is validated by hand after this call: the row must be gone because the callback's
    // own path reread the dialog.
    dialog().problems.onUseCurrentRig (row.takeId);
    EXPECT_EQ (asked, std::vector<long long> { take.id.value });
    EXPECT_EQ (dialog().problems.rowCount(), 0);
    EXPECT_TRUE (dialog().button.isEnabled());
}

// Destroying the component while a build runs must neither return early nor leave a half-written
// file beside the target.
TEST_F (MainPacks, ClosingTheApplicationMidBuildWaitsForTheBuildAndLeavesNothingBehind)
{
    auto& tab = Probe::exportTab (*main);
    // All rates and lengths again, so that the build is still at work when the component goes.
    tick ({ &tab.rate44k1, &tab.rate48k, &tab.rate96k, &tab.length1024, &tab.length2048, &tab.length4096, &tab.length200ms,
            &tab.length500ms });
    capture (3);
    main->openPackMaker();
    dialog().licenceChoice.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (dialog().problems.rowCount(), 0);
    maker().saveTo (out.getChildFile ("gone.zip"));
    // Without a running build the reset below would prove nothing.
    ASSERT_TRUE (dialog().isBusy());

    // The build is joined and has removed its temporary zip (hidden files count too).
    main.reset();
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (MainPacks, OpeningAgainKeepsTicksAndTheTypedCodeAndASwitchedSessionSavesNothing)
{
    auto& tab = Probe::exportTab (*main);
    tick ({ &tab.rate48k, &tab.length1024 });
    capture (2);
    main->openPackMaker();
    dialog().licenceChoice.setSelectedId (1, juce::sendNotificationSync);

    // Untick the second microphone (heard in Main, so a problem), close the window, capture again.
    dialog().takeList.views()[0].mics[1]->setToggleState (false, juce::dontSendNotification);
    // The toggle was set without a notification, so its click handler is called by hand to make
    // the dialog check itself again.
    dialog().takeList.views()[0].mics[1]->onClick();
    ASSERT_EQ (dialog().problems.rowCount(), 1);
    EXPECT_TRUE (dialog().problems.currentRows()[0].text.contains ("mic 2 is left out but heard in the mix \"Main\""));
    // Deleting the window closes it, and the component's pointer to it must become null by itself.
    // The maker lives on with what the dialog held.
    delete main->packWindowShowing();
    EXPECT_EQ (main->packWindowShowing(), nullptr);
    capture (1);
    // A typed code takes the place of the author's initials at the front of each file name.
    main->exportContext.typedExportCode = "ZZ";

    main->openPackMaker();
    const auto rows = dialog().takeList.rows();
    ASSERT_EQ (rows.size(), 2u);
    // The first row is the old take with its microphone still unticked; the second is the take
    // captured while the window was closed, which comes in ticked.
    EXPECT_FALSE (rows[0].mics[1].ticked);
    EXPECT_TRUE (rows[1].ticked);
    EXPECT_EQ (dialog().problems.rowCount(), 1);
    for (const auto& path : plannedPaths())
        EXPECT_EQ (path.rfind ("48kHz/1024/ZZ-", 0), 0u) << path;

    // Saving for another session than the one the dialog was filled from writes nothing.
    dialog().takeList.views()[0].mics[1]->setToggleState (true, juce::dontSendNotification);
    // Ticking the microphone again clears the one problem. The save below is then refused because
    // of the session alone.
    maker().validate();
    // A reference into the component: changing the id in place looks to the maker like a switch of
    // session while the dialog is open.
    auto& session = *Probe::currentSession (*main);
    const auto filled = session.id;
    session.id = Probe::library (*main).guard ("test", [&] { return vesk::library::insertSession (Probe::library (*main), "Other", "Bea", "cm"); }).value();
    maker().saveTo (out.getChildFile ("x.zip"));
    EXPECT_EQ (status(), "The session changed: open Make pack again.");
    // No card exists at all, although the dialog was opened twice: opening does not write one, and
    // the refused save stops before it would.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM pack_card"), 0);
    // The component gets its own session back before it is torn down.
    session.id = filled;
}
TEST_F (MainPacks, AnotherLibraryFillsTheDialogAfreshEvenForASessionOfTheSameId)
{
    // Kept for the check below that the last library's session really has the same id. Without
    // that, a plain comparison of ids would be enough to refill the dialog.
    const auto firstSession = Probe::currentSession (*main)->id;
    main->openPackMaker();
    dialog().title.setText ("Typed for the first library", false);
    delete main->packWindowShowing();

    // Two switches, so the last library's store may well sit where the first one's did, and its
    // first session has the same id as the one the dialog was filled for.
    for (const char* name : { "second.cablibrary", "third.cablibrary" })
    {
        const auto path = (data / name).string();
        // Opening the library once creates its file, and canonical() needs an existing path. The
        // returned library is a temporary and is gone before the component opens the same file.
        ASSERT_TRUE (vesk::library::Library::open (path, [] (const std::string&) {}, false, -1).ok());
        Probe::useLibrary (*main, std::filesystem::canonical (path).string());
        ASSERT_EQ (Probe::libraryPath (*main), std::filesystem::canonical (path).string());
        EXPECT_FALSE (maker().preparedFor) << "a switch forgets what the dialog was filled for";
    }
    ASSERT_EQ (Probe::currentSession (*main)->id, firstSession);

    main->openPackMaker();
    // The title typed for the first library must not return: it belonged to another session that
    // merely shares the number.
    EXPECT_EQ (dialog().title.getText(), juce::String::fromUTF8 (Probe::currentSession (*main)->name.c_str()));
    delete main->packWindowShowing();
}
}

// The maker's host names a microphone model by its id; the pack's report says the rig's lookup
// codes in words, whichever list holds them, and leaves a code it does not know as it is.
TEST_F (MainPacks, TheHostNamesModelsByIdAndTheReportSaysCodesInWords)
{
    const auto host = main->packHost();
    ASSERT_TRUE (host.micModelName);
    const auto& models = Probe::micModels (*main);
    ASSERT_FALSE (models.empty());
    // The last model is looked up rather than the first, so an answer that just takes the list's
    // front would fail.
    EXPECT_EQ (host.micModelName (vesk::library::Id<vesk::library::MicModelTag> { models.back().id }), models.back().name);
    // A microphone without a model has an empty name, and the caller needs no check of its own.
    EXPECT_EQ (host.micModelName (std::nullopt), "");
    EXPECT_EQ (host.micModelName (vesk::library::Id<vesk::library::MicModelTag> { -5 }), "") << "an id the list does not hold";

    const auto look = vesk::ui::PackMaker::reportLook();
    ASSERT_TRUE (look.words);
    EXPECT_EQ (look.words ("solid_state"), "solid state");
    EXPECT_EQ (look.words ("iso_booth"), "iso booth");
    EXPECT_EQ (look.words ("closed"), "closed");
    EXPECT_EQ (look.words ("theremin"), "theremin");
}

namespace
{
// Make pack offers the session's name as it is now: a rename between two openings reaches the
// title, while a title the user typed stays.
TEST_F (MainPacks, MakePackOffersTheSessionsCurrentNameAndKeepsATypedTitle)
{
    Probe::setPacksEnabled (*main, true);
    capture (2);
    // Reloading the list lets the component see the captured take itself, in place of a context
    // filled by hand.
    main->loadTakeList (std::nullopt, false);
    auto& makePack = Probe::exportTab (*main).kindButtons[2];
    auto& nameLabel = Probe::sessionTab (*main).nameLabel;

    // The Export page is shown first because a rename leaves the Session page in front, and a real
    // click only reaches a visible button.
    const auto open = [&]
    {
        Probe::pages (*main).show (CaptureComponent::exportPage);
        ASSERT_TRUE (realinput::click (makePack));
        ASSERT_TRUE (testwait::until ([this] { return main->packWindowShowing() != nullptr && main->packWindowShowing()->isShowing(); }));
    };
    // Waits until the window is gone; otherwise the next opening could find the old window and
    // check its title.
    const auto close = [&]
    {
        auto* window = main->packWindowShowing();
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getCloseButton(), nullptr);
        ASSERT_TRUE (realinput::click (*window->getCloseButton()));
        ASSERT_TRUE (testwait::until ([this] { return main->packWindowShowing() == nullptr; }));
    };
    // Renames as a user does: click into the label, type, press Return. The session's name is
    // checked at once, so a later wrong title cannot come from a rename that failed.
    const auto rename = [&] (const juce::String& typed)
    {
        Probe::pages (*main).show (CaptureComponent::sessionPage);
        ASSERT_TRUE (realinput::clickToType (nameLabel));
        ASSERT_TRUE (nameLabel.isBeingEdited());
        ASSERT_TRUE (realinput::type (*main, typed, juce::KeyPress::returnKey));
        ASSERT_EQ (Probe::currentSession (*main)->name, typed.toStdString());
    };

    open();
    EXPECT_EQ (dialog().title.getText(), juce::String (Probe::currentSession (*main)->name));
    close();
    rename ("Renamed cab");
    open();
    EXPECT_EQ (dialog().title.getText(), "Renamed cab") << "the old name was offered";

    // A title of the user's own is what they chose: a later rename leaves it.
    ASSERT_TRUE (realinput::clickToType (dialog().title));
    auto* window = main->packWindowShowing();
    // Selects the offered title first, so that the typing replaces "Renamed cab" instead of being
    // added to it.
    ASSERT_TRUE (realinput::press (*window, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (realinput::type (*window, "Greenback pack"));
    close();
    rename ("Renamed again");
    open();
    // The session is now called "Renamed again", so this title can only be the one typed earlier.
    EXPECT_EQ (dialog().title.getText(), "Greenback pack");
    close();
}
}
