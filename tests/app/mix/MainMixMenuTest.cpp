/*
 * Drives the mix menu through takes stored in a library and checks what the menu lists and what
 * picking, making, cloning, renaming and deleting a mix do. A test stores mixes with addMix, calls
 * open so that the component shows them, sends a menu id through choose and answers the prompt or
 * box that follows. Results are read from three places that have to agree: the library through
 * stored, the list through mixList, and the mixer through the strip sliders. For the paths on
 * which a write is refused, a temporary trigger makes the database itself reject strip rows.
 */
#include "tests/app/mix/MixTakes.h"

#include "kit/appkit/TextPrompt.h"
#include "kit/sql/Statement.h"

#include <gtest/gtest.h>

namespace
{
using namespace mixtakes;

// One menu entry as "id text" with " [x]" when ticked and " (off)" when greyed; "-" a separator.
std::vector<std::string> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<std::string> entries;
    // The iterator starts before the first entry, so next() has to run before getItem() is read.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A ticked and greyed entry with id 101 would read "101 name [x] (off)"; a separator has
        // no such parts and is told apart first.
        if (item.isSeparator)
            entries.push_back ("-");
        else
            entries.push_back (std::to_string (item.itemID) + " " + item.text.toStdString() + (item.isTicked ? " [x]" : "")
                               + (item.isEnabled ? "" : " (off)"));
    }
    return entries;
}

korvell::blend::StripParams gainOf (double db)
{
    korvell::blend::StripParams p;
    p.gainDb = db;
    return p;
}

// The mix menu inside the main component, over a take of two microphones.
class MixMenu : public MainComponent
{
protected:
    void SetUp() override
    {
        // The base set-up runs before main is touched. The take made here has no mixes yet: a test
        // adds its own and then calls open.
        MainComponent::SetUp();
        Probe::pages (*main).show (CaptureComponent::mixPage);
        made = addTake (*main, { irAt (100, 1.0f), irAt (120, 0.5f) });
    }

    ReviewTab& page() { return Probe::reviewTab (*main); }
    // at() throws when the open take has fewer strips, so a wrong index fails the test instead of
    // reading past the end.
    MixStrip& strip (std::size_t i) { return *page().strips.at (i); }
    // Reads the library anew on each call and not the list in memory, so it shows what was really
    // written. The tests compare the order too.
    std::vector<std::string> storedNames()
    {
        std::vector<std::string> names;
        for (const auto& mix : stored (*main, made.take))
            names.push_back (mix.name);
        return names;
    }
    // With nothing selected the entry is null; "(none)" then makes a comparison fail with a
    // readable text.
    std::string selectedName()
    {
        const auto* entry = Probe::mixList (*main).selectedEntry();
        return entry != nullptr ? entry->name : "(none)";
    }
    // An unsaved change of the first strip's gain, as a knob turned without its save.
    void changeGain (double db)
    {
        // The synchronous notification reaches the component before setValue returns, and no drag
        // end follows, which would save. The gain has to differ from the one in view: a slider
        // that does not move notifies nobody, and the assertion below would fail.
        strip (0).gain.setValue (db, juce::sendNotificationSync);
        ASSERT_TRUE (Probe::mixUnsaved (*main));
    }

    // The result is the entry's id, not its row: 1 makes, 2 renames, 3 deletes and 4 clones.
    void choose (int result) { Probe::chooseFromMixMenu (*main, result); }

    // Makes every later write of a mix strip fail inside the library.
    void refuseStripWrites()
    {
        // A TEMP trigger belongs to this connection and goes with it. It stops inserts into
        // mix_strip only; reading and deleting still work, and a test can lift the block with DROP
        // TRIGGER.
        korvell::sql::sqlite::Statement (Probe::library (*main).db,
                                         "CREATE TEMP TRIGGER no_strips BEFORE INSERT ON mix_strip BEGIN SELECT RAISE(ABORT, 'full'); END")
            .stepDone();
    }

    Made made;
};

