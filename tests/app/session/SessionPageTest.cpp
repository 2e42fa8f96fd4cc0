/*
 * Drives a whole main component by firing the callbacks its widgets would fire, answering the
 * windows that open, then comparing three views of the outcome: the session lists in memory, what
 * the widgets show, and what is read back from the library. Several tests write to the library
 * directly to play another window, which leaves the lists in memory stale until the session menu's
 * refresh or a failed action reads them again. The long-name test goes through real clicks and
 * keys instead of callbacks. The closing table of name limits needs no component at all.
 */
#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealInput.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/TextPrompt.h"
#include "kit/sql/Statement.h"
#include "persist/DeletedSessions.h"
#include "persist/NameLimit.h"
#include "persist/RigQueries.h"
#include "persist/RigSave.h"
#include "persist/SessionOps.h"
#include "persist/SessionReads.h"

#include <algorithm>

// The Session page and the header's session actions on a main component under Xvfb: sessions are
// created, renamed, deleted, restored and deleted forever, and the page's values reach the library.
namespace
{
using Probe = CaptureComponentProbe;
using SessionId = vesk::library::Id<vesk::library::SessionTag>;

// The accessors dereference main on each call and hand out references into it, so none may be used
// after a test resets main. current() also needs a session to be open.
class SessionPage : public MainComponent
{
protected:
    vesk::library::Library& library() { return Probe::library (*main); }
    SessionTab& tab() { return Probe::sessionTab (*main); }
    vesk::ui::AppHeader& header() { return Probe::header (*main); }
    SessionId current() { return Probe::currentSession (*main)->id; }

    // Answers the open name prompt with OK and the text.
    void answerPrompt (const juce::String& text)
    {
        // An ASSERT in this helper leaves only the helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE (testwait::until ([this] { return Probe::sessionPrompt (*main) != nullptr; }));
        auto* prompt = Probe::sessionPrompt (*main);
        prompt->getTextEditor ("text")->setText (text);
        answer (prompt, korvell::appkit::kPromptOk);
    }

    // Keeps the order of the sessions in memory, which is also the row order that onDelete and
    // onSessionChosen index into.
    std::vector<std::string> liveNames()
    {
        std::vector<std::string> names;
        for (const auto& session : Probe::sessions (*main))
            names.push_back (session.name);
        return names;
    }

    std::vector<juce::String> listNames()
    {
        std::vector<juce::String> names;
        for (const auto& row : tab().sessionList.rows())
            names.push_back (row.name);
        return names;
    }

    // Gives the row index for the page and header callbacks. An unknown name yields the row count,
    // one past the last row, so the session must already be in the list in memory.
    int rowOf (const std::string& name)
    {
        // One local copy supplies both iterators; two calls of liveNames() would give iterators
        // into different vectors.
        const auto names = liveNames();
        return static_cast<int> (std::find (names.begin(), names.end(), name) - names.begin());
    }

