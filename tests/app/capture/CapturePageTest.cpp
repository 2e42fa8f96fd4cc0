/*
 * Drives a whole CaptureComponent through its probe and checks what the user would see: layout,
 * page steps, takes, the channel editor, inputs, test noise, mic models and pictures. A test puts
 * state into the component or its library, acts through a button, a box or a direct call, and then
 * reads widgets, settings or stored values back. Clicks sent with triggerClick arrive later
 * through the message queue, so a testwait call stands between such a click and its check, while
 * box changes sent with sendNotificationSync take effect before the next line. Where a test writes
 * places, inputs or library rows directly, it goes through loadTakeList, giveInputs or a place
 * switch before it reads the widgets built from them.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/support/RealMouse.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/TextPrompt.h"
#include "persist/TakeInserters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Writes the component as a PNG into HALCYRA_SNAPSHOT_DIR when that is set, for looking at it.
void keepSnapshot (juce::Component& component, const char* name)
{
    // The snapshot is drawn before the environment is looked at, so the paint code runs in each
    // call even when no file is wanted. Scale 1.0 gives one pixel per unit of the component's
    // size.
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    // A fatal assertion returns from this helper alone: the test that called it is marked as
    // failed but goes on with its next line.
    ASSERT_FALSE (image.isNull());
    if (const char* folder = std::getenv ("HALCYRA_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile (name);
        // A juce::FileOutputStream on an existing file starts writing at its end. Without the
        // delete, a second run would append its PNG after the old one and viewers would go on
        // showing the old picture.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// getBounds is relative to the child's own parent, so the answer means something only when child
// is a direct child of parent.
bool inside (const juce::Component& child, const juce::Component& parent)
{
    return parent.getLocalBounds().contains (child.getBounds());
}
}

TEST_F (MainComponent, TheCapturePageLaysOutAtTheFullAndTheSmallestWindowSize)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    // The fixture's component opens on the Capture page. The visibility checks below rest on that,
    // since the toolbar is hidden behind the other pages.
    ASSERT_EQ (CaptureComponentProbe::pages (*main).shownIndex(), CaptureComponent::capturePage);
    EXPECT_EQ (tab.ready.labels, (std::array<std::string, 4> { "Device (Setup)", "Rig described", "Mics configured", "Levels set" }));

    // Both sizes are set on the same component, so the second pass also shows that a layout made
    // for the larger window shrinks properly. The name is the snapshot's file name.
    for (const auto& [w, h, name] : { std::tuple { 1280, 880, "capture-1280x880.png" }, std::tuple { 1040, 760, "capture-1040x760.png" } })
    {
        main->setSize (w, h);
        EXPECT_EQ (tab.getWidth(), w);
        // The list's type is spelled out because the members have different widget types, from
        // which no common pointer type could be deduced.
        for (auto* child : std::initializer_list<juce::Component*> { &tab.picture, &tab.cardList, &tab.ready, &tab.status, &tab.noiseButton,
                                                                     &tab.sweepLength, &tab.captureButton, &tab.prevNext })
            EXPECT_TRUE (inside (*child, tab)) << w << ": " << child->getBounds().toString();
        // getRight is x plus width, the first column past the component. Less-or-equal therefore
        // lets neighbours touch but not overlap.
        EXPECT_LE (tab.ready.getRight(), tab.status.getX());
        EXPECT_LE (tab.sweepLength.getRight(), tab.captureButton.getX());
        EXPECT_LE (tab.picture.getRight(), tab.cardList.getX());

        // The first grille place is on: its card shows, its switch does not; the others are offered.
        EXPECT_TRUE (tab.cards[0].isVisible());
        EXPECT_FALSE (tab.toolbar.switches[0].isVisible());
        EXPECT_TRUE (tab.toolbar.switches[1].isVisible());
        EXPECT_FALSE (tab.toolbar.switches[5].isEnabled()) << "the rear needs an open back";
        EXPECT_TRUE (tab.toolbar.isVisible());
        EXPECT_GT (tab.toolbar.getWidth(), 0);
        // The button stays off here while all four readiness flags, checked after the loop, are
        // false.
        EXPECT_FALSE (tab.captureButton.isEnabled());
        keepSnapshot (*main, name);
    }

    // No device has inputs here: that leads the status line, in amber.
    EXPECT_EQ (tab.status.getText(), "No audio input: choose a device in Setup (the gear).");
    EXPECT_EQ (tab.status.findColour (juce::Label::textColourId), captureui::kAmber);
    // The flags stand in the order of the labels checked at the top: device, rig, mics, levels.
    EXPECT_EQ (tab.ready.ok, (std::array<bool, 4> { false, false, false, false }));
}

TEST_F (MainComponent, SwitchingAPlaceOnShowsItsCardAndAskForItsModel)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    // triggerClick only posts the click, and the handler runs when the message queue is next
    // worked through. The wait on the next line is what lets the card appear at all.
    tab.toolbar.switches[4].triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return tab.cards[4].isVisible(); }));
    EXPECT_FALSE (tab.toolbar.switches[4].isVisible());
    EXPECT_EQ (tab.toolbar.getX(), CaptureComponentProbe::chain (*main).getRight() + 24) << "the toolbar follows the chain";
    // The last switch ends flush with the toolbar, so the switch that has just been hidden leaves
    // no empty space at the end.
    EXPECT_EQ (tab.toolbar.switches[5].getRight(), tab.toolbar.getWidth());
    EXPECT_TRUE (tab.cards[0].closeButton.isVisible()) << "two places on: each may go";
    // The bytes c2 b7 are the UTF-8 form of the middle dot. They go through CharPointer_UTF8
    // because juce::String expects plain ASCII from a bare char pointer. The space after the
    // escape matters too: a hex digit standing there would be read as part of it.
    EXPECT_EQ (tab.cards[4].title.getText(), juce::String (juce::CharPointer_UTF8 ("E \xc2\xb7 Room")));
    // The room place has no position on the cone, so its card leaves the radius row out.
    EXPECT_FALSE (tab.cards[4].radiusRow().isVisible());

    tab.cards[4].closeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return ! tab.cards[4].isVisible(); }));
    EXPECT_FALSE (tab.cards[0].closeButton.isVisible()) << "the only place on cannot be switched off";
}

TEST_F (MainComponent, AFailedTakeLoadSaysSoAndLeavesTheViewEmpty)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    vesk::library::Take missing;
    // No take with this id was put into the library, so the load fails with the kind "gone", whose
    // reason is built into the expected sentence below.
    missing.id = { 987654 };
    missing.number = 1;
    missing.source = "capture";
    // The list is replaced in memory, past the library. loadTake takes an index into this list, so
    // index 0 leads to the id that cannot be found.
    CaptureComponentProbe::takes (*main) = { missing };

    main->loadTake (0);
    const auto sentence = "The take could not be opened: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".";
    // The page keeps the sentence without the amber mark; with no audio input here, the line
    // says that first.
    EXPECT_EQ (CaptureComponentProbe::status (*main), sentence);
    EXPECT_FALSE (CaptureComponentProbe::warning (*main));
    EXPECT_EQ (tab.status.getText(), "No audio input: choose a device in Setup (the gear).");
    EXPECT_TRUE (CaptureComponentProbe::channelNames (*main).empty());
    EXPECT_TRUE (CaptureComponentProbe::reviewTab (*main).strips.empty());

    // On the Mix page the status label shows it. Inside nested batches both failures wait for the
    // outermost end, then show as two lines.
    CaptureComponentProbe::setNavFacts (*main, true, true);
    CaptureComponentProbe::takes (*main) = { missing };
    CaptureComponentProbe::pages (*main).show (CaptureComponent::mixPage);
    auto& mixStatus = CaptureComponentProbe::reviewTab (*main).hintLabel;
    main->loadTake (0);
    EXPECT_EQ (mixStatus.getText(), sentence);

    // Emptied by hand so that the text found at the end can only have come from the batches below,
    // not from the load just checked.
    mixStatus.setText ({}, juce::dontSendNotification);
    {
        // A batch ends when its object goes out of scope, so the braces decide when the sentences
        // appear. The inner one closes while outer is still alive, which is the moment the
        // emptiness check looks at.
        CaptureComponent::FailureBatch outer (*main);
        main->loadTake (0);
        {
            CaptureComponent::FailureBatch inner (*main);
            main->loadTake (0);
        }
        EXPECT_TRUE (mixStatus.getText().isEmpty()) << "the inner end shows nothing";
    }
    // The two sentences are equal and both are kept: a batch joins what it collected with line
    // breaks and does not drop repeats.
    EXPECT_EQ (mixStatus.getText(), sentence + "\n" + sentence);
}

// The first fact given to setNavFacts is that the rig is described, the second that the session
// has a take. With the rig alone the step to Mix is dimmed; with both it is plain.
TEST_F (MainComponent, ThePageStepsFollowTheRigAndTheTakes)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    CaptureComponentProbe::setNavFacts (*main, true, false);
    // JUCE keeps a component's alpha in 8 bits, so 0.45 comes back as 115 / 255, about 0.451. The
    // tolerance of 0.01 absorbs that rounding.
    EXPECT_NEAR (tab.prevNext.next.getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (tab.prevNext.next.getTooltip(), "Capture a take first");
    // Index 1 is the second readiness label. setNavFacts refreshes this row as well as the step
    // buttons.
    EXPECT_TRUE (tab.ready.ok[1]) << "Rig described";

    CaptureComponentProbe::setNavFacts (*main, true, true);
    EXPECT_NEAR (tab.prevNext.next.getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (tab.prevNext.next.getTooltip().isEmpty());
    tab.prevNext.next.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return CaptureComponentProbe::pages (*main).shownIndex() == CaptureComponent::mixPage; }));
    EXPECT_FALSE (tab.toolbar.isVisible()) << "the switches show only with the Capture page";
}

// Previous and next always switch pages, pressed with the mouse; a step the session has not
// reached is only dimmed, with a tooltip, and the Session page says what is missing.
TEST_F (MainComponent, PreviousAndNextSwitchEvenWhenDimmed)
{
    using Probe = CaptureComponentProbe;
    main->setSize (1280, 880);
    // The real mouse needs a native window to hit, which the other tests do without. The wait for
    // isShowing below makes sure the window is up before the first click is aimed at a button.
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    auto& pages = Probe::pages (*main);
    auto& session = Probe::sessionTab (*main).footer;
    auto& capture = Probe::captureTab (*main).prevNext;

    Probe::setNavFacts (*main, false, false);
    pages.show (CaptureComponent::sessionPage);
    EXPECT_NEAR (session.next.getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (session.next.getTooltip(), "Describe the cabinet on the Session page first");
    EXPECT_TRUE (session.caption.isVisible());
    EXPECT_EQ (session.caption.getText(), "Fill in the fields in red to go on to Capture.");
    EXPECT_LE (session.caption.getRight(), session.next.getX()) << "the caption stands before the button";
    keepSnapshot (Probe::sessionTab (*main), "session-rig-incomplete.png");
    // Unlike triggerClick, this goes through the mouse, so a button that is disabled or covered
    // would not react. The page is checked on the next line without a wait, so the click has to be
    // handled by the time the call returns.
    ASSERT_TRUE (realmouse::click (session.next));
    EXPECT_EQ (pages.shownIndex(), CaptureComponent::capturePage) << "a dimmed next still switches";

    EXPECT_NEAR (capture.next.getAlpha(), 0.45f, 0.01f) << "no take yet";
    ASSERT_TRUE (realmouse::click (capture.next));
    EXPECT_EQ (pages.shownIndex(), CaptureComponent::mixPage) << "Mix opens while the session has no take";

    // The Mix page is in front at this point. The Session footer can still be checked because its
    // alpha, tooltip and caption are brought up to date behind another page, and isVisible reports
    // a component's own flag, not whether its parents show.
    Probe::setNavFacts (*main, true, false);
    EXPECT_NEAR (session.next.getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (session.next.getTooltip().isEmpty());
    EXPECT_FALSE (session.caption.isVisible()) << "a complete rig needs no caption";
}

namespace
{
// An IR mix of two imported files in the session in view, and a captured take with one grille mic.
void addTakes (CaptureComponent& main)
{
    using namespace vesk::library;
    auto& library = CaptureComponentProbe::library (main);
    // Needs an open session: the optional is used without a check.
    const auto session = CaptureComponentProbe::currentSession (main)->id;
    // An error inside the lambda comes back in made, so the assertion at the end can print the
    // library's own message.
    auto made = library.guard ("test takes", [&library, session]
    {
        const auto mix = insertTake (library, session, 1, std::nullopt, "file_import", 1700000000000, "v0.4.0", std::nullopt, std::nullopt);
        // Every channel holds an IR: a take whose channel has none does not open.
        const std::vector<float> ir { 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        // The file name becomes the channel's label without its extension, and the channel number
        // becomes its IR number: channel 1 with "Cab A.wav" is listed as "mic1 Cab A (IR 1)".
        insertChannelAudio (library, insertTakeChannel (library, mix, 1, std::nullopt, std::nullopt, std::string ("Cab A.wav"), {}), "ir", 48000, ir);
        insertChannelAudio (library, insertTakeChannel (library, mix, 2, std::nullopt, std::nullopt, std::string ("Cab B.wav"), {}), "ir", 48000, ir);
        const auto take = insertTake (library, session, 2, std::nullopt, "capture", 1700000000000, "v0.4.0",
                                      std::string ("Test Interface"), std::nullopt);
        ChannelPlacement placement;
        // Three decimals on purpose: the channel editor shows 12.35, so a save that wrote the
        // shown text back would lose the stored 12.346 and be noticed.
        placement.radiusMm = 12.346;
        placement.aimDeg = 15.0;
        // 50.8 mm is exactly 2 inches, and the unit below says inches. The session works in
        // centimetres, so the editor shows 5.1, from 5.08, until the distance is edited.
        placement.distanceMm = 50.8;
        placement.distanceUnit = std::string ("in");
        placement.angleDeg = 90.0;
        // The input number 3 and the absent mic model are what give this channel the label "mic1 ?
        // (in3)".
        insertChannelAudio (library, insertTakeChannel (library, take, 1, std::string ("grille_a"), 3, std::nullopt, placement), "ir", 48000, ir);
    });
    ASSERT_TRUE (made) << made.failure().message;
}

// Looks through the open windows afresh on each call and gives null when no channel editor is
// among them. The tests can therefore poll it both for the dialog opening and for its closing,
// without holding a pointer to a deleted window.
juce::DialogWindow* editorWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->getName().startsWith ("Edit channel"))
                return window;
    return nullptr;
}

// Finds direct children only, in the parent's child order, so an index stands for a field's place
// in the dialog. The label inside a combo box is that box's child, not the panel's, and is left
// out.
template <typename T>
std::vector<T*> childrenOfType (juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
    return found;
}
}

TEST_F (MainComponent, TakesAreListedNamedAndAnIrOfAnIrMixCanBeRemoved)
{
    // The rows go straight into the library, so the component knows nothing of them until
    // loadTakeList reads them.
    addTakes (*main);
    main->loadTakeList (std::nullopt, false);
    auto& review = CaptureComponentProbe::reviewTab (*main);
    EXPECT_EQ (review.takePicker.getNumItems(), 2);
    // Combo box ids start at 1, since JUCE uses 0 for "nothing selected", while the item index on
    // the next line and the index given to loadTake start at 0. Id 2 is therefore the take at
    // index 1.
    EXPECT_EQ (review.takePicker.getSelectedId(), 2) << "the last take is current";
    EXPECT_TRUE (review.takePicker.getItemText (0).startsWith ("Take 1 - IR mix   "));

    main->loadTake (0);
    EXPECT_EQ (CaptureComponentProbe::channelNames (*main), (std::vector<std::string> { "mic1 Cab A (IR 1)", "mic2 Cab B (IR 2)" }));
    ASSERT_EQ (review.strips.size(), 2u);

    // This only opens the question. The channel goes once the box is answered with 1.
    main->confirmDeleteChannel (0);
    auto* box = CaptureComponentProbe::removeWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Remove the IR");
    EXPECT_EQ (box->getDescription(), "Remove the IR. Remove mic1 Cab A (IR 1) from Take 1 - IR mix? Its IR goes with it - this cannot be undone.");
    answer (box, 1);
    // The mic number is the position in the take and closes up after a removal, while the IR
    // number stays as stored: what was "mic2 Cab B (IR 2)" is now "mic1 Cab B (IR 2)".
    EXPECT_EQ (CaptureComponentProbe::channelNames (*main), (std::vector<std::string> { "mic1 Cab B (IR 2)" }));
    EXPECT_EQ (review.strips.size(), 1u);

    // A captured take keeps every channel: no question.
    main->loadTake (1);
    EXPECT_EQ (CaptureComponentProbe::channelNames (*main), (std::vector<std::string> { "mic1 ? (in3)" }));
    main->confirmDeleteChannel (0);
    EXPECT_EQ (CaptureComponentProbe::removeWindow (*main), nullptr);
}

// A take whose IRs differ in length opens with every IR as long as the longest, its tail silent;
// the Mix page's status line is emptied and the session lists are refreshed with the take chooser.
TEST_F (MainComponent, ATakeOpensWithItsIrsOfOneLengthAndAFreshStatusLine)
{
    using namespace vesk::library;
    using Probe = CaptureComponentProbe;
    auto& library = Probe::library (*main);
    const auto session = Probe::currentSession (*main)->id;
    // Three and six samples, all powers of two. A float holds these exactly, so the vectors can be
    // compared for equality without a tolerance.
    const std::vector<float> shortIr { 1.0f, 0.5f, 0.25f }, longIr { 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f };
    auto made = library.guard ("test take", [&]
    {
        const auto mix = insertTake (library, session, 1, std::nullopt, "file_import", 1700000000000, "v0.4.0", std::nullopt, std::nullopt);
        // The shorter IR is the first channel. Were the length taken from the first channel
        // instead of the longest, the second IR would be cut to three samples.
        insertChannelAudio (library, insertTakeChannel (library, mix, 1, std::nullopt, std::nullopt, std::string ("Short.wav"), {}), "ir", 48000, shortIr);
        insertChannelAudio (library, insertTakeChannel (library, mix, 2, std::nullopt, std::nullopt, std::string ("Long.wav"), {}), "ir", 48000, longIr);
    });
    ASSERT_TRUE (made) << made.failure().message;

    auto& hint = Probe::reviewTab (*main).hintLabel;
    hint.setText ("Playing the mix - turn the mixer knobs to hear changes live.", juce::dontSendNotification);
    // What the lists show is rebuilt from the loaded sessions when the chooser is filled.
    Probe::sessions (*main).front().name = "Named in memory";
    main->loadTakeList (std::nullopt, false);
    // The new name was written only into the loaded sessions. Finding it here shows that filling
    // the chooser rebuilds the list from memory and does not read the names from the library
    // again.
    EXPECT_EQ (Probe::sessionTab (*main).sessionList.rows().front().name, "Named in memory");
    main->loadTake (0);

    const auto& irs = Probe::channelIrs (*main);
    ASSERT_EQ (irs.size(), 2u);
    EXPECT_EQ (irs[0], (std::vector<float> { 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f })) << "padded with silence to the longest";
    EXPECT_EQ (irs[1], longIr) << "the longer IR is not cut to the first one's length";
    EXPECT_TRUE (hint.getText().isEmpty()) << "the status line itself is emptied";

    // A captured take whose rig cannot be read opens all the same and says so on the line.
    library.db.exec ("PRAGMA foreign_keys = OFF");
    auto lost = library.guard ("test take", [&]
    {
        const auto take = insertTake (library, session, 2, std::nullopt, "capture", 1700000000000, "v0.4.0", std::string ("Box"),
                                      Id<RigTag> { 9999 });
        ChannelPlacement placement;
        placement.radiusMm = 20.0;
        placement.aimDeg = 0.0;
        placement.angleDeg = 90.0;
        insertChannelAudio (library, insertTakeChannel (library, take, 1, std::string ("grille_a"), 1, std::nullopt, placement), "ir", 48000,
                            shortIr);
    });
    // Switching enforcement back on does not check rows that are already there, so the take keeps
    // its dangling rig id while later writes are held to the rule again.
    library.db.exec ("PRAGMA foreign_keys = ON");
    ASSERT_TRUE (lost) << lost.failure().message;
    // The line under test belongs to the Mix page, so that page has to be in front before the load
    // reports its trouble there.
    Probe::pages (*main).show (CaptureComponent::mixPage);
    main->loadTakeList (std::nullopt, false);
    main->loadTake (1);
    EXPECT_TRUE (hint.getText().startsWith ("The take's rig could not be read: ")) << hint.getText();
}

TEST_F (MainComponent, TheChannelEditorWritesOnlyWhatWasChanged)
{
    addTakes (*main);
    main->loadTakeList (std::nullopt, false);
    main->loadTake (1);
    main->showChannelEditor (0);
    // The helper is polled because the dialog need not be up when showChannelEditor returns. The
    // assertion stops the test before a null window is used.
    ASSERT_TRUE (testwait::until ([] { return editorWindow() != nullptr; }));
    auto* window = editorWindow();
    EXPECT_EQ (window->getName(), "Edit channel 1");
    auto* panel = window->getContentComponent();
    ASSERT_NE (panel, nullptr);
    const auto editors = childrenOfType<juce::TextEditor> (*panel);
    const auto buttons = childrenOfType<juce::TextButton> (*panel);
    // Editors 0, 1 and 2 are radius, aim and distance, and button 0 saves. The counts are asserted
    // first because the lines below go by index.
    ASSERT_EQ (editors.size(), 3u);
    ASSERT_EQ (buttons.size(), 2u);
    // Numbers are shown rounded and without trailing zeros: 12.346 becomes 12.35, and 15.0 becomes
    // 15.
    EXPECT_EQ (editors[0]->getText(), "12.35");
    EXPECT_EQ (editors[1]->getText(), "15");
    EXPECT_EQ (editors[2]->getText(), "5.1") << "the session's unit is centimetres";

    // An aim that is not a number keeps the dialog open, writes nothing and says why.
    editors[1]->setText ("abc");
    buttons[0]->triggerClick();
    // The dialog is meant to stay open, so there is no closing to wait for. Running the queue
    // through delivers the click before the checks.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (editors[1]->findColour (juce::TextEditor::outlineColourId), juce::Colours::red);
    ASSERT_NE (editorWindow(), nullptr);
    // Stays empty when no label carries the message, so the comparison below fails and prints what
    // was found instead.
    juce::String said;
    for (auto* label : childrenOfType<juce::Label> (*panel))
        if (label->getText().contains ("is not a number"))
            said = label->getText();
    EXPECT_EQ (said, "Aim, degrees: \"abc\" is not a number - it stays 15.");
    keepSnapshot (*window, "channel-editor-not-a-number.png");

    // An aim beyond what it allows is set to its end, as every number field does, and said.
    editors[1]->setText ("95");
    // Typed in the session's centimetres: 10 is stored as 100 mm. Editing the distance also
    // replaces the stored unit "in" with "cm".
    editors[2]->setText ("10");
    buttons[0]->triggerClick();
    // Once the dialog has closed, window, panel, editors and buttons point to deleted components
    // and must not be used. What follows reads the main component alone.
    ASSERT_TRUE (testwait::until ([] { return editorWindow() == nullptr; }));
    EXPECT_EQ (CaptureComponentProbe::reviewTab (*main).hintLabel.getText(), "Aim, degrees: 95 is more than it allows - set to 90.");
    const auto& channel = CaptureComponentProbe::channels (*main).at (0);
    EXPECT_DOUBLE_EQ (*channel.placement.aimDeg, 90.0);
    EXPECT_DOUBLE_EQ (*channel.placement.radiusMm, 12.346) << "an untouched field keeps the stored value";
    EXPECT_DOUBLE_EQ (*channel.placement.distanceMm, 100.0);
    EXPECT_EQ (*channel.placement.distanceUnit, "cm");
    // The strip is relabelled from the new placement.
    const auto& strips = CaptureComponentProbe::reviewTab (*main).strips;
    ASSERT_EQ (strips.size(), 1u);
    EXPECT_TRUE (strips[0]->getTooltip().contains ("Center Cap r12.35 10cm")) << strips[0]->getTooltip();
}

// A typed model is added and the channel takes the id the add gave, even when the fresh list no
// longer holds that name; after Save the spectrum's legend names the channel anew.
TEST_F (MainComponent, TheChannelEditorKeepsTheAddedModelsIdAndRefreshesTheLegend)
{
    using Probe = CaptureComponentProbe;
    addTakes (*main);
    main->loadTakeList (std::nullopt, false);
    main->loadTake (1);
    // A reference, so the checks after the save see the refreshed legend. A copy taken here would
    // keep the old name.
    auto& legend = Probe::reviewTab (*main).spectrum.legend;
    ASSERT_FALSE (legend.empty());
    EXPECT_TRUE (legend[0].name.starts_with ("mic1 ? (in3)")) << legend[0].name;

    // The library files the new name under another spelling, so a search by the typed name fails.
    Probe::library (*main).db.exec ("CREATE TEMP TRIGGER respelled AFTER INSERT ON main.mic_model BEGIN "
                                    "UPDATE main.mic_model SET name = NEW.name || ' (filed)' WHERE id = NEW.id; END");
    main->showChannelEditor (0);
    ASSERT_TRUE (testwait::until ([] { return editorWindow() != nullptr; }));
    auto* panel = editorWindow()->getContentComponent();
    // The typed text matches no listed model, which makes the save add one. No notification is
    // sent: the text is picked up when the first button is pressed.
    childrenOfType<juce::ComboBox> (*panel).at (0)->setText ("Brand New 7", juce::dontSendNotification);
    childrenOfType<juce::TextButton> (*panel).at (0)->triggerClick();
    ASSERT_TRUE (testwait::until ([] { return editorWindow() == nullptr; }));

    const auto& channel = Probe::channels (*main).at (0);
    const auto& models = Probe::micModels (*main);
    // Searched under the respelled name, as the trigger has changed the row by the time the list
    // is read again.
    const auto added = std::find_if (models.begin(), models.end(), [] (const auto& m) { return m.name == "Brand New 7 (filed)"; });
    ASSERT_NE (added, models.end());
    // A channel left without a model gives a default id here, so the check fails with a message
    // instead of reading an empty optional.
    EXPECT_EQ (channel.placement.micModel.value_or (vesk::library::Id<vesk::library::MicModelTag> {}).value, added->id)
        << "the channel keeps the model it was given";
    ASSERT_FALSE (legend.empty());
    EXPECT_TRUE (legend[0].name.starts_with ("mic1 Brand New 7 (filed) (in3)")) << "the legend names the new model: " << legend[0].name;
}

TEST_F (MainComponent, TakingAnotherPlacesInputAsksFirstThenSwapsAndRemembersBoth)
{
    using Probe = CaptureComponentProbe;
    auto& tab = Probe::captureTab (*main);
    auto& places = Probe::places (*main);
    // Mic A is on from the start and Mic B has to be on as well, or its claim to an input would
    // not count.
    places[1].on = true;
    // One entry per place, holding an input counted from 0, or -1 for none. The boxes, messages
    // and settings count from 1, so A's 0 is shown as "In 1" and B's 1 as "In 2".
    Probe::inputs (*main) = { 0, 1, -1, -1, -1, -1 };
    Probe::giveInputs (*main, 4);
    EXPECT_EQ (tab.cards[0].inputBox.getText(), juce::String (juce::CharPointer_UTF8 ("In 1")));
    // An input held by another place carries that place's letter in the list; the place's own
    // input, checked above, is shown without one.
    EXPECT_EQ (tab.cards[0].inputBox.getItemText (2), juce::String (juce::CharPointer_UTF8 ("In 2 \xc2\xb7 B")));

    // B asks for A's input: the box goes back to B's own input while the question is open.
    tab.cards[1].inputBox.setSelectedId (1, juce::sendNotificationSync);
    // The question can be read at once because sendNotificationSync ran the box's handler before
    // returning.
    auto* box = Probe::inputQuestion (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "In 1 is on Mic A. Give it to Mic B?");
    EXPECT_EQ (tab.cards[1].inputBox.getSelectedId(), 2);
    EXPECT_EQ (Probe::inputs (*main)[1], 1);

    answer (box, 1);
    // The two places trade inputs, so neither ends up without one: A goes from 0 to 1 and B from 1
    // to 0.
    EXPECT_EQ (Probe::inputs (*main), (std::array<int, 6> { 1, 0, -1, -1, -1, -1 }));
    EXPECT_EQ (Probe::status (*main), "In 1 moved from Mic A to Mic B; Mic A now has In 2");
    EXPECT_TRUE (Probe::warning (*main));
    auto& settings = Probe::settings (*main);
    // Saved counting from 1 under the place's key, so A's index 1 is written as "2". That leaves
    // "0" free to mean a chosen "No input", while a missing key, as for place C, means nothing was
    // remembered.
    EXPECT_EQ (settings.getValue ("input.grille_a"), "2");
    EXPECT_EQ (settings.getValue ("input.grille_b"), "1");
    EXPECT_FALSE (settings.containsKey ("input.grille_c"));

    // A question that no longer matches the places is dropped.
    tab.cards[1].inputBox.setSelectedId (2, juce::sendNotificationSync);
    box = Probe::inputQuestion (*main);
    ASSERT_NE (box, nullptr);
    // Changes the state behind the open question. Accepting it afterwards must not swap anything,
    // as A no longer takes part.
    places[0].on = false;
    answer (box, 1);
    EXPECT_EQ (Probe::inputs (*main), (std::array<int, 6> { 1, 0, -1, -1, -1, -1 }));

    // "No input" needs no question and is remembered as a choice.
    places[0].on = true;
    tab.cards[0].inputBox.setSelectedId (100001, juce::sendNotificationSync);
    EXPECT_EQ (Probe::inputQuestion (*main), nullptr);
    EXPECT_EQ (Probe::inputs (*main)[0], -1);
    // Inputs holds -1 both for a place that was never given an input and for one set to "No
    // input". This flag tells the two apart.
    EXPECT_TRUE (Probe::noInputChosen (*main)[0]);
    EXPECT_EQ (settings.getValue ("input.grille_a"), "0");
}

TEST_F (MainComponent, TheNoiseToggleSwitchesTheEngineAndItsCaption)
{
    using Probe = CaptureComponentProbe;
    // The page is not on screen here, so a tick of the running timer would silence the noise
    // between a click and the look at it; the test ticks by itself.
    main->stopTimer();
    auto& tab = Probe::captureTab (*main);
    EXPECT_EQ (tab.noiseButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6  Play noise")));
    tab.noiseButton.triggerClick();
    // Waits on the engine's own flag, not on the button, so the test shows that the click reached
    // the audio side.
    ASSERT_TRUE (testwait::until ([&] { return Probe::engine (*main).testNoise.load(); }));
    EXPECT_EQ (tab.noiseButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0  Stop the noise")));
    EXPECT_EQ (tab.noiseButton.fill, juce::Colour (0xff6f58c9u));
    tab.noiseButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return ! Probe::engine (*main).testNoise.load(); }));
    EXPECT_EQ (tab.noiseButton.fill, juce::Colour (0xff9778ffu));

    // Behind another page the next tick silences it and shows the toggle off.
    tab.noiseButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return Probe::engine (*main).testNoise.load(); }));
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    // With the timer stopped, this single tick stands in for it. Its effect is checked directly,
    // with no wait.
    Probe::tick (*main);
    EXPECT_FALSE (Probe::engine (*main).testNoise.load());
    EXPECT_FALSE (tab.noiseButton.getToggleState());
    EXPECT_EQ (tab.noiseButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6  Play noise")));
}

TEST_F (MainComponent, TheLastPlaceOnCannotBeSwitchedOff)
{
    using Probe = CaptureComponentProbe;
    auto& tab = Probe::captureTab (*main);
    auto& places = Probe::places (*main);
    places[5].on = true; // the rear with a closed back is not counted
    tab.cards[0].closeButton.triggerClick();
    // Nothing is expected to change, so there is no condition to poll for. Once the queue has run
    // through, the refused click has been handled and the place can be checked.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_TRUE (places[0].on);

    tab.toolbar.switches[1].triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return places[1].on; }));
    // Called directly, so card 0 is selected before its close button is pressed. Without this, the
    // last check would pass on a card that was never selected.
    tab.cards[0].onClick();
    tab.cards[0].closeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return ! places[0].on; }));
    EXPECT_TRUE (places[1].on);
    EXPECT_FALSE (tab.cards[0].selected) << "switching the selected place off leaves none selected";
}

TEST_F (MainComponent, TheGateRefusesWithoutARunningDeviceOrASession)
{
    using Probe = CaptureComponentProbe;
    // With a session open, the first refusal can only be about the device. After the reset below
    // the device is still not running, yet the session is what gets named, so the gate checks the
    // session first.
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    main->tryCapture();
    EXPECT_EQ (Probe::status (*main), "No audio device is running.");
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_FALSE (Probe::running (*main));

    Probe::currentSession (*main).reset();
    main->tryCapture();
    EXPECT_EQ (Probe::status (*main), "No session is open: create or open one in the header first.");
    EXPECT_TRUE (Probe::warning (*main));
}

TEST_F (MainComponent, AddModelAsksForANameAndGivesTheNewModelToThePlace)
{
    using Probe = CaptureComponentProbe;
    auto& box = Probe::captureTab (*main).cards[0].modelBox;
    // Gives null while nothing is modal or the modal component is of another type, so it can be
    // polled until the prompt is up.
    const auto modal = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };

    box.setSelectedId (CaptureComponent::kAddModelId, juce::sendNotificationSync);
    ASSERT_TRUE (testwait::until ([&] { return modal() != nullptr; }));
    EXPECT_EQ (box.getText(), "") << "the box shows the place's model again while the prompt is open";
    auto* prompt = modal();
    EXPECT_EQ (prompt->getName(), "Add a mic model");
    // The spaces around the name are there to be trimmed: the place gets "Homemade Ribbon".
    prompt->getTextEditor ("text")->setText ("  Homemade Ribbon ");
    answer (prompt, korvell::appkit::kPromptOk);
    EXPECT_EQ (Probe::places (*main)[0].model, "Homemade Ribbon");
    EXPECT_EQ (box.getText(), "Homemade Ribbon");

    // A taken name in another case is refused by the library and changes nothing.
    Probe::places (*main)[0].model.clear();
    box.setSelectedId (CaptureComponent::kAddModelId, juce::sendNotificationSync);
    ASSERT_TRUE (testwait::until ([&] { return modal() != nullptr; }));
    prompt = modal();
    prompt->getTextEditor ("text")->setText ("homemade ribbon");
    answer (prompt, korvell::appkit::kPromptOk);
    // The model was cleared before the prompt opened, so an empty value here shows that the
    // refused name was not given to the place.
    EXPECT_EQ (Probe::places (*main)[0].model, "");
    EXPECT_EQ (Probe::status (*main), "The model was not added: the name is taken.");

    // A name over the limit: the library's rule refuses it, and the line says the limit.
    box.setSelectedId (CaptureComponent::kAddModelId, juce::sendNotificationSync);
    ASSERT_TRUE (testwait::until ([&] { return modal() != nullptr; }));
    prompt = modal();
    // 201 characters, one more than the library allows.
    prompt->getTextEditor ("text")->setText (juce::String::repeatedString ("m", 201));
    answer (prompt, korvell::appkit::kPromptOk);
    EXPECT_EQ (Probe::places (*main)[0].model, "");
    EXPECT_EQ (Probe::status (*main),
               "The model was not added: one of the library's rules does not allow it (a model name has at most 200 characters).");
}

TEST_F (MainComponent, ThePicturesAndCardsFollowThePlaces)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    auto& places = CaptureComponentProbe::places (*main);
    main->setSize (1280, 880);
    // Written straight into the places while B, C and E are still off. Switching them on further
    // down brings the values into the picture and the cards.
    places[0].model = "SM57";
    places[1].model = "Zorblax 9"; // not in the catalogue: its kind's generic drawing
    places[1].radiusMm = 60;
    places[1].aimDeg = 29.6;
    places[1].distanceMm = 25;
    places[2].model = "U87";
    places[2].radiusMm = 100;
    places[4].distanceMm = 900;
    // Plain auto makes a copy, so before keeps the picture with B, C and E off even though the
    // switches below have it drawn again.
    const auto before = tab.picture.svg();
    EXPECT_TRUE (before.ends_with ("</svg>\n"));
    EXPECT_EQ (before.find ("#f06292"), std::string::npos) << "place C is off and not drawn";

    for (const int place : { 1, 2, 4 })
    {
        tab.toolbar.switches[static_cast<std::size_t> (place)].triggerClick();
        ASSERT_TRUE (testwait::until ([&tab, place] { return tab.cards[static_cast<std::size_t> (place)].isVisible(); })) << place;
    }
    const auto& svg = tab.picture.svg();
    EXPECT_TRUE (svg.ends_with ("</svg>\n"));
    EXPECT_NE (svg.find ("The speaker from the front"), std::string::npos);
    EXPECT_NE (svg.find ("The speaker from the side"), std::string::npos);
    EXPECT_NE (svg.find ("#f06292"), std::string::npos) << "place C is drawn in its colour";
    // Place E was set to 900 mm, which the picture writes in centimetres.
    EXPECT_NE (svg.find ("90 cm"), std::string::npos) << "the room mic's distance";
    EXPECT_NE (SvgView::parseSvg (svg), nullptr);
    EXPECT_GT (tab.picture.viewWidth, 0.0f);

    // Each card draws its own microphone lying across its box, in its colour; the room place has
    // no model yet and shows the dimmed outline.
    EXPECT_NE (tab.cards[0].glyphSvg.find ("translate(55 20)"), std::string::npos);
    EXPECT_EQ (tab.cards[0].glyphOpacity, 1.0f);
    EXPECT_NE (tab.cards[1].glyphSvg.find ("#4fc3f7"), std::string::npos);
    EXPECT_NE (tab.cards[1].glyphSvg, tab.cards[2].glyphSvg);
    EXPECT_NE (tab.cards[4].glyphSvg.find ("stroke-dasharray"), std::string::npos);
    EXPECT_EQ (tab.cards[4].glyphOpacity, 0.35f);
    // The four places that are on; D and F are off throughout and are left out.
    for (const int place : { 0, 1, 2, 4 })
        EXPECT_NE (tab.cards[static_cast<std::size_t> (place)].glyph, nullptr) << place;
    keepSnapshot (*main, "capture-places.png");

    // The wait is itself the check: the colour of place C has to vanish from the picture, and the
    // message is printed if it never does.
    tab.cards[2].closeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return tab.picture.svg().find ("#f06292") == std::string::npos; }))
        << "a place switched off leaves the picture";
}

TEST_F (MainComponent, ValueRowsAndTheScanRowFollowThePlace)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    auto& places = CaptureComponentProbe::places (*main);
    places[0].radiusMm = 60;
    places[0].aimDeg = 0;
    places[0].distanceMm = 320;
    places[0].scan = { true, 20, -1, 0 };
    places[4].distanceMm = 2500;
    // The values above were written directly into the places. Switching the room place on also
    // makes card A and the scan row take them up.
    tab.toolbar.switches[4].triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return tab.cards[4].isVisible(); }));

    const auto& row = tab.scanRows[0];
    EXPECT_EQ (row.summary, "r 60 mm \xc2\xb7 on-axis");
    // With 20 mm steps from 0, the radius of 60 is reached after three steps, 0, 20, 40, 60, and
    // so is the fourth position.
    EXPECT_EQ (row.caption.getText(), "4 of 8") << "0 to the edge of a 12-inch cone in 20 mm steps";
    EXPECT_TRUE (row.caption.isVisible());

    auto& card = tab.cards[0];
    // Place A holds 320 mm, which is beyond the slider's end, so the row shows 300. The room card
    // below has a longer range, up to 5000, and shows its 2500 unchanged.
    EXPECT_EQ (card.distanceRow().editor.getText(), "300") << "a grille distance is shown at most 300 mm";
    EXPECT_EQ (card.distanceRow().slider.getMaximum(), 300.0);
    EXPECT_EQ (card.angleRow().slider.getMaximum(), 60.0);
    EXPECT_EQ (card.angleRow().editor.getText(), "0") << "the turn toward the cap, not the place on the cone";
    EXPECT_EQ (card.distanceRow().slider.getTooltip(), "From the mic's tip to the grille cloth");
    EXPECT_EQ (tab.cards[4].distanceRow().editor.getText(), "2500");
    EXPECT_EQ (tab.cards[4].distanceRow().slider.getMaximum(), 5000.0);
    EXPECT_EQ (tab.cards[4].distanceRow().slider.getTooltip(), "From the mic to the cab");

    places[0].aimDeg = 29.6;
    places[0].scan.endMm = 500; // beyond the edge: cut to it
    // Switching the room place off serves as the refresh this time, so that the new aim and scan
    // end reach the row. row is a reference and shows the update.
    tab.cards[4].closeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return ! tab.cards[4].isVisible(); }));
    // The aim of 29.6 is rounded to whole degrees for the summary, and an aim of 0 was written as
    // "on-axis" above.
    EXPECT_EQ (row.summary, "r 60 mm \xc2\xb7 turned 30\xc2\xb0 to the cap");
    // The same count as before shows that the end at 500 mm was cut to the cone's edge. Uncut, 20
    // mm steps would have given far more than eight positions.
    EXPECT_EQ (row.caption.getText(), "4 of 8");
}