TEST_F (MixMenu, ListsTheMixesThenTheActionsAndGreysRenameAndDeleteForTheAuthorsMix)
{
    open (*main, made.take);
    EXPECT_EQ (entriesOf (Probe::mixMenu (*main)),
               (std::vector<std::string> { "1 New mix...", "4 Clone mix...", "2 Rename the mix... (off)", "3 Delete the mix... (off)" }))
        << "no mixes, no separator";

    const auto other = addTake (*main, { irAt (100, 1.0f), irAt (120, 0.5f) });
    // The true is fromPack, which makes a mix the author's; the menu then shows it as locked.
    addMix (*main, other.take, "Author", true, {});
    addMix (*main, other.take, "Main", true, {});
    open (*main, other.take);
    // Among the author's mixes alone, the one named "Main" is selected. The delete test shows the
    // other case, where none has that name and the first is taken.
    ASSERT_EQ (selectedName(), "Main");
    // Mix ids count from 100 by place in the list, clear of the action ids 1 to 4.
    EXPECT_EQ (entriesOf (Probe::mixMenu (*main)),
               (std::vector<std::string> { "100 Author (the author's, locked)", "101 Main (the author's, locked) [x]", "-", "1 New mix...",
                                           "4 Clone mix...", "2 Rename the mix... (off)", "3 Delete the mix... (off)" }));

    // A clone of the author's mix suggests its name and " 2" and becomes an own mix.
    choose (4);
    EXPECT_EQ (promptText(), "Main 2");
    answerPrompt ("Clone the mix", "Main 2");
    EXPECT_EQ (selectedName(), "Main 2");
    const auto menu = entriesOf (Probe::mixMenu (*main));
    // Three mixes now stand at 0 to 2, the separator at 3 and the actions at 4 to 7, so index 6 is
    // Rename. It is enabled because the selected clone is an own mix.
    EXPECT_EQ (menu[2], "102 Main 2 [x]");
    EXPECT_EQ (menu[6], "2 Rename the mix...");
}

TEST_F (MixMenu, PickingSavesFirstAndAFailedSaveKeepsTheMixInView)
{
    addMix (*main, made.take, "Main", false, { { made.channels[0], {} } });
    addMix (*main, made.take, "Dark", false, { { made.channels[0], gainOf (-9.0) } });
    open (*main, made.take);
    // Without an author's mix, "Main" opens although "Dark" was added later. With an author's mix
    // beside them the last own mix opens instead, as in the delete test.
    ASSERT_EQ (selectedName(), "Main");

    changeGain (-2.0);
    // pickMix takes the place in the list, 0 for "Main" and 1 for "Dark", not the menu ids 100 and
    // 101.
    main->pickMix (0);
    EXPECT_TRUE (Probe::mixUnsaved (*main)) << "picking the mix in view does nothing, not even a save";

    // The -2 dB have to reach "Main" before "Dark" puts its -9 dB on the same slider, which holds
    // the only copy of the change.
    main->pickMix (1);
    EXPECT_EQ (selectedName(), "Dark");
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -9.0);
    EXPECT_DOUBLE_EQ (stored (*main, made.take)[0].strips[0].params.gainDb, -2.0) << "the change was saved before the pick";
    EXPECT_TRUE (page().mixButton.getButtonText().startsWith ("Dark"));

    changeGain (-4.0);
    // From here the -4 dB cannot be stored, so the pick has to be given up before anything of
    // "Main" is loaded.
    refuseStripWrites();
    main->pickMix (0);
    EXPECT_EQ (selectedName(), "Dark");
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -4.0) << "the unsaved settings stay on screen";
}

