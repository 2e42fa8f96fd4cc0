/*
 * Drives the export through the whole main component: a made-up take is put in view, the page is
 * refreshed or the export started, and the outcome is read from the status line, the page's
 * controls and the files on disk. Most state sits in the main component's exportContext, which
 * some tests edit by hand to reach a case, and the controls show such an edit only after a refresh
 * call. Editors, toggles and the folder picker answer later, so those steps are waited for. The
 * last test goes through the picker with real clicks and keys, while the others hand a folder
 * straight to exportDeliverables.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/support/Wait.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealInput.h"

#include "export/ExportWords.h"
#include "export/FolderItems.h"
#include "export/FilePieces.h"
#include "export/LoadRigLists.h"
#include "persist/SessionOps.h"
#include "tests/app/export/TakeInView.h"

#include <cmath>
#include <map>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using Probe = CaptureComponentProbe;

namespace
{
// Gives each test a showing main component and an empty folder to export into. No take is in view
// until a test calls captureInView, and the take list is not read until openLastTake.
class MainExport : public MainComponent
{
protected:
    void SetUp() override
    {
        // The base comes first, since the steps below use the component and the data directory it
        // provides.
        MainComponent::SetUp();
        // On screen, as in the application: the folder chooser opens inside the component and
        // takes the keyboard focus, which only a showing component may.
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        folder = juce::File (juce::String ((data / "deliverables").string()));
        ASSERT_TRUE (folder.createDirectory());
    }

    // A captured take of two microphones, in view, with a cabinet form that states every field.
    void captureInView (bool withRig = true)
    {
        // The form is completed before the take is made, so that it adds no line about missing
        // fields to the readiness status.
        Probe::completeForm (*main);
        std::vector<std::vector<float>> irs;
        for (int ordinal : { 1, 2 })
        {
            // Each response is a decaying cosine of half a second at 48000 Hz. It starts at 0.5
            // and falls to 1/e of that after 1500 samples; the ordinal doubles the second one's
            // frequency, so the two microphones differ.
            auto& ir = irs.emplace_back (24000);
            for (std::size_t i = 0; i < ir.size(); ++i)
                ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 1500.0) * std::cos (0.05 * ordinal * static_cast<double> (i)));
        }
        // The empty list means that the take has no raw recordings. With withRig false the take
        // states no rig, which holds it back from export.
        putTakeInView (*main, irs, {}, 48000, withRig);
    }

    // The take list read again and its last take opened, as after a capture.
    void openLastTake()
    {
        // loadTake wants an index into the list just read, so the order matters and a take must
        // have been saved: one take gives index 0, while an empty list would give -1.
        main->loadTakeList (std::nullopt, false);
        main->loadTake (static_cast<int> (Probe::takes (*main).size()) - 1);
    }

    juce::StringArray previewLines() { return juce::StringArray::fromLines (Probe::exportTab (*main).namesPreview.getText()); }

    juce::String status() { return Probe::exportTab (*main).status.getText(); }

    juce::File folder;
};

TEST_F (MainExport, ExportsTheTakeInViewIntoAnEmptyFolderAndOffersToShowIt)
{
    captureInView();
    main->refreshExportReadiness();
    EXPECT_EQ (status(), "All metadata complete - ready to export.");
    EXPECT_EQ (main->exportState (0), 0u);
    EXPECT_TRUE (Probe::exportTab (*main).kindButtons[0].isEnabled());

    // This file does not count as content, so the folder still passes as empty and the export goes
    // ahead.
    ASSERT_TRUE (folder.getChildFile (".DS_Store").replaceWithText ("x"));
    main->exportDeliverables (folder);
    // Two microphones and the mix make 3 files for each of 3 rates and 2 lengths ticked by
    // default: 3 * 3 * 2 = 18.
    EXPECT_EQ (status(), "18 files exported to " + folder.getFullPathName());
    EXPECT_TRUE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_EQ (Probe::exportTab (*main).revealTarget, folder);
    // The file manager as users of this system call it.
#if JUCE_MAC
    EXPECT_EQ (Probe::exportTab (*main).revealButton.getButtonText(), "Show in Finder");
#else
    EXPECT_EQ (Probe::exportTab (*main).revealButton.getButtonText(), "Show in folder");
#endif
    main->setSize (1280, 880);
    Probe::pages (*main).show (CaptureComponent::exportPage);
    keepSnapshot (Probe::exportTab (*main), "export-reveal-button");
    int wavs = 0;
    // Counts only files exactly three levels down, as in 48kHz/2048/name.wav: the parents are the
    // length, the rate and then the export folder. A file at another depth would leave the count
    // short of 18.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.wav", juce::File::findFiles))
        wavs += entry.getFile().getParentDirectory().getParentDirectory().getParentDirectory() == folder ? 1 : 0;
    EXPECT_EQ (wavs, 18);
}

TEST_F (MainExport, AFolderThatIsNotEmptyIsRefusedWithAChoiceOfAnother)
{
    captureInView();
    for (const auto* name : { "a.wav", "b", "Icon" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    main->exportDeliverables (folder);
    EXPECT_EQ (status(), "Nothing was exported: the folder was not empty.");
    // The refusal opens a box that is answered later, so the status is already set while the
    // question is still open.
    auto* box = Probe::exportBox (*main).window();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "This folder is not empty");
    // The wording is checked with a fixed path and count, which keeps the temporary folder's name
    // out of the expected text.
    EXPECT_EQ (vesk::fullFolderText ("/f", 3), "/f already holds 3 item(s). Export writes only into an EMPTY folder, so nothing gets "
                                              "mixed up or overwritten. Pick an empty folder, or make a new one in the folder picker.");
    ASSERT_EQ (box->getNumButtons(), 2);
    juce::StringArray buttons;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({ "Choose another folder...", "Cancel" }));
    EXPECT_FALSE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_FALSE (folder.getChildFile ("48kHz").exists());

    // Answer 0 is Cancel: the box goes and no folder chooser is made.
    answer (box, 0);
    EXPECT_EQ (Probe::exportChooser (*main), nullptr);

    // The first box has been answered, so the export is started again to get a new one, and its
    // window is asked for afresh instead of using the old pointer.
    main->exportDeliverables (folder);
    answer (Probe::exportBox (*main).window(), 1);
    ASSERT_NE (Probe::exportChooser (*main), nullptr);
    // The chooser is open but nobody has picked anything, so its result is still the empty File.
    EXPECT_EQ (Probe::exportChooser (*main)->getResult(), juce::File());
}

TEST_F (MainExport, TheRigLineNamesWhatTheTakesOwnRigStates)
{
    captureInView();
    // The take's rig is put into words through these lists, so they are filled by hand before the
    // refresh. The line shows the amp type as tube, although its entry also carries the text Tube.
    main->exportContext.rigLists.cabModels = { { 1, "Brit 4x12", true } };
    main->exportContext.rigLists.ampTypes = { { "tube", "Tube", 1 } };
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(),
               "This take was shot with: Brit 4x12 / tube. The Session rig applies to future captures.");
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getTooltip(), Probe::exportTab (*main).rigLine.getText());
    EXPECT_EQ (Probe::exportTab (*main).kindLabels[0].getText(), "IR files: every mic and the mix, at each rate and length ticked above");
}

TEST_F (MainExport, AHeldBackTakeIsNotExportedAndSaysWhy)
{
    captureInView();
    // The take is copied, stripped of its rig and put back in both places: the take in view and
    // the session's takes, whose single entry gives the count of 1 in the held-back line. The
    // library is not touched.
    auto take = *main->exportContext.takeInView;
    take.rig.reset();
    main->exportContext.takeInView = take;
    main->exportContext.sessionTakes = { take };

    main->exportDeliverables (folder);
    EXPECT_TRUE (status().startsWith ("Nothing was exported - Take 1: no rig was described when it was shot")) << status();
    // The refusal comes before anything is written, so the folder stays as empty as it was.
    EXPECT_EQ (vesk::countFolderItems (folder), 0);

    main->refreshExportReadiness();
    EXPECT_EQ (status(), "Held back from export (1): each take below says why.");
    EXPECT_EQ (Probe::exportTab (*main).gateList.rowCount(), 1);
    EXPECT_FALSE (Probe::exportTab (*main).kindButtons[0].isEnabled());
    EXPECT_TRUE (Probe::exportTab (*main).kindLabels[0].getText().startsWith ("Take 1: no rig was described"));

    // With the session's list empty the rig line still speaks of a take, because it goes by the
    // take in view.
    main->exportContext.sessionTakes.clear();
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(),
               "This take states no rig of its own. The Session rig applies to future captures.");

    // An empty context has no take in view at all, which the page words differently from a take
    // without a rig.
    main->exportContext = {};
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).kindLabels[0].getText(), "Nothing captured yet.");
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(), "No take in view.");
}

TEST_F (MainExport, ThePreviewNamesTheFilesTheExportWrites)
{
    auto& tab = Probe::exportTab (*main);
    // Before any take is in view the preview is empty and takes no height on the page.
    EXPECT_EQ (tab.namesPreview.getText(), "");
    EXPECT_EQ (tab.previewHeight(), 0);

    captureInView();
    // The form's lists as the library holds them, so the automatic cab name is the catalogue's.
    Probe::setFormLists (*main, vesk::loadRigLists (Probe::library (*main)).lists);
    openLastTake();
    const auto lines = previewLines();
    // The heading and three names: two microphones and, last, the mix. Rates and lengths add no
    // lines, as they are folders and not part of this list.
    ASSERT_EQ (lines.size(), 4) << tab.namesPreview.getText();
    EXPECT_EQ (lines[0], "Files will be named:");
    EXPECT_TRUE (lines[3].endsWith ("-MIX-Main.wav")) << lines[3];
    EXPECT_EQ (tab.namesPreview.getTooltip(), tab.namesPreview.getText());
    EXPECT_EQ (tab.namesPreview.getHeight(), 4 * 20 + 6) << "the page makes room for the preview";

    main->exportDeliverables (folder);
    juce::StringArray written;
    // One rate and one length are enough: each folder holds every name once, so its listing can be
    // compared with the preview as it stands.
    for (const auto& file : folder.getChildFile ("48kHz").getChildFile ("2048").findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());
    // A directory listing has no set order, so both lists are sorted the same way, by case, before
    // they are compared.
    written.sort (false);
    juce::StringArray shown (lines);
    shown.remove (0);
    shown.sort (false);
    EXPECT_EQ (shown, written) << shown.joinIntoString (" ") << " | " << written.joinIntoString (" ");

    // Without a take in view the names go away again, once the page is refreshed.
    main->clearTakeView();
    main->refreshExportPage();
    EXPECT_EQ (tab.namesPreview.getText(), "");
}

TEST_F (MainExport, TheNamingFieldsStoreTheCodeAndTheCabNameAndLeadTheNames)
{
    auto& tab = Probe::exportTab (*main);
    auto& settings = Probe::settings (*main);
    captureInView();
    openLastTake();

    // Until a code is stored the Code field shows the author's initials, and stores nothing.
    // The editors tell their changes later, as typing does.
    EXPECT_EQ (tab.codeEditor.getText(), "M");
    tab.authorEditor.setText ("Blue Room Tapes", true);
    // The code follows the author while none is stored: the initials of Blue Room Tapes are BRT,
    // as the default author's single word gave M.
    ASSERT_TRUE (testwait::until ([&tab] { return tab.codeEditor.getText() == "BRT"; }));
    ASSERT_TRUE (testwait::until ([this] { return previewLines()[1].startsWith ("BRT-"); })) << previewLines()[1];
    // Showing the initials must not store them, or the code would stop following the author at the
    // next change.
    EXPECT_FALSE (settings.containsKey ("exportCode"));

    tab.codeEditor.setText ("MF", true);
    // Typing in the Code field itself does store the code, and from then on the initials are no
    // longer used.
    ASSERT_TRUE (testwait::until ([&settings] { return settings.getValue ("exportCode") == "MF"; }));
    EXPECT_TRUE (previewLines()[1].startsWith ("MF-")) << previewLines()[1];
    tab.authorEditor.setText ("Someone Else", true);
    ASSERT_TRUE (testwait::until ([this] { return previewLines()[1].startsWith ("MF-"); }));
    EXPECT_EQ (tab.codeEditor.getText(), "MF") << "a stored code stays whatever the author";

    // The Cab field shows the automatic name until the session keeps one of its own.
    const auto automatic = juce::String (vesk::exportplan::compactName (main->cabNameForFiles()));
    // The field shows the compact form of the cabinet's name, so the expected text goes through
    // the same compactName.
    EXPECT_EQ (tab.cabEditor.getText(), automatic);
    Probe::pages (*main).show (CaptureComponent::exportPage);
    // The editor can only take the keyboard focus while the window has it, so the window's focus
    // is held first and then checked on the editor.
    ASSERT_TRUE (inputfocus::hold (*main));
    tab.cabEditor.grabKeyboardFocus();
    ASSERT_TRUE (tab.cabEditor.hasKeyboardFocus (true));
    tab.cabEditor.setText ("Green-212", true);
    ASSERT_TRUE (testwait::until ([this] { return previewLines()[1].startsWith ("MF-Green-212-"); })) << previewLines()[1];
    // The handler is called directly in place of a Return key. Typing has already changed the
    // preview; this step is what keeps the name with the session.
    tab.cabEditor.onReturnKey();
    EXPECT_EQ (Probe::currentSession (*main)->exportCab, std::optional<std::string> ("Green-212"));
    auto& library = Probe::library (*main);
    // Read back from the library as well, since the session in memory alone would not show that
    // the name was stored.
    const auto stored = library.guard ("read", [&library] { return vesk::library::readLiveSessions (library); });
    ASSERT_TRUE (stored.ok());
    EXPECT_EQ (stored.value().front().exportCab, std::optional<std::string> ("Green-212"));

    // Typing the automatic name again goes back to following the rig: nothing is kept.
    tab.cabEditor.setText (automatic, false);
    // Leaving the field keeps its text as Return does, but a text equal to the automatic name
    // clears the session's own name instead of storing a copy, which would stay behind when the
    // rig changes.
    tab.cabEditor.onFocusLost();
    EXPECT_FALSE (Probe::currentSession (*main)->exportCab.has_value());
}

TEST_F (MainExport, WhileTheUserTypesACabNameTheFieldIsNotOverwritten)
{
    auto& tab = Probe::exportTab (*main);
    captureInView();
    openLastTake();
    Probe::pages (*main).show (CaptureComponent::exportPage);
    ASSERT_TRUE (inputfocus::hold (*main));
    tab.cabEditor.grabKeyboardFocus();
    ASSERT_TRUE (tab.cabEditor.hasKeyboardFocus (true));

    tab.cabEditor.setText ("Gr", true);
    // The dashes on both sides make sure that the typed Gr is the whole cab part of the name and
    // not the start of a longer one.
    ASSERT_TRUE (testwait::until ([this] { return previewLines()[1].contains ("-Gr-"); })) << previewLines()[1];
    // A refresh normally puts the session's or the automatic name in the field. Here it must leave
    // the field alone, as the focused editor holds text that is not kept yet.
    main->refreshExportPage();
    EXPECT_EQ (tab.cabEditor.getText(), "Gr");
    EXPECT_FALSE (Probe::currentSession (*main)->exportCab.has_value()) << "kept only when the field is left";
}

TEST_F (MainExport, AHeldBackRowGivesTheTakeTheSessionsRigWhenTicked)
{
    auto& tab = Probe::exportTab (*main);
    // Neither the take nor the session has a rig at this point, which is what leaves the row
    // without a toggle.
    captureInView (false);
    openLastTake();
    main->refreshExportReadiness();
    const juce::String heldBack = "Held back from export (1): each take below says why.";
    EXPECT_EQ (status(), heldBack);
    ASSERT_EQ (tab.gateList.rowCount(), 1);
    EXPECT_EQ (tab.gateList.toggleOf (0), nullptr) << "a session without a rig has none to offer";

    // Without a session rig nothing changes and nothing is said, but the lists are read again.
    main->applySessionRigToTake (Probe::takes (*main)[0].id.value);
    EXPECT_EQ (status(), heldBack);
    EXPECT_FALSE (Probe::takes (*main)[0].rig.has_value());

    giveSessionARig (*main);
    // The toggle appears only when the rows are made again, so giving the session a rig has to be
    // followed by a refresh.
    main->refreshExportReadiness();
    ASSERT_NE (tab.gateList.toggleOf (0), nullptr) << "the session's complete rig can stand for the take";

    // The form's gaps are said below the held-back line.
    Probe::setFormChoice (*main, [] (RigForm& choice) { choice.instrument = -1; });
    // The two notes are independent: the form's gap concerns new takes, so it adds a second line
    // and leaves the count of held-back takes at 1.
    main->refreshExportReadiness();
    EXPECT_EQ (status(), heldBack + "\nThe cabinet form does not state (1): instrument - new takes are shot with it.");
    // The form is filled again so that the status can become the single line awaited below.
    Probe::completeForm (*main);

    tab.gateList.toggleOf (0)->setToggleState (true, juce::sendNotificationSync);
    // The tick is passed on after a delay and then the take is changed and the page refreshed, so
    // the new status is the sign that all of it is done.
    ASSERT_TRUE (testwait::until ([this] { return status() == "All metadata complete - ready to export."; })) << status();
    // The take was given the rig in place; a second take in the list would mean that it had been
    // copied.
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_TRUE (Probe::takes (*main)[0].rig.has_value());
    EXPECT_TRUE (main->exportContext.takeInView->rig.has_value()) << "the take in view was read again";
    EXPECT_EQ (tab.gateList.rowCount(), 0);
    EXPECT_TRUE (tab.kindButtons[0].isEnabled());
}

TEST_F (MainExport, ATakeThatCannotBeReadIsAnIncompleteExportThatSaysWhy)
{
    captureInView();
    openLastTake();
    Probe::pages (*main).show (CaptureComponent::exportPage);
    // A mix that is not the take's: the export's reads end before any file.
    main->exportContext.mixInView = vesk::library::Id<vesk::library::MixTag> { 9999 };
    // Cleared first, so that a failure found afterwards can only come from this export.
    Probe::failures (*main).kept.reset();
    main->exportDeliverables (folder);
    // One failure is counted and not 18, because the take is read once before the files are made
    // and nothing after that read is tried.
    EXPECT_EQ (status(), "Export incomplete: 1 file(s) could not be made, 0 written to " + folder.getFullPathName()
                             + ". The take could not be opened: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".");
    EXPECT_FALSE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_EQ (vesk::countFolderItems (folder), 0);
    // Reported as every failed library call is: the flow that asks learns of it.
    ASSERT_TRUE (Probe::failures (*main).kept.has_value());
    EXPECT_EQ (Probe::failures (*main).kept->kind, vesk::library::FailureKind::gone);
}

// Sets or clears the folder's immutable flag, which refuses every new name in it even to root (who
// writes through permission bits); false where the flag cannot be set.
bool setImmutable (const juce::File& folder, bool on)
{
    // A read-only descriptor is enough for these calls. O_DIRECTORY makes the open fail when the
    // path is not a folder.
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the immutable bit is changed; the folder's other flags go back as they were read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // When reading the flags failed this call is skipped, so flags built from the initial 0 are
    // not written over the real ones.
    ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close (fd);
    return ok;
}

TEST_F (MainExport, AFolderThatRefusesNewFilesSaysTheSystemsReason)
{
    captureInView();
    main->setSize (1280, 880);
    Probe::pages (*main).show (CaptureComponent::exportPage);
    main->refreshExportReadiness();
    // Setting the flag takes root's rights and a file system that has it. Elsewhere the test is
    // skipped, as the case cannot be set up.
    if (! setImmutable (folder, true))
        GTEST_SKIP() << "the folder cannot be made immutable here (root on a file system that keeps the flag)";
    main->exportDeliverables (folder);
    // The status is copied and the flag taken off before the checks: an immutable folder cannot be
    // deleted, so it would outlast the test's data.
    const auto shown = status();
    ASSERT_TRUE (setImmutable (folder, false));
    keepSnapshot (*main, "export-permission-denied");

    // Every one of the 18 files is tried and counted, unlike a take that cannot be read, which
    // counts as one.
    EXPECT_TRUE (shown.startsWith ("Export incomplete: 18 file(s) could not be made, 0 written to " + folder.getFullPathName() + ". "))
        << shown;
    // The text ends with one file and its reason, not with a list of all 18.
    EXPECT_TRUE (shown.endsWith (".wav could not be written: permission denied.")) << shown;
    EXPECT_EQ (vesk::countFolderItems (folder), 0);
    EXPECT_EQ (Probe::exportTab (*main).status.getTooltip(), shown);
}

TEST_F (MainExport, AFailureShownOnTheExportPageReplacesTheReadinessUntilItsNextRefresh)
{
    captureInView();
    openLastTake();
    Probe::pages (*main).show (CaptureComponent::exportPage);
    main->refreshExportReadiness();
    ASSERT_EQ (status(), "All metadata complete - ready to export.");

    vesk::library::Failure failure;
    failure.kind = vesk::library::FailureKind::busy;
    // The failure is built by hand and reported while the Export page is the one shown, which is
    // why its text lands in this status line.
    Probe::reportFailure (*main, "The take could not be opened", failure);
    EXPECT_TRUE (status().startsWith ("The take could not be opened: ")) << status();
    EXPECT_EQ (Probe::exportTab (*main).status.getTooltip(), status());

    // The failure is not kept by the page: the next refresh writes the readiness over it.
    main->refreshExportReadiness();
    EXPECT_EQ (status(), "All metadata complete - ready to export.");
}
}

namespace
{
TEST_F (MainExport, SwitchingPackMakingLeavesTheMixersStripsAsTheyAre)
{
    captureInView();
    openLastTake();
    auto& mix = Probe::reviewTab (*main);
    ASSERT_EQ (mix.strips.size(), 2u);
    // Set without a notification, so the new gain exists only in the control. Strips made again
    // from stored values would lose it, which is what the last check looks for.
    mix.strips[0]->gain.setValue (-6.0, juce::dontSendNotification);

    Probe::setup (*main).packsToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (Probe::exportTab (*main).kindButtons[2].isVisible());
    ASSERT_EQ (mix.strips.size(), 2u);
    EXPECT_EQ (mix.strips[0]->gain.getValue(), -6.0) << "an unsaved strip change would have gone with a rebuild";
}
}

namespace
{
// The framework's own folder picker, open inside the main component.
juce::FileChooserDialogBox* openPicker()
{
    juce::FileChooserDialogBox* box = nullptr;
    // The picker opens some time after the click, so the modal component is asked for until it is
    // of the right type. The result of the wait is not used: after a timeout box is still null,
    // and callers must check for that.
    testwait::until ([&box] { return (box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; });
    return box;
}

// Searches depth first: a child is tested before its own children, and those before the next
// sibling. Without a condition the first component of type T is taken; null means there is none at
// any depth.
template <typename T>
T* childOf (juce::Component& parent, const std::function<bool (T&)>& wanted = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && (! wanted || wanted (*found)))
            return found;
        if (auto* inside = childOf<T> (*child, wanted))
            return inside;
    }
    return nullptr;
}

// Matches the button's whole text, case included, and gives null when no button has it.
juce::TextButton* buttonNamed (juce::Component& parent, const juce::String& text)
{
    return childOf<juce::TextButton> (parent, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}
}

TEST_F (MainExport, ANewFolderTypedInThePickerIsMadeAndExportedInto)
{
    main->setSize (1280, 880);
    captureInView();
    openLastTake();
    Probe::pages (*main).show (CaptureComponent::exportPage);
    main->refreshExportPage();
    ASSERT_TRUE (main->exportContext.irsLoaded);
    const auto parent = folder.getParentDirectory();

    // Opens the picker from the page's button and types into its file name field: a path with a
    // separator and Return goes to that folder, a plain name is the folder to export into.
    const auto typeInPicker = [this] (const juce::String& text, int key) -> juce::FileChooserDialogBox*
    {
        // The checks in this lambda are EXPECTs with early returns, because an ASSERT returns
        // nothing and cannot stand in a function that gives back a pointer. Callers stop on null
        // instead.
        EXPECT_TRUE (realinput::click (Probe::exportTab (*main).kindButtons[0]));
        auto* picker = openPicker();
        if (picker == nullptr)
            return nullptr;
        auto* browser = childOf<juce::FileBrowserComponent> (*picker);
        auto* name = browser != nullptr ? childOf<juce::TextEditor> (*browser, [] (juce::TextEditor& e) { return ! e.isReadOnly(); }) : nullptr;
        EXPECT_NE (name, nullptr);
        if (name == nullptr)
            return nullptr;
        EXPECT_TRUE (realinput::clickToType (*name));
        // The text is typed into the main component, which the picker is open inside, and reaches
        // the field that was just clicked. With 0 as the key no Return follows, and the text waits
        // for the Choose button.
        EXPECT_TRUE (realinput::type (*main, text, key));
        return picker;
    };

    auto* picker = typeInPicker (parent.getFullPathName() + "/", juce::KeyPress::returnKey);
    ASSERT_NE (picker, nullptr);
    auto* browser = childOf<juce::FileBrowserComponent> (*picker);
    ASSERT_NE (browser, nullptr);
    // The trailing separator made Return move the picker to that folder and left it open, so a
    // plain name typed next is taken as being inside it.
    EXPECT_EQ (browser->getRoot(), parent);
    auto* name = childOf<juce::TextEditor> (*browser, [] (juce::TextEditor& e) { return ! e.isReadOnly(); });
    // No click is needed here, as the name field still has the focus from the path typed before.
    ASSERT_TRUE (realinput::type (*main, "Cab day 2"));
    auto* choose = buttonNamed (*picker, "Choose");
    ASSERT_NE (choose, nullptr);
    EXPECT_TRUE (choose->isEnabled()) << "a folder that is not there yet can be chosen";
    auto* newFolder = buttonNamed (*picker, "New Folder");
    ASSERT_NE (newFolder, nullptr);
    EXPECT_TRUE (newFolder->isVisible()) << "the picker offers to make a folder";
    EXPECT_EQ (name->getText(), "Cab day 2");
    keepSnapshot (*main, "export-picker-new-folder-typed");

    // The picker is deleted when it closes. A SafePointer turns null at that moment, where a plain
    // pointer could not tell.
    juce::Component::SafePointer<juce::Component> open (picker);
    // This time the field holds a plain name, so the same key chooses the folder and closes the
    // picker.
    ASSERT_TRUE (realinput::press (*main, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (testwait::until ([&open] { return open == nullptr; }));
    const auto made = parent.getChildFile ("Cab day 2");
    ASSERT_TRUE (testwait::until ([this] { return status().contains ("exported to"); })) << status();
    // The typed folder did not exist before: choosing it made it, and the export then found it
    // empty.
    EXPECT_TRUE (made.isDirectory());
    EXPECT_EQ (status(), "18 files exported to " + made.getFullPathName());
    int wavs = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (made, true, "*.wav", juce::File::findFiles))
        wavs += entry.getFile().isAChildOf (made) ? 1 : 0;
    EXPECT_EQ (wavs, 18);
    keepSnapshot (*main, "export-into-new-folder");

    // A folder inside one that is not there is not made: the status says which is missing.
    picker = typeInPicker (parent.getFullPathName() + "/Not here/Cab day 3", 0);
    ASSERT_NE (picker, nullptr);
    // The same SafePointer now watches the second picker, since the first one is gone.
    open = picker;
    ASSERT_TRUE (realinput::click (*buttonNamed (*picker, "Choose")));
    ASSERT_TRUE (testwait::until ([&open] { return open == nullptr; }));
    // The status still shows the first export's success when the picker closes, so the wait is for
    // the refusal to replace it.
    ASSERT_TRUE (testwait::until ([this] { return status().startsWith ("Nothing was exported"); })) << status();
    EXPECT_EQ (status(), "Nothing was exported: the folder " + parent.getChildFile ("Not here").getFullPathName()
                             + " does not exist, so Cab day 3 cannot be made in it.");
    // Only the last folder of a path may be made. With its parent missing, neither of the two is
    // left on disk.
    EXPECT_FALSE (parent.getChildFile ("Not here").exists());
    keepSnapshot (*main, "export-parent-missing");
}