    // Inserts straight into the library, so the page does not list the session until
    // onBeforeSessionMenu() reads the list again. The author "Jo" is what later checks expect to
    // find untouched.
    SessionId addSession (const std::string& name)
    {
        auto made = library().guard ("test", [&] { return vesk::library::insertSession (library(), name, "Jo", "cm"); });
        EXPECT_TRUE (made);
        return made.value();
    }
};

TEST_F (SessionPage, SessionsAreCreatedRenamedDeletedRestoredAndDeletedForever)
{
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    // This is the untitled session at the bottom of the list; the last check of the test shows
    // that it is not the one left open.
    const auto first = current();

    header().onNewSession();
    // The blanks around the name must be gone from the stored one, which the next check compares
    // exactly.
    answerPrompt ("  Marshall 1960A ");
    EXPECT_EQ (Probe::currentSession (*main)->name, "Marshall 1960A");
    EXPECT_EQ (Probe::currentSession (*main)->author, "Marrowfen");
    tab().newButton.onClick();
    answerPrompt ("Orange");
    // The newest session comes first, and the list in memory and the page's rows must agree on
    // that order.
    EXPECT_EQ (liveNames(), (std::vector<std::string> { "Orange", "Marshall 1960A", "Untitled session" }));
    EXPECT_EQ (listNames(), (std::vector<juce::String> { "Orange", "Marshall 1960A", "Untitled session" }));
    EXPECT_TRUE (tab().sessionList.rows().front().current);
    // The header marks the open session by index, the page by a flag on the row; both must point
    // at row 0.
    EXPECT_EQ (header().sessionList().current, 0);

    // Renamed through the page's label, then through the header's prompt.
    tab().onRename ("  Orange PPC  ");
    EXPECT_EQ (tab().nameLabel.getText(), "Orange PPC");
    header().onRenameSession();
    answerPrompt ("Orange 2x12");
    EXPECT_EQ (vesk::library::readSession (library(), current()).name, "Orange 2x12");
    EXPECT_EQ (listNames().front(), "Orange 2x12");
    EXPECT_EQ (header().sessionList().names.front(), "Orange 2x12");

    // The cross of another row moves that session to Deleted sessions; the open one stays open.
    const auto open = current();
    tab().sessionList.onDelete (rowOf ("Marshall 1960A"));
    // Answer 1 confirms the deletion; 0 is Cancel. The session moves only after this answer.
    answer (Probe::sessionWindow (*main), 1);
    EXPECT_EQ (current(), open);
    EXPECT_EQ (liveNames(), (std::vector<std::string> { "Orange 2x12", "Untitled session" }));
    // An ASSERT, since the next steps take the front row and restore row 0, which need an entry to
    // exist.
    ASSERT_EQ (Probe::deletedSessions (*main).size(), 1u);
    EXPECT_TRUE (tab().deletedLink.isVisible());
    EXPECT_EQ (Probe::deletedPanel (*main).rows().front().name, "Marshall 1960A");

    Probe::deletedPanel (*main).onRestore (0);
    EXPECT_TRUE (Probe::deletedSessions (*main).empty());
    EXPECT_FALSE (tab().deletedLink.isVisible());
    EXPECT_EQ (liveNames().size(), 3u) << "restored into the live list";
    EXPECT_EQ (current(), open) << "restoring opens nothing";

    keepSnapshot (*main, "session-page");

    // The header's Delete moves the open session away and opens another.
    header().onDeleteSession();
    answer (Probe::sessionWindow (*main), 1);
    EXPECT_NE (current(), open);
    ASSERT_EQ (Probe::deletedSessions (*main).size(), 1u);

    // Deleted sessions: the dialog, Delete forever and Empty.
    main->addToDesktop (0);
    // Counts the dialogs among the top-level components on the desktop. The main component and
    // alert boxes are not DialogWindows, so they add nothing to the count.
    const auto dialogs = []
    {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            count += dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
        return count;
    };
    header().onDeletedSessions();
    ASSERT_TRUE (testwait::until ([this] { return Probe::deletedPanel (*main).isShowing(); }));
    EXPECT_FALSE (main->isCurrentlyBlockedByAnotherModalComponent()) << "the dialog is not modal";
    header().onDeletedSessions();
    EXPECT_EQ (dialogs(), 1) << "a second request opens no second dialog";
    // Row 0 is the session just deleted through the header, the only entry. Its id is still in
    // open, which lets the test look for it once it has been deleted forever.
    Probe::deletedPanel (*main).onForget (0);
    auto* box = Probe::deletedWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete forever");
    answer (box, 1);
    EXPECT_TRUE (Probe::deletedSessions (*main).empty());
    // The guard's result tests false when the read inside it fails, so a missing session shows up
    // here as false and does not end the test.
    EXPECT_FALSE (library().guard ("t", [&] { return vesk::library::readSession (library(), open); })) << "gone for good";

    // Every session but the open one goes to Deleted sessions, and Empty takes them all.
    const auto keep = current();
    // Two sessions are left here, so one pass is enough. The list is read anew on each pass
    // because every deletion shortens it.
    while (Probe::sessions (*main).size() > 1)
    {
        // Skips the open session: if it holds row 0, row 1 goes instead, and the loop condition
        // guarantees that row 1 exists. Deleting the open one would switch sessions and spoil the
        // check against keep.
        tab().sessionList.onDelete (Probe::sessions (*main)[0].id == keep ? 1 : 0);
        answer (Probe::sessionWindow (*main), 1);
    }
    ASSERT_EQ (Probe::deletedSessions (*main).size(), 1u);
    Probe::deletedPanel (*main).onEmpty();
    answer (Probe::deletedWindow (*main), 1);
    EXPECT_TRUE (Probe::deletedSessions (*main).empty());
    EXPECT_EQ (liveNames().size(), 1u);
    EXPECT_EQ (current(), keep);
    EXPECT_NE (current(), first);
}

TEST_F (SessionPage, DeletingTheOpenSessionOpensTheNextRowOrANewOne)
{
    // The only session: a new untitled one takes its place.
    const auto only = current();
    header().onDeleteSession();
    answer (Probe::sessionWindow (*main), 1);
    // The ids are compared because a name could not tell the two apart: a fresh session is called
    // "Untitled session" as well.
    EXPECT_NE (current(), only);
    EXPECT_EQ (Probe::currentSession (*main)->name, "Untitled session");

    for (const auto& name : { "B", "C", "D" })
        addSession (name);
    // Brings the three sessions inserted behind the page's back into the list: 3 plus the new
    // untitled one makes 4.
    header().onBeforeSessionMenu();
    ASSERT_EQ (Probe::sessions (*main).size(), 4u);

    // Row 2 of 4 opens row 3.
    header().onSessionChosen (1);
    // The expected successor is noted before the deletion, because afterwards the rows below move
    // up and index 2 would name another session.
    const auto expected = Probe::sessions (*main)[2].id;
    header().onDeleteSession();
    answer (Probe::sessionWindow (*main), 1);
    EXPECT_EQ (current(), expected);

    // The last row opens the first.
    header().onBeforeSessionMenu();
    ASSERT_EQ (Probe::sessions (*main).size(), 3u);
    header().onSessionChosen (2);
    // Index 2 is the last of three rows, so there is no next row and the choice wraps round to
    // index 0.
    const auto firstRow = Probe::sessions (*main)[0].id;
    header().onDeleteSession();
    answer (Probe::sessionWindow (*main), 1);
    EXPECT_EQ (current(), firstRow);

    // Cancel changes nothing.
    header().onDeleteSession();
    // Answer 0 is Cancel: the open session and the count of 2, left by the deletion before, must
    // both stand.
    answer (Probe::sessionWindow (*main), 0);
    EXPECT_EQ (current(), firstRow);
    EXPECT_EQ (Probe::sessions (*main).size(), 2u);
}

TEST_F (SessionPage, DeleteForeverRefusesASessionRestoredMeanwhile)
{
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    // Set up in the library alone: the session is inserted and moved to Deleted sessions, and only
    // then does the menu refresh load it into this window's deleted list.
    const auto other = addSession ("Other");
    ASSERT_TRUE (library().guard ("t", [&] { vesk::library::trashSession (library(), other); }));
    header().onBeforeSessionMenu();
    ASSERT_EQ (Probe::deletedSessions (*main).size(), 1u);

    // Another window restores it while this one's list still shows it as deleted.
    ASSERT_TRUE (library().guard ("t", [&] { vesk::library::restoreSession (library(), other); }));
    // The panel acts on its own stale row, so the confirmation still opens. The refusal comes only
    // after the answer, when the library no longer has the session among the deleted ones.
    Probe::deletedPanel (*main).onForget (0);
    answer (Probe::deletedWindow (*main), 1);
    EXPECT_EQ (tab().status.getText(), "The session was not deleted: it is no longer in the library.");
    EXPECT_TRUE (library().guard ("t", [&] { return vesk::library::readSession (library(), other); })) << "the live session stays";
    // A refused deletion must reload the list too, otherwise the stale row would stay and could be
    // picked again.
    EXPECT_TRUE (Probe::deletedSessions (*main).empty()) << "the list shows the library as it is now";
}

TEST_F (SessionPage, NotesUnitAuthorAndRigReachTheSessionTheyWereEditedFor)
{
    const auto first = current();
    // The defaults a fresh rig gets are saved right after the session opens.
    ASSERT_TRUE (testwait::until ([this] { return Probe::currentSession (*main)->rig.has_value(); }));
    const auto rig = library().guard ("t", [&] { return vesk::library::sessionRig (library(), first); });
    // Two separate conditions: the read succeeded, and the session has a rig. Both must hold
    // before the lines below reach through the value.
    ASSERT_TRUE (rig && rig.value());
    EXPECT_EQ (rig.value()->second.instrument, std::optional<std::string> ("guitar"));
    EXPECT_EQ (rig.value()->second.enclosure, std::optional<std::string> ("cabinet"));
    EXPECT_EQ (rig.value()->second.ampType, std::optional<std::string> ("solid_state"));
    EXPECT_EQ (rig.value()->second.hasTweeter, std::optional<bool> (false));

    // Line breaks and blanks at both ends are dropped, while the blank between the words stays.
    tab().onNotes ("\n  tight room  \n");
    EXPECT_EQ (vesk::library::readSession (library(), first).notes, std::optional<std::string> ("tight room"));
    // The unit chooser the page shows saves on the user's choice.
    for (auto* child : tab().getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getNumItems() == 2)
            box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (vesk::library::readSession (library(), first).distanceUnit, "in");

    // An author typed and then left behind by opening another session lands in the first one.
    const auto other = addSession ("Other");
    header().onBeforeSessionMenu();
    // The text goes in without a change message or a Return key, so at this point it exists in the
    // field alone. Opening the other session must save it, and under the id of the session being
    // left.
    Probe::exportTab (*main).authorEditor.setText ("  Jo Kestrel ", false);
    header().onSessionChosen (rowOf ("Other"));
    EXPECT_EQ (current(), other);
    EXPECT_EQ (vesk::library::readSession (library(), first).author, "Jo Kestrel");
    // Guards against the typed author landing in the session that has just been opened.
    EXPECT_EQ (vesk::library::readSession (library(), other).author, "Jo");
    EXPECT_EQ (Probe::exportTab (*main).authorEditor.getText(), "Jo") << "the page shows the opened session's author";

    // A blank author is refused and the stored one kept.
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    Probe::exportTab (*main).authorEditor.setText (" ", false);
    Probe::exportTab (*main).authorEditor.onReturnKey();
    EXPECT_TRUE (tab().status.getText().startsWith ("The author was not saved: ")) << tab().status.getText();
    EXPECT_EQ (vesk::library::readSession (library(), other).author, "Jo");
    EXPECT_EQ (Probe::exportTab (*main).authorEditor.getText(), "Jo") << "the field shows the author kept";
}

TEST_F (SessionPage, AnUnsavedCaptureHoldsBackEverySessionAction)
{
    // An empty pending capture is enough: its presence alone holds the actions back, whatever it
    // contains.
    Probe::kept (*main) = std::make_shared<CaptureComponent::PendingCapture>();
    const auto name = Probe::currentSession (*main)->name;

    header().onNewSession();
    auto* box = Probe::libraryWindow (*main);
    ASSERT_NE (box, nullptr);
    // The text is looked for among the box's labels and matched at the end only, so other words
    // may stand before it.
    bool said = false;
    for (auto* child : box->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            said = said || label->getText().endsWith ("The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page.");
    EXPECT_TRUE (said);
    // The refusal replaces the name prompt; nothing can be typed for a session that may not be
    // created.
    EXPECT_EQ (Probe::sessionPrompt (*main), nullptr);

    // The label is set first, as a finished edit would leave it. Without this it would still hold
    // the stored name, and the check that the name comes back would pass even if nothing restored
    // it.
    tab().nameLabel.setText ("Elsewhere", juce::dontSendNotification);
    tab().onRename ("Elsewhere");
    EXPECT_EQ (tab().nameLabel.getText(), juce::String (name)) << "the stored name comes back";
    EXPECT_EQ (vesk::library::readSession (library(), current()).name, name);

    header().onDeleteSession();
    // No confirmation opens, so there is nothing to answer and the deletion never starts.
    EXPECT_EQ (Probe::sessionWindow (*main), nullptr);
    Probe::kept (*main).reset();
}
}

namespace
{
TEST_F (SessionPage, GearEditsFromTheFormReachTheLibraryTheFormAndTheSessionsRig)
{
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    auto& form = tab().cabForm;
    ASSERT_FALSE (form.lists.cabModels.empty()) << "the factory catalogue fills the form at start";

    // A new speaker is offered, chosen and saved into the session's rig at once.
    form.onAddEntry (CabForm::Gear::speaker, "Homemade 12");
    EXPECT_EQ (form.speakerModelBox.getText(), "Homemade 12");
    const auto rig = library().guard ("t", [&] { return vesk::library::sessionRig (library(), current()); });
    ASSERT_TRUE (rig && rig.value());
    ASSERT_TRUE (rig.value()->second.speakerModel.has_value());
    // Item ids in the box start at 1, because JUCE uses 0 for no selection, so the entry sits at
    // the id minus 1: item 5 is index 4. This ties the entry shown to the id stored in the rig.
    EXPECT_EQ (form.lists.speakerModels[static_cast<std::size_t> (form.speakerModelBox.getSelectedId() - 1)].id,
               *rig.value()->second.speakerModel);

    // Differs from the existing name only in the case of its first letter, which counts as taken.
    form.onAddEntry (CabForm::Gear::speaker, "homemade 12");
    EXPECT_EQ (tab().status.getText(), "The model was not added: the name is taken.");

    // A name over the limit is the library's rule to refuse; the lists are read again all the same,
    // so what another window added meanwhile is offered.
    const auto offers = [] (const auto& list, const std::string& name)
    { return std::any_of (list.begin(), list.end(), [&name] (const auto& entry) { return entry.name == name; }); };
    library().db.exec ("INSERT INTO speaker_model (name, factory) VALUES ('Added elsewhere', 0)");
    // 201 characters, one over the limit of 200.
    form.onAddEntry (CabForm::Gear::speaker, juce::String::repeatedString ("s", 201));
    EXPECT_EQ (tab().status.getText(),
               "The model was not added: one of the library's rules does not allow it (a model name has at most 200 characters).");
    EXPECT_TRUE (offers (form.lists.speakerModels, "Added elsewhere"));
    // A different table this time: the failed rename of a speaker must refresh the amplifier list
    // too, not just the list of the kind being edited.
    library().db.exec ("INSERT INTO amp_model (name, factory) VALUES ('Amp added elsewhere', 0)");
    form.onRenameEntry (CabForm::Gear::speaker, *rig.value()->second.speakerModel, juce::String::repeatedString ("s", 201));
    EXPECT_EQ (tab().status.getText(),
               "The name was not changed: one of the library's rules does not allow it (a model name has at most 200 characters).");
    EXPECT_TRUE (offers (form.lists.ampModels, "Amp added elsewhere"));
    EXPECT_EQ (form.speakerModelBox.getText(), "Homemade 12") << "the stored name stays";

    // The id comes from the rig read earlier. It is still valid because a rename changes the name
    // of the entry and not its id, which is also why the entry stays chosen.
    form.onRenameEntry (CabForm::Gear::speaker, *rig.value()->second.speakerModel, "Homemade V12");
    EXPECT_EQ (form.speakerModelBox.getText(), "Homemade V12") << "renamed where it stays chosen";

    // The cabinet the session's rig names cannot go, and stays chosen.
    form.cabModelBox.setSelectedId (1, juce::sendNotificationSync);
    // Taken as a copy, so the id and name stay valid even if the form reads its lists again.
    const auto cab = form.lists.cabModels.front();
    form.onRemoveEntry (CabForm::Gear::cabinet, cab.id);
    EXPECT_EQ (tab().status.getText(), "The entry was not removed: a take or a rig still uses it.");
    EXPECT_EQ (form.cabModelBox.getText(), juce::String::fromUTF8 (cab.name.c_str()));
}
}

namespace
{
TEST_F (SessionPage, ASessionOpensOnThePageThatSuitsItAndAPackSessionIsShownNotEdited)
{
    const auto pack = addSession ("From a pack");
    ASSERT_TRUE (library().guard ("t", [&]
    {
        // The pack_origin row tied to the session's id is what marks it as coming from a pack; the
        // test reads none of the other columns back.
        korvell::sql::sqlite::Statement origin (
            library().db, "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
                          "made_with_version, made_at, file_name) VALUES (:id, zeroblob(32), zeroblob(16), 1, 'Pack', 'Bob', "
                          "'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.cabpack')");
        origin.bind (":id", pack.value).stepDone();
    }));
    const auto complete = addSession ("Described");
    // Describes enough of the rig for the session to open on the Capture page. The speaker model
    // is left out, so that field is not needed for it.
    vesk::library::Rig rig;
    rig.instrument = "guitar";
    rig.enclosure = "cabinet";
    rig.cabBack = "closed";
    rig.ampType = "tube";
    rig.speakerCount = 4;
    rig.speakerSizeIn = 12.0;
    rig.hasTweeter = false;
    rig.cabModel = 1;
    ASSERT_TRUE (library().guard ("t", [&] { return vesk::library::saveRig (library(), complete, rig); }));
    // Gets no rig from the test, in contrast to the session above, and so opens on the page where
    // the missing fields are filled in.
    const auto partial = addSession ("Partly described");
    header().onBeforeSessionMenu();

    auto& raw = Probe::exportTab (*main).raw;
    // Switched on beforehand and without a notification, so that finding it off after the pack
    // opens proves that opening the pack turned it off.
    raw.setToggleState (true, juce::dontSendNotification);
    header().onSessionChosen (rowOf ("From a pack"));
    EXPECT_EQ (current(), pack);
    EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::mixPage);
    EXPECT_TRUE (header().fromPack);
    EXPECT_FALSE (tab().cabForm.isEnabled());
    EXPECT_FALSE (raw.isEnabled());
    EXPECT_FALSE (raw.getToggleState());
    EXPECT_EQ (raw.getTooltip(), "A pack carries no recordings: the author's IRs only.");

