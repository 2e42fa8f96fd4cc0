/*
 * Tests the pack dialog on its own, without a session or library, and the maker's functions that
 * turn a build's result into text. A dialog test changes a control, runs its handler and then
 * looks at the other controls and at the callbacks an owner would get. For the licence, ids 1 and
 * 2 are templates, 3 is the user's own words and 0 is no choice, and the choice and the text steer
 * each other. The maker's functions are static, so no build has to run.
 */
#include "app/packs/PackDialog.h"
#include "app/packs/PackMaker.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace
{
using vesk::ui::PackDialog;
using vesk::ui::PackMaker;

TEST (PackDialog, TheLicenceChoiceAndTheLicenceTextKeepInStep)
{
    PackDialog dialog;
    auto& choice = dialog.licenceChoice;
    auto& text = dialog.licence;
    int changes = 0;
    dialog.onChange = [&changes] { ++changes; };
    // An editor tells of a change through a posted message, as typing does.
    const auto type = [&] (const juce::String& typed)
    {
        // The count is taken before the text is set, so the wait ends with the notification of
        // this very edit.
        const auto before = changes;
        text.setText (typed, true);
        ASSERT_TRUE (testwait::until ([&] { return changes > before; }));
    };

    choice.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (text.getText(), PackDialog::licenceText (1));
    // Choosing a template also rewrites the text, yet the owner hears of one change, not two.
    EXPECT_EQ (changes, 1);

    // Typing into a template turns it into own words and keeps what was typed.
    type (PackDialog::licenceText (1) + "!");
    EXPECT_EQ (choice.getSelectedId(), 3);
    EXPECT_EQ (text.getText(), PackDialog::licenceText (1) + "!");

    // A template replaces own words without asking; "My own words" clears a template only.
    choice.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (text.getText(), PackDialog::licenceText (2));
    choice.setSelectedId (3, juce::sendNotificationSync);
    // The text was still template 2 as it came, so nothing of the user's is lost by clearing it.
    EXPECT_EQ (text.getText(), "");
    type ("Mine only");
    choice.setSelectedId (1, juce::sendNotificationSync);
    choice.setSelectedId (3, juce::sendNotificationSync);
    // Going through a template drops the earlier own words: "Mine only" is not brought back.
    EXPECT_EQ (text.getText(), "");
    type ("Mine only");
    choice.setSelectedId (3, juce::sendNotificationSync);
    // The choice was at 3 already, so picking it again must leave the typed words alone.
    EXPECT_EQ (text.getText(), "Mine only");

    // Blank text chooses nothing.
    type (" \n ");
    // Spaces and line breaks count as no licence, so the choice falls back to 0 and the box shows
    // its prompt.
    EXPECT_EQ (choice.getSelectedId(), 0);
    EXPECT_EQ (choice.getText(), "");
    EXPECT_EQ (choice.getTextWhenNothingSelected(), "Pick a licence, or write your own");

    EXPECT_TRUE (PackDialog::licenceText (1).endsWith (": https://creativecommons.org/licenses/by/4.0/"));
    // Own words have no template, so their id gives an empty text.
    EXPECT_EQ (PackDialog::licenceText (3), "");
}

TEST (PackDialog, AnUntickedTakeDimsItsMicrophonesAndMixesWhichKeepTheirTicks)
{
    PackDialog dialog;
    int changes = 0;
    dialog.onChange = [&changes] { ++changes; };
    PackDialog::TakeRow row;
    row.label = "Take 1";
    // Each microphone has a label, a name shown as its tooltip, and its tick. The second starts
    // unticked, so a dimmed row can be told from one whose ticks were cleared.
    row.mics = { { "1: SM57", "SM57", true }, { "2: U87", "U87", false } };
    row.mixes = { { "Main", true } };
    // A take with neither microphones nor mixes must still show both labels and take up a full
    // row.
    PackDialog::TakeRow bare;
    bare.label = "Take 2";
    dialog.setTakes ({ row, bare });

    const auto& views = dialog.takeList.views();
    ASSERT_EQ (views.size(), 2u);
    EXPECT_EQ (dialog.takeList.getHeight(), 2 * PackDialog::TakeList::kRowHeight);
    EXPECT_TRUE (views[1].micsLabel->isVisible());
    EXPECT_TRUE (views[1].mixesLabel->isVisible());
    EXPECT_EQ (views[0].mics[1]->getTooltip(), "U87");

    views[0].take->setToggleState (false, juce::dontSendNotification);
    // Setting the state sent nothing, so the handler is called directly; it must notify the owner
    // exactly once.
    views[0].take->onClick();
    EXPECT_EQ (changes, 1);
    EXPECT_NEAR (views[0].mics[0]->getAlpha(), 0.45f, 0.01f);
    EXPECT_NEAR (views[0].mixesLabel->getAlpha(), 0.45f, 0.01f);
    EXPECT_FLOAT_EQ (views[0].take->getAlpha(), 1.0f);
    // Dimming is only a matter of looks: the microphone can still be ticked while its take is out.
    EXPECT_TRUE (views[0].mics[0]->isEnabled());

    const auto rows = dialog.takeList.rows();
    // A microphone may read as ticked under an unticked take, so code that uses these rows must
    // look at the take's tick as well.
    EXPECT_FALSE (rows[0].ticked);
    EXPECT_TRUE (rows[0].mics[0].ticked);
    EXPECT_FALSE (rows[0].mics[1].ticked);
    EXPECT_EQ (rows[0].mics[0].name, "1: SM57");

    views[0].take->setToggleState (true, juce::dontSendNotification);
    views[0].take->onClick();
    EXPECT_FLOAT_EQ (views[0].mics[0]->getAlpha(), 1.0f);
}

TEST (PackDialog, BusyTurnsTheButtonIntoCancelAndShowsTheBuildsProgress)
{
    PackDialog dialog;
    bool saved = false, cancelled = false;
    dialog.onSave = [&saved] { saved = true; };
    dialog.onCancel = [&cancelled] { cancelled = true; };

    dialog.setProblems ({ { "Give the pack a title.", false, 0 } });
    EXPECT_FALSE (dialog.button.isEnabled());
    dialog.setProblems ({});
    EXPECT_TRUE (dialog.button.isEnabled());
    // One button does two jobs: it saves when the dialog is idle and cancels while a build is
    // running.
    dialog.button.onClick();
    EXPECT_TRUE (saved);

    // The value is atomic and shared, so a build can write it while the dialog reads it, and it
    // lives as long as either side holds it.
    auto progress = std::make_shared<std::atomic<double>> (0.0);
    dialog.showBusy (true, progress);
    // Problems that arrive during a build must not disable the button, or the build could no
    // longer be cancelled.
    dialog.setProblems ({ { "Give the pack a title.", false, 0 } });
    EXPECT_TRUE (dialog.button.isEnabled());
    EXPECT_EQ (dialog.button.getButtonText(), "Cancel");
    EXPECT_FALSE (dialog.title.isEnabled());
    EXPECT_FALSE (dialog.takeView.isEnabled());
    EXPECT_TRUE (dialog.progressBar.isVisible());
    progress->store (0.5);
    // 0.5 has an exact binary form, so comparing with == is sound here.
    ASSERT_TRUE (testwait::until ([&dialog] { return dialog.progressValue == 0.5; }));

    dialog.button.onClick();
    EXPECT_TRUE (cancelled);
    EXPECT_EQ (dialog.button.getButtonText(), "Cancelling...");
    EXPECT_FALSE (dialog.button.isEnabled());

    dialog.showBusy (false, {});
    EXPECT_EQ (dialog.button.getButtonText(), "Save pack...");
    // The problem set during the build was kept and takes effect now that the button means saving
    // again.
    EXPECT_FALSE (dialog.button.isEnabled()); // the problem is still listed
    EXPECT_TRUE (dialog.title.isEnabled());
    EXPECT_FALSE (dialog.progressBar.isVisible());
}

TEST (PackDialog, TheProblemListStopsGrowingAt182Pixels)
{
    PackDialog dialog;
    std::vector<ExportGateList::Row> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back ({ "Take " + juce::String (i) + ": tick at least one mic.", false, 0 });
    dialog.setProblems (rows);
    // The view around the list stops at 182 pixels while the list inside keeps its full height, so
    // the rest is reached by scrolling.
    EXPECT_EQ (dialog.problemView.getHeight(), 182);
    EXPECT_GT (dialog.problems.getHeight(), 182);
    dialog.setProblems ({});
    EXPECT_FALSE (dialog.problemView.isVisible());
}

TEST (PackDialog, StatusColoursAndClosingTheWindow)
{
    PackDialog dialog;
    dialog.setStatus ("Pack saved: x", true);
    // The flag picks the colour: green for a saved pack, a light red for any other end. The
    // tooltip repeats the text, which may be too long for its line.
    EXPECT_EQ (dialog.status.findColour (juce::Label::textColourId), juce::Colour (0xff90ee90));
    EXPECT_EQ (dialog.status.getTooltip(), "Pack saved: x");
    dialog.setStatus ("Cancelled: no pack was saved.", false);
    EXPECT_EQ (dialog.status.findColour (juce::Label::textColourId), juce::Colour (0xffff0000).withAlpha (0.9f).brighter (0.4f));

    int closed = 0;
    dialog.onClosed = [&closed] { ++closed; };
    juce::Component window;
    window.addAndMakeVisible (dialog);
    EXPECT_EQ (closed, 0);
    // Leaving its parent is what the dialog takes as being closed; being added to one must not
    // count.
    window.removeChildComponent (&dialog);
    EXPECT_EQ (closed, 1);
}

TEST (PackMakerEnd, EachBuildResultReadsAsItsOwnSentence)
{
    using Kind = vesk::packexport::Built::Kind;
    const juce::File target ("/tmp/out/My Pack.zip");
    struct Case
    {
        Kind kind;
        int failed;
        std::vector<std::string> failedFiles;
        bool onReading;
        juce::String text;
    };
    // Covers the choices inside a kind too. With 3 failed files only the first is named; a count
    // of 0 still reads as 1, since the build did fail; and the reading flag picks between the two
    // sentences about the .cabpack.
    const std::vector<Case> cases {
        { Kind::saved, 0, {}, false, "Pack saved: /tmp/out/My Pack.zip (7 files, 2 MiB)." },
        { Kind::cancelled, 0, {}, false, "Cancelled: no pack was saved." },
        { Kind::mismatch, 0, {}, false, "The pack was not made: its files and its contents do not agree. Close this window and make it again." },
        { Kind::filesFailed, 3, { "48kHz/1024/A.wav", "b" }, false,
          "The pack was not made: 3 file(s) could not be written. 48kHz/1024/A.wav could not be written." },
        { Kind::filesFailed, 0, {}, false, "The pack was not made: 1 file(s) could not be written." },
        { Kind::packFailed, 0, {}, true, "The pack was not made: its .cabpack did not pass its own checks." },
        { Kind::packFailed, 0, {}, false, "The pack was not made: its .cabpack could not be written." },
        { Kind::readBackDiffers, 0, {}, false, "The pack was not made: its .cabpack read back differs from what was written." },
        { Kind::ioFailed, 0, {}, false, "The pack was not made: a file could not be written in the temp folder or beside the zip." },
    };
    for (const auto& c : cases)
    {
        vesk::packexport::Built built;
        built.kind = c.kind;
        built.failed = c.failed;
        built.failedFiles = c.failedFiles;
        built.refusedOnReading = c.onReading;
        built.fileCount = 7;
        // Five bytes over 2 MiB must still read as "2 MiB".
        built.bytes = 2 * 1024 * 1024 + 5;
        const auto end = PackMaker::endText (built, target);
        ASSERT_TRUE (end.has_value());
        EXPECT_EQ (end->first, c.text);
        // The second half of the pair says whether the pack was saved.
        EXPECT_EQ (end->second, c.kind == Kind::saved) << c.text;
    }

    vesk::packexport::Built quiet;
    // A result with no message and no refusal gives an empty line, so there is nothing to log.
    EXPECT_EQ (PackMaker::logLine (quiet), "");
    quiet.message = "zip failed";
    quiet.refusal = vesk::pack::Refusal { vesk::pack::RefusalKind::internal, "The pack was not written: x", "detail", 0 };
    EXPECT_EQ (PackMaker::logLine (quiet), "Make pack: zip failed | The pack was not written: x | detail");
}

TEST (PackMakerEnd, WithZipAddsTheEndingOnlyWhenItIsMissing)
{
    EXPECT_EQ (PackMaker::withZip (juce::File ("/tmp/a/Pack")).getFullPathName(), "/tmp/a/Pack.zip");
    // The ending is compared without regard to case and kept as typed.
    EXPECT_EQ (PackMaker::withZip (juce::File ("/tmp/a/Pack.ZIP")).getFullPathName(), "/tmp/a/Pack.ZIP");
    // Only the last ending counts: this name ends in .txt, so .zip is added after it.
    EXPECT_EQ (PackMaker::withZip (juce::File ("/tmp/a/Pack.zip.txt")).getFullPathName(), "/tmp/a/Pack.zip.txt.zip");
}
}