TEST_F (MixMenu, NewMixChecksTheNameSavesTheChangeFirstAndStartsFromTheDefaults)
{
    addMix (*main, made.take, "Main", false, { { made.channels[0], {} }, { made.channels[1], {} } });
    open (*main, made.take);
    changeGain (-6.0);

    choose (1);
    EXPECT_EQ (promptText(), "My mix");
    // The name is trimmed before it is compared, so this one collides with "Main".
    answerPrompt ("New mix name", "  Main ");
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not made: the take already has a mix by that name.");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main" }));
    choose (1);
    // One character over the limit of 200.
    answerPrompt ("New mix name", std::string (201, 'x'));
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not made: the name is too long (a mix name has at most 200 characters).");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main" }));
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -6.0);

    choose (1);
    answerPrompt ("New mix name", " main\t");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main", "main" })) << "letter case makes another name";
    const auto mixes = stored (*main, made.take);
    // The new mix starts at 0 dB, which resets the slider; the -6 dB survive only because they
    // were written to "Main" before that.
    EXPECT_DOUBLE_EQ (mixes[0].strips[0].params.gainDb, -6.0) << "the change went to Main first";
    EXPECT_DOUBLE_EQ (mixes[1].strips[0].params.gainDb, 0.0);
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), 0.0);
    EXPECT_EQ (selectedName(), "main");
    EXPECT_FALSE (Probe::mixUnsaved (*main));
    EXPECT_TRUE (page().mixButton.getButtonText().startsWith ("main"));
}

TEST_F (MixMenu, NewMixStopsWhenTheSaveBeforeItFailsAndCloneKeepsWhatTheMixerShows)
{
    addMix (*main, made.take, "Main", false, { { made.channels[0], {} }, { made.channels[1], {} } });
    open (*main, made.take);
    changeGain (-6.0);
    refuseStripWrites();

    // The name is good, so the flow gets as far as saving "Main" and stops there. The hint
    // therefore says "not saved" and not "not made".
    choose (1);
    answerPrompt ("New mix name", "Fresh");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main" }));
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -6.0) << "the mixer is not reset over unsaved settings";
    EXPECT_TRUE (Probe::mixUnsaved (*main));
    EXPECT_EQ (selectedName(), "Main");
    EXPECT_TRUE (page().hintLabel.getText().startsWith ("The mix was not saved")) << page().hintLabel.getText();

    // A clone that cannot be written leaves the list and the mixer as they were.
    choose (4);
    EXPECT_EQ (promptText(), "Main 2");
    answerPrompt ("Clone the mix", "Main 2");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main" }));
    // The list in memory is checked beside the library: an entry added before the failed write
    // would offer a mix that does not exist.
    EXPECT_EQ (Probe::mixList (*main).mixes.size(), 1u);
    EXPECT_TRUE (page().hintLabel.getText().startsWith ("The mix was not made")) << page().hintLabel.getText();

    korvell::sql::sqlite::Statement (Probe::library (*main).db, "DROP TRIGGER no_strips").stepDone();
    choose (4);
    answerPrompt ("Clone the mix", "Main 2");
    const auto mixes = stored (*main, made.take);
    ASSERT_EQ (mixes.size(), 2u);
    EXPECT_DOUBLE_EQ (mixes[1].strips[0].params.gainDb, -6.0) << "the clone holds what the mixer showed";
    EXPECT_DOUBLE_EQ (mixes[0].strips[0].params.gainDb, 0.0) << "the source keeps what the library held";
    EXPECT_EQ (selectedName(), "Main 2");
    // The -6 dB are now stored in the selected clone, so nothing is left to save.
    EXPECT_FALSE (Probe::mixUnsaved (*main));
}

TEST_F (MixMenu, ANewMixThatCannotBeWrittenShowsTheMixInViewAgain)
{
    addMix (*main, made.take, "Main", false, { { made.channels[0], gainOf (-3.0) }, { made.channels[1], {} } });
    open (*main, made.take);
    // Nothing is unsaved at this point, so it is the write of the new mix itself that fails, and
    // the hint says "not made".
    refuseStripWrites();
    choose (1);
    answerPrompt ("New mix name", "Fresh");
    EXPECT_TRUE (page().hintLabel.getText().startsWith ("The mix was not made")) << page().hintLabel.getText();
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main" }));
    EXPECT_EQ (selectedName(), "Main");
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -3.0) << "not the defaults of the mix that was not made";
    EXPECT_FALSE (Probe::mixUnsaved (*main));
}