    header().onSessionChosen (rowOf ("Partly described"));
    EXPECT_EQ (current(), partial);
    EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::sessionPage) << "the rig leaves fields unstated";
    EXPECT_FALSE (header().fromPack);
    EXPECT_TRUE (tab().cabForm.isEnabled());
    EXPECT_TRUE (raw.isEnabled());
    EXPECT_FALSE (raw.getToggleState()) << "enabled again, still off";

    header().onSessionChosen (rowOf ("Described"));
    EXPECT_EQ (current(), complete);
    EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::capturePage);

    // The row of the open session does nothing: no stamp, no reload.
    const auto stamped = Probe::currentSession (*main)->lastOpenedAt;
    header().onSessionChosen (rowOf ("Described"));
    EXPECT_EQ (vesk::library::readSession (library(), complete).lastOpenedAt, stamped);

    // A session another window moved to Deleted sessions does not open; the one in use stays.
    ASSERT_TRUE (library().guard ("t", [&] { vesk::library::trashSession (library(), partial); }));
    header().onSessionChosen (rowOf ("Partly described"));
    EXPECT_EQ (current(), complete);
    EXPECT_EQ (Probe::status (*main), "The session could not be opened: it is no longer in the library.");
}
}

namespace
{
TEST_F (SessionPage, ANamePromptLeftOpenGoesWithTheWindow)
{
    header().onRenameSession();
    // A SafePointer turns null when its component is deleted, so it can still be checked after
    // main is gone; a plain pointer would dangle.
    juce::Component::SafePointer<juce::AlertWindow> prompt (Probe::sessionPrompt (*main));
    // Without this check the test would also pass if the prompt had never opened.
    ASSERT_NE (prompt, nullptr);
    main.reset();
    EXPECT_EQ (prompt, nullptr);
}
}

