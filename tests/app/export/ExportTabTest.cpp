/*
 * Checks the Export page and its list of held-back takes as bare components, with no main
 * component behind them. The page tests read the default choices, pass text through the editors'
 * input rules and compare positions between layouts, so the expected numbers are row heights or
 * differences of them. The list test ticks toggles and then waits, because the confirmation and
 * the end of the hold are not expected at once. Each test needs a display and stops without one.
 */
#include "app/export/ExportTab.h"
#include "tests/support/Gui.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace
{
class ExportPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (displayPresent());
        tab.setSize (1000, 900);
    }

    ExportTab tab;
};

TEST_F (ExportPage, StartsWithTheDefaultChoicesAndAuthor)
{
    EXPECT_EQ (tab.authorEditor.getText(), "Marrowfen");
    struct Case
    {
        juce::ToggleButton& toggle;
        const char* text;
        bool on;
    };
    for (const auto& c : { Case { tab.perMic, "per-mic IRs", true }, Case { tab.blend, "blend (mixer settings)", true },
                           Case { tab.raw, "raw recordings", false }, Case { tab.length1024, "1024", false },
                           Case { tab.length2048, "2048", true }, Case { tab.length4096, "4096", false },
                           Case { tab.length200ms, "200 ms", false }, Case { tab.length500ms, "500 ms", true },
                           Case { tab.rate44k1, "44.1 kHz", true }, Case { tab.rate48k, "48 kHz", true },
                           Case { tab.rate96k, "96 kHz", true } })
    {
        EXPECT_EQ (c.toggle.getButtonText(), c.text);
        EXPECT_EQ (c.toggle.getToggleState(), c.on) << c.text;
    }
    EXPECT_FALSE (tab.revealButton.isVisible());

    // Inserted text passes through the field's input rules: the dash is dropped, letter case
    // stays, and the eight characters ABc12345 remain of the rest.
    tab.codeEditor.insertTextAtCaret ("AB-c123456789");
    EXPECT_EQ (tab.codeEditor.getText(), "ABc12345");
    // The space and the slash are dropped but the dash stays, which leaves the 12 characters of
    // Brit-4x12cab; 20 of the 40 x then fill the field to its limit of 32.
    tab.cabEditor.insertTextAtCaret ("Brit-4x12 cab/" + juce::String::repeatedString ("x", 40));
    EXPECT_EQ (tab.cabEditor.getText().length(), 32);
    EXPECT_TRUE (tab.cabEditor.getText().startsWith ("Brit-4x12cab"));

    tab.revealButton.setVisible (true);
    tab.revealButton.triggerClick(); // an empty target shows nothing and does not fail
}

TEST_F (ExportPage, LaysOutRowsThatHiddenKindsAndAnEmptyPreviewGiveUp)
{
    EXPECT_EQ (tab.previewHeight(), 0);
    tab.namesPreview.setText ("a\nb\nc", juce::dontSendNotification);
    // Three lines at 20 pixels each and 6 more for the box: 3 * 20 + 6 = 66.
    EXPECT_EQ (tab.previewHeight(), 66);
    tab.namesPreview.setText ({}, juce::dontSendNotification);

    tab.resized();
    const int withPack = tab.status.getY();
    tab.kindButtons[2].setVisible (false);
    tab.kindLabels[2].setVisible (false);
    tab.resized();
    // The hidden kind gives up its whole row of 42 pixels, so everything below it moves up.
    EXPECT_EQ (tab.status.getY(), withPack - 42);

    tab.revealButton.setVisible (true);
    tab.resized();
    // The reveal button takes a row of 36 pixels above the status only while it is visible, so the
    // status ends 6 pixels above where it began.
    EXPECT_EQ (tab.status.getY(), withPack - 42 + 36);
    EXPECT_EQ (tab.revealButton.getWidth(), 200);

    // With held-back takes the gate list keeps at least 52 pixels under any status text.
    std::vector<ExportGateList::Row> rows { { "Take 1: no rig was described when it was shot", false, 1 } };
    tab.gateList.setRows (rows);
    // The label tells its change synchronously and no resized() call follows, so the checks below
    // see the layout and the tooltip as the change left them.
    tab.status.setText (juce::String::repeatedString ("a long status sentence ", 400), juce::sendNotificationSync);
    EXPECT_EQ (tab.gateView.getHeight(), 52);
    EXPECT_EQ (tab.gateView.getY(), tab.status.getBottom());
    EXPECT_EQ (tab.gateList.getWidth(), tab.gateView.getWidth() - tab.gateView.getScrollBarThickness());
    EXPECT_EQ (tab.status.getTooltip(), tab.status.getText());
}

TEST (ExportGateList, ATickConfirmsOnceAndHoldsEveryToggleUntilTheHoldEnds)
{
    ASSERT_TRUE (displayPresent());
    ExportGateList list;
    list.setSize (700, 10);
    std::vector<long long> confirmed;
    list.onUseCurrentRig = [&confirmed] (long long id) { confirmed.push_back (id); };
    list.setRows ({ { "Take 1: the rig it was shot with does not state amp type", true, 11 },
                    { "Take 2: mics without a model: 2", false, 12 },
                    { "Take 3: the rig it was shot with does not state back", true, 13 } });

    // The flag in each row decides whether a toggle is made: the second row has false and gets
    // none, yet it keeps its index, so the third row's toggle is still number 2.
    ASSERT_NE (list.toggleOf (0), nullptr);
    EXPECT_EQ (list.toggleOf (1), nullptr);
    EXPECT_EQ (list.toggleOf (0)->getButtonText(), "Shot with the current rig");
    EXPECT_EQ (list.rowHeight (0, 700), 26);
    EXPECT_EQ (list.getHeight(), list.totalHeight (700));
    // Two rows of 26 pixels lie above, and the toggle sits 2 pixels into its own row; 490 + 210 =
    // 700 puts it against the right edge.
    EXPECT_EQ (list.toggleOf (2)->getBounds(), juce::Rectangle<int> (490, 52 + 2, 210, 22));
    EXPECT_GT (list.rowHeight (1, 60), 26); // a narrow list wraps a row into more lines

    list.toggleOf (0)->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (list.holding());
    ASSERT_TRUE (testwait::until ([&] { return ! confirmed.empty(); }));
    EXPECT_EQ (confirmed, std::vector<long long> { 11 });
    EXPECT_FALSE (list.toggleOf (2)->isEnabled());

    // New rows made while the hold is on start disabled; the timer frees them.
    list.setRows ({ { "Take 3: the rig it was shot with does not state back", true, 13 } });
    EXPECT_FALSE (list.toggleOf (0)->isEnabled());
    ASSERT_TRUE (testwait::until ([&] { return ! list.holding() && list.toggleOf (0)->isEnabled(); }));
    // Ids 11 and 13 now make up the whole list, so the first tick was told once, even though its
    // rows were replaced during the hold.
    list.toggleOf (0)->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (testwait::until ([&] { return confirmed.size() == 2; }));
    EXPECT_EQ (confirmed.back(), 13);
}
}
