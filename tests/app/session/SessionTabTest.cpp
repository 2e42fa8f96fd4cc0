/*
 * Drives the session page, its list of sessions and the panel of deleted sessions as real
 * components, and checks what they report through their callbacks. The page tests share a fixture
 * that puts the page on the desktop with the keyboard focus and records saved notes and new names.
 * Focus changes, timers and button clicks take effect through the message queue, so the tests wait
 * for a result before they compare it. The list and the panel are built on their own, with
 * handlers that record row indexes.
 */
#include "../../support/Gui.h"
#include "../../support/InputFocus.h"
#include "../../support/Wait.h"

#include "app/session/DeletedSessionsPanel.h"
#include "app/session/SessionTab.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A Session page on the desktop, recording what leaves through its callbacks.
class SessionTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (displayPresent());
        tab = std::make_unique<SessionTab>();
        tab->setUnitChooser (unit);
        tab->setSize (1280, 820);
        tab->addToDesktop (0);
        tab->setVisible (true);
        tab->onNotes = [this] (const juce::String& text) { notes.push_back (text); };
        tab->onRename = [this] (const juce::String& text) { renames.push_back (text); };
        // The notes take the keyboard focus and leave it in these tests.
        ASSERT_TRUE (inputfocus::hold (*tab));
    }

    void TearDown() override
    {
        // The page goes while the chooser and the recording vectors its callbacks write to still
        // exist. Running the queue afterwards keeps messages left by this page out of the next
        // test.
        tab.reset();
        ASSERT_TRUE (testwait::throughQueue());
    }

    // Inserts at the caret, which stays behind the text just inserted, so a second call appends:
    // "tight" and then " room" give "tight room".
    void type (const juce::String& text)
    {
        tab->notes.grabKeyboardFocus();
        tab->notes.insertTextAtCaret (text);
    }

    // Declared before the page so that it is destroyed after it, even when a test ends early.
    juce::ComboBox unit;
    std::unique_ptr<SessionTab> tab;
    std::vector<juce::String> notes, renames;
};

TEST_F (SessionTabTest, NotesSaveOnceAfterAPauseAndAtOnceWhenTheEditorLosesTheFocus)
{
    // The editor tells of a change through its message queue; once told, only the pause is left.
    type ("tight");
    type (" room");
    // Either sign will do: on a slow machine the pause may be over, and the timer stopped, before
    // the condition is looked at again.
    ASSERT_TRUE (testwait::until ([this] { return tab->notesSave.isTimerRunning() || ! notes.empty(); }));
    ASSERT_TRUE (testwait::until ([this] { return ! notes.empty(); }));
    EXPECT_EQ (notes, (std::vector<juce::String> { "tight room" }));
    EXPECT_FALSE (tab->notesSave.isTimerRunning()) << "one pause saves once";

    // Leaving the editor saves without the timer, whose pending save goes.
    notes.clear();
    bool timerSaved = false;
    // With the timer's own action replaced, a note that arrives below can only come from the loss
    // of focus.
    tab->notesSave.callback = [&timerSaved] { timerSaved = true; };
    type (", no rug");
    ASSERT_TRUE (testwait::until ([this] { return tab->notesSave.isTimerRunning(); }));
    tab->newButton.grabKeyboardFocus();
    ASSERT_TRUE (testwait::until ([this] { return ! notes.empty(); }));
    EXPECT_EQ (notes, (std::vector<juce::String> { "tight room, no rug" }));
    EXPECT_FALSE (tab->notesSave.isTimerRunning());
    EXPECT_FALSE (timerSaved);

    // Text set by the page's owner is no edit.
    tab->notes.setText ("from the library", false);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_FALSE (tab->notesSave.isTimerRunning());

    tab->notes.setText ({}, false);
    // The text is cut at the limit, not refused as a whole: the last 50 characters are dropped and
    // the rest stays.
    type (juce::String::repeatedString ("x", SessionTab::kNotesLimit + 50));
    EXPECT_EQ (tab->notes.getTotalNumChars(), SessionTab::kNotesLimit);
}

TEST_F (SessionTabTest, TheNameLabelReportsACommittedChangeOnlyAndEscapeKeepsTheName)
{
    // Runs one whole edit by handing the closing key straight to the label's editor. An ASSERT in
    // here leaves only the lambda, so the checks after each call still run.
    const auto edit = [this] (const juce::String& text, int key)
    {
        tab->nameLabel.showEditor();
        auto* editor = tab->nameLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text);
        editor->keyPressed (juce::KeyPress (key));
        ASSERT_TRUE (testwait::until ([this] { return tab->nameLabel.getCurrentTextEditor() == nullptr; }));
    };

    // Set without notification, so the starting name is not recorded as a rename.
    tab->nameLabel.setText ("Room test", juce::dontSendNotification);
    edit ("Other", juce::KeyPress::escapeKey);
    EXPECT_EQ (tab->nameLabel.getText(), "Room test");
    EXPECT_TRUE (renames.empty());

    edit ("Live room", juce::KeyPress::returnKey);
    EXPECT_EQ (renames, (std::vector<juce::String> { "Live room" }));
}