TEST_F (SessionPage, ANameOverTheLimitSaysTheLimitAndTheNextRenameClearsIt)
{
    // Real clicks and keys need a component that has a size, is on the desktop and is showing,
    // hence the wait before any input.
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    Probe::pages (*main).show (CaptureComponent::sessionPage);
    const auto before = Probe::currentSession (*main)->name;

    // Unlike the text fields further down, the label needs no Ctrl+A: JUCE selects the whole text
    // when a label's editor opens, so typing replaces it. Return then commits the edit.
    const auto renameTo = [this] (const juce::String& typed)
    {
        ASSERT_TRUE (realinput::clickToType (tab().nameLabel));
        ASSERT_TRUE (tab().nameLabel.isBeingEdited());
        ASSERT_TRUE (realinput::type (*main, typed, juce::KeyPress::returnKey));
    };

    renameTo (juce::String::repeatedString ("x", 201));
    EXPECT_EQ (tab().status.getText(),
               "The session was not renamed: one of the library's rules does not allow it (a session name has at most 200 characters).");
    EXPECT_EQ (tab().status.findColour (juce::Label::textColourId), captureui::kAmber) << "a failure reads as one";
    EXPECT_EQ (tab().nameLabel.getText(), juce::String (before)) << "the stored name comes back";
    EXPECT_EQ (Probe::currentSession (*main)->name, before);

    renameTo ("Orange PPC");
    EXPECT_EQ (Probe::currentSession (*main)->name, "Orange PPC");
    // The status still held the earlier refusal, so a successful rename has to clear it, not
    // merely add no message.
    EXPECT_TRUE (tab().status.getText().isEmpty()) << tab().status.getText();

    // A new session and a clone are refused by the same rule, with the same limit.
    const auto sessions = Probe::sessions (*main).size();
    for (auto* button : { &tab().newButton, &tab().cloneButton })
    {
        ASSERT_TRUE (realinput::click (*button));
        // The prompt may not exist yet while waiting, so the null test has to come before
        // isShowing().
        ASSERT_TRUE (testwait::until ([this] { return Probe::sessionPrompt (*main) != nullptr && Probe::sessionPrompt (*main)->isShowing(); }));
        auto* prompt = Probe::sessionPrompt (*main);
        // The prompt's text field is found by type among its children, and looked up anew for each
        // button because each click opens its own prompt.
        juce::TextEditor* field = nullptr;
        for (auto* child : prompt->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                field = editor;
        ASSERT_NE (field, nullptr);
        // A click in the field gives it the keys; they replace what it was filled with.
        ASSERT_TRUE (realinput::clickToType (*field)) << button->getButtonText();
        ASSERT_TRUE (realinput::press (*prompt, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        // The keys go to the prompt and not to main, since the prompt is the window that holds the
        // field.
        ASSERT_TRUE (realinput::type (*prompt, juce::String::repeatedString ("n", 201), juce::KeyPress::returnKey));
        EXPECT_EQ (tab().status.getText(),
                   "The session was not created: one of the library's rules does not allow it (a session name has at most 200 characters).")
            << button->getButtonText();
        EXPECT_EQ (Probe::sessions (*main).size(), sessions);
        EXPECT_EQ (Probe::currentSession (*main)->name, "Orange PPC");
    }

    // 200 characters fit, whatever their script.
    const auto longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\xaf"), 200);
    renameTo (longest);
    EXPECT_EQ (Probe::currentSession (*main)->name, longest.toStdString());

    // The author typed on the Export page.
    Probe::pages (*main).show (CaptureComponent::exportPage);
    auto& author = Probe::exportTab (*main).authorEditor;
    ASSERT_TRUE (realinput::clickToType (author));
    // Selects the author already in the field, so that the 201 characters replace it and are not
    // added to it.
    ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (realinput::type (*main, juce::String::repeatedString ("B", 201), juce::KeyPress::returnKey));
    EXPECT_EQ (Probe::exportTab (*main).status.getText(),
               "The author was not saved: one of the library's rules does not allow it (an author's name has at most 200 characters).");
    EXPECT_NE (Probe::currentSession (*main)->author.size(), 201u);
    // The field shows the author the library holds, not the name it refused.
    const auto held = vesk::library::readSession (Probe::library (*main), Probe::currentSession (*main)->id).author;
    EXPECT_EQ (author.getText().toStdString(), held);
}

TEST (NameLimits, EachNamedThingSaysItsOwnLimit)
{
    using vesk::library::NameOf;
    // Pairs each kind of name with its exact wording, the same text that the status messages above
    // carry in brackets.
    const struct
    {
        NameOf what;
        const char* reason;
    } cases[] {
        { NameOf::session, "a session name has at most 200 characters" }, { NameOf::take, "a take name has at most 200 characters" },
        { NameOf::mix, "a mix name has at most 200 characters" },         { NameOf::model, "a model name has at most 200 characters" },
        { NameOf::sample, "a sample name has at most 200 characters" }, { NameOf::author, "an author's name has at most 200 characters" },
    };
    for (const auto& c : cases)
    {
        // Checks both sides of the limit: 200 characters give an empty reason, which means the
        // name fits, and 201 give the text for that kind.
        EXPECT_TRUE (vesk::library::nameLimitReason (juce::String::repeatedString ("a", 200), c.what).isEmpty());
        EXPECT_EQ (vesk::library::nameLimitReason (juce::String::repeatedString ("a", 201), c.what), c.reason);
    }
}