TEST_F (MixMenu, RenameIgnoresTheSameNameRefusesATakenOneAndRenamesTheListEntry)
{
    addMix (*main, made.take, "Main", false, {});
    addMix (*main, made.take, "Dark", false, {});
    open (*main, made.take);
    main->pickMix (1);

    // A marker text: finding it again proves that no message was set, which an empty label could
    // not.
    page().hintLabel.setText ("before", juce::dontSendNotification);
    choose (2);
    EXPECT_EQ (promptText(), "Dark");
    answerPrompt ("Rename the mix", "  Dark ");
    EXPECT_EQ (page().hintLabel.getText(), "before") << "its own name again shows nothing";
    choose (2);
    answerPrompt ("Rename the mix", "Main");
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not renamed: the take already has a mix by that name.");
    choose (2);
    answerPrompt ("Rename the mix", std::string (201, 'x'));
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not renamed: the name is too long (a mix name has at most 200 characters).");

    choose (2);
    answerPrompt ("Rename the mix", " Darker ");
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Main", "Darker" }));
    EXPECT_EQ (selectedName(), "Darker");
    EXPECT_TRUE (page().mixButton.getButtonText().startsWith ("Darker"));

    // A mix gone from the library meanwhile: the refusal is reported, the list keeps its name.
    choose (2);
    // The row has to vanish between the opening of the prompt and its answer, so the test first
    // waits for the box. The list in memory does not notice the deletion.
    ASSERT_TRUE (testwait::until ([] { return modalBox() != nullptr; }));
    korvell::sql::sqlite::Statement (Probe::library (*main).db, "DELETE FROM mix WHERE name = 'Darker'").stepDone();
    answerPrompt ("Rename the mix", "Gone");
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not renamed: it is no longer in the library.");
    EXPECT_EQ (selectedName(), "Darker");
}

TEST_F (MixMenu, DeleteAsksThenShowsTheNextMixOrTheDefaults)
{
    addMix (*main, made.take, "Author", true, {});
    addMix (*main, made.take, "Main", false, { { made.channels[0], gainOf (-3.0) } });
    addMix (*main, made.take, "Dark", false, { { made.channels[0], gainOf (-9.0) } });
    open (*main, made.take);
    ASSERT_EQ (selectedName(), "Dark");

    choose (3);
    // The window is fetched again after each choose, since an answered one is done with. Answer 0
    // is Cancel and 1 confirms.
    auto* box = Probe::mixDeleteWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete the mix");
    EXPECT_TRUE (box->getDescription().endsWith ("Delete the mix \"Dark\"? The take and its other mixes stay.")) << box->getDescription();
    answer (box, 0);
    EXPECT_EQ (storedNames().size(), 3u) << "Cancel deletes nothing";

    choose (3);
    answer (Probe::mixDeleteWindow (*main), 1);
    EXPECT_EQ (storedNames(), (std::vector<std::string> { "Author", "Main" }));
    EXPECT_EQ (selectedName(), "Main") << "beside the author's mixes, the last own mix";
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -3.0);

    // Without an own mix left the author's "Main" is missing: the first mix shows.
    choose (3);
    answer (Probe::mixDeleteWindow (*main), 1);
    EXPECT_EQ (selectedName(), "Author");

    // The only own mix of another take: the mixer goes to the defaults with nothing selected.
    const auto other = addTake (*main, { irAt (100, 1.0f) });
    addMix (*main, other.take, "Solo", false, { { other.channels[0], gainOf (-12.0) } });
    open (*main, other.take);
    ASSERT_DOUBLE_EQ (strip (0).gain.getValue(), -12.0);
    choose (3);
    answer (Probe::mixDeleteWindow (*main), 1);
    EXPECT_EQ (Probe::mixList (*main).selected, -1);
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), 0.0);
    EXPECT_FALSE (Probe::mixUnsaved (*main));
}
}