TEST_F (SessionTabTest, TheLayoutFollowsTheWidthTheDeletedLinkAndTheImportRow)
{
    struct Case
    {
        int width, listWidth;
    };
    // The list takes the page width less 696, held between 260 and 420: 1000 gives 304, 900 would
    // give 204 and is raised to 260, and 1400 would give 704 and is cut to 420. 956 and 1116 are
    // the widths where each limit is just reached.
    for (const auto& c : { Case { 900, 260 }, Case { 956, 260 }, Case { 1000, 304 }, Case { 1116, 420 }, Case { 1400, 420 } })
    {
        tab->setSize (c.width, 820);
        EXPECT_EQ (tab->sessionList.getWidth(), c.listWidth) << c.width;
        EXPECT_EQ (tab->sessionList.getRight(), c.width - 28) << c.width;
    }

    tab->setSize (1280, 820);
    // The column ends at 756. The list stops 8 above that, at 748, or at 710 when the link takes
    // 34 and a gap of 4.
    const int columnBottom = 820 - 64;
    EXPECT_FALSE (tab->deletedLink.isVisible());
    EXPECT_EQ (tab->sessionList.getBottom(), columnBottom - 8);
    tab->setDeletedCount (3);
    EXPECT_TRUE (tab->deletedLink.isVisible());
    EXPECT_EQ (tab->deletedLink.getButtonText(), "Deleted (3)...");
    EXPECT_EQ (tab->sessionList.getBottom(), columnBottom - 34 - 4 - 8);
    tab->setDeletedCount (0);
    EXPECT_FALSE (tab->deletedLink.isVisible());

    tab->setImportVisible (true);
    const int statusWithImport = tab->status.getY();
    tab->setImportVisible (false);
    EXPECT_FALSE (tab->importButton.isVisible());
    EXPECT_EQ (tab->status.getY(), statusWithImport - 44) << "the import row takes no room";

    // Too small a page squeezes every child to what is left, never below nothing.
    tab->setSize (120, 90);
    for (auto* child : tab->getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
}

TEST (SessionListTest, ARowOpensUnlessItIsTheOpenSessionAndItsCrossDeletesAnyRow)
{
    ASSERT_TRUE (displayPresent());
    SessionList list;
    list.setSize (400, 200);
    std::vector<int> opened, deleted;
    list.onOpen = [&] (int row) { opened.push_back (row); };
    list.onDelete = [&] (int row) { deleted.push_back (row); };
    list.setRows ({ { "A", "2026-01-01", false }, { "B", "2026-01-02", true } });

    // Ten pixels in from the right end of the row lies on the cross; x = 20 lies on the row
    // itself.
    const int cross = list.list.getVisibleRowWidth() - 10;
    list.clickRow (0, 20);
    list.clickRow (1, 20); // the open session
    list.clickRow (1, cross);
    list.clickRow (0, cross);
    // There are two rows, so index 2 is past the end and must call neither handler.
    list.clickRow (2, 20);
    EXPECT_EQ (opened, (std::vector<int> { 0 }));
    EXPECT_EQ (deleted, (std::vector<int> { 1, 0 }));
}

TEST (DeletedSessionsPanelTest, EmptyIsOfferedOnlyWithRowsAndEachRowCallsWithItsIndex)
{
    ASSERT_TRUE (displayPresent());
    DeletedSessionsPanel panel;
    std::vector<int> restored, forgotten;
    panel.onRestore = [&] (int row) { restored.push_back (row); };
    panel.onForget = [&] (int row) { forgotten.push_back (row); };

    panel.setRows ({});
    EXPECT_FALSE (panel.emptyButton.isEnabled());
    EXPECT_TRUE (panel.emptyNote.isVisible());

    panel.setRows ({ { "A", "deleted 2026-01-01" }, { "B", "deleted 2026-01-02" } });
    EXPECT_TRUE (panel.emptyButton.isEnabled());
    EXPECT_FALSE (panel.emptyNote.isVisible());
    // The list box makes its row components itself; the cast also proves that the row is of the
    // panel's own kind.
    auto* second = dynamic_cast<DeletedSessionsPanel::RowView*> (panel.list.getComponentForRowNumber (1));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->name.getText(), "B");
    second->restore.triggerClick();
    second->forget.triggerClick();
    // triggerClick posts the click. The restore click was posted first, so once the second has
    // arrived both vectors are filled.
    ASSERT_TRUE (testwait::until ([&] { return ! forgotten.empty(); }));
    EXPECT_EQ (restored, (std::vector<int> { 1 }));
    EXPECT_EQ (forgotten, (std::vector<int> { 1 }));
}
}
