/*
 * Lays out a real CaptureTab at chosen sizes and compares the bounds, fonts and texts of its parts
 * with exact pixel values. The layout tests set public state such as visibility, captions or
 * geometry, run the layout through setSize or resized, and read the bounds back. State written
 * straight into a field shows only after that layout pass, so the order matters. The last two
 * tests leave layout aside for the escape key and for how a status text is shortened to two rows.
 * Each test builds its own tab and needs a display.
 */
#include "app/capture/CaptureTab.h"

#include "tests/support/Gui.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A component squeezed to zero width overlaps nothing here, so the footer may give a button no
// room and still pass. getBounds is relative to the parent, so both components must be siblings.
bool overlap (const juce::Component& a, const juce::Component& b)
{
    return a.getBounds().intersects (b.getBounds()) && a.getWidth() > 0 && b.getWidth() > 0;
}
}

TEST (CaptureTabLayout, ThePictureFillsThePanelAboveTheScanRows)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    tab.setSize (1280, 810);
    // Body 810 - 108 - 30 = 672, picture room 527, panel 1224 - 335 = 889 wide.
    EXPECT_EQ (tab.panelArea(), juce::Rectangle<int> (28, 14, 889, 672));
    // The width sets the size: 849 * 300 / 884 = 288.1, well below the 527 of room, and 849 is the
    // panel's 889 less 20 on each side.
    EXPECT_EQ (tab.picture.getBounds(), juce::Rectangle<int> (48, 50, 849, 288));
    // The list starts 20 px after the panel, at 937, and is 315 wide, so it ends at 1252, which is
    // 28 px from the right edge like the panel's left margin.
    EXPECT_EQ (tab.cardList.getBounds(), juce::Rectangle<int> (28 + 889 + 20, 14, 1224 - 889 - 20, 672));
    EXPECT_EQ (tab.footerArea(), juce::Rectangle<int> (0, 702, 1280, 108));
    EXPECT_EQ (tab.frontCaption.getBounds(), juce::Rectangle<int> (48, 28, 218, 18));
    EXPECT_EQ (tab.sideCaption.getX(), 48 + 218);

    // A geometry of zero size is the 884 x 300 aspect.
    tab.geometry.width = 0;
    tab.geometry.height = 0;
    // setSize with an unchanged size would not lay out again, so a change of fields needs this
    // direct call.
    tab.resized();
    EXPECT_EQ (tab.picture.getBounds(), juce::Rectangle<int> (48, 50, 849, 288));

    // An expanded scan row takes 60 px of the picture's room, a collapsed one 32: a short body
    // shows it in the picture's height.
    tab.setSize (1280, 600);
    // Taken before the rows are shown. The body is now 600 - 108 - 30 = 462, and 462 - 145 = 317
    // of room still exceeds 288.
    const int before = tab.picture.getHeight();
    tab.scanRows[0].setVisible (true);
    tab.scanRows[1].setVisible (true);
    tab.scanRows[1].expanded = true;
    tab.resized();
    EXPECT_EQ (before, 288) << "a picture room of 317 still holds the whole picture";
    // 462 - 92 - 145 = 225, where 92 is 32 for the collapsed row and 60 for the expanded one. The
    // height is now what limits the picture.
    EXPECT_EQ (tab.picture.getHeight(), 462 - 92 - 145);
    // Each row's share includes a 6 px gap: 26 + 6 = 32 collapsed, 54 + 6 = 60 expanded.
    EXPECT_EQ (tab.scanRows[0].getHeight(), 26);
    EXPECT_EQ (tab.scanRows[1].getHeight(), 54);
    EXPECT_EQ (tab.scanRows[1].getY(), tab.scanRows[0].getBottom() + 6);
}

TEST (CaptureTabLayout, TheHelpNeedsFortyPixels)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    tab.setSize (1280, 400);
    // The body is 400 - 138 = 262, which leaves 262 - 145 = 117 for the picture, so the floor of
    // 120 applies.
    EXPECT_EQ (tab.picture.getHeight(), 120) << "never below 120";
    EXPECT_GE (tab.help.getHeight(), 40);
    tab.setSize (1280, 370);
    // When 40 px are not left, the help gets an empty rectangle instead of a strip too low to
    // read.
    EXPECT_EQ (tab.help.getBounds(), juce::Rectangle<int>());
}

TEST (CaptureTabLayout, TheFooterButtonsNeverOverlap)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    // The middle dot is not ASCII, so the text must go through fromUTF8. The caption is long on
    // purpose, because the button's width follows it.
    tab.captureButton.setButtonText (juce::String::fromUTF8 ("Capture \xc2\xb7 SM57 @ 35 mm (5 of 12)"));
    tab.noiseButton.setButtonText ("Play noise");
    tab.retrySave.setVisible (true);
    tab.discard.setVisible (true);
    for (const int width : { 1280, 1040 })
    {
        tab.setSize (width, 760);
        // The right edge stays 168 px from the window's, so a longer caption grows the button to
        // the left, into the room of the save buttons.
        EXPECT_EQ (tab.captureButton.getRight(), width - 168) << width;
        EXPECT_FALSE (overlap (tab.noiseButton, tab.sweepLength)) << width;
        EXPECT_FALSE (overlap (tab.sweepLength, tab.captureButton)) << width;
        EXPECT_FALSE (overlap (tab.retrySave, tab.sweepLength)) << width;
        EXPECT_FALSE (overlap (tab.discard, tab.captureButton)) << width;
        EXPECT_FALSE (overlap (tab.retrySave, tab.discard)) << width;
    }
    // At 1040 the long caption takes all the free room: the save buttons have none.
    EXPECT_EQ (tab.discard.getWidth(), 0);
    EXPECT_EQ (tab.retrySave.getWidth(), 0);

    // The zone after the sweep box and its gap: 1280 - 336 - 160 - 16 - 200 - 16 - 16 - 350 = 186
    // when the caption's button is 350 wide.
    tab.setSize (1280, 760);
    // The zone starts at x = 560. With a 350 px button, that button starts at 1280 - 168 - 350 =
    // 762, so free is 762 - 16 - 560 = 186.
    const int zone = 168 + 160 + 16 + 200 + 16;
    const int free = tab.captureButton.getX() - 16 - zone;
    // Discard takes the last 96 px of the zone first, and retry gets what remains: 186 - 96 - 8 =
    // 82, capped at 130.
    EXPECT_EQ (tab.discard.getBounds(), juce::Rectangle<int> (zone + free - 96, 706, 96, 36));
    EXPECT_EQ (tab.retrySave.getBounds(), juce::Rectangle<int> (zone, 706, std::min (free - 96 - 8, 130), 36));
    // The 8 px gap is exact only while retry is below its cap, that is while free is at most 234.
    // Beyond that, retry would stay at the zone's left and the gap would widen.
    EXPECT_EQ (tab.retrySave.getRight(), tab.discard.getX() - 8);

    // 336 px or less: the noise button and the sweep box are centred at 168.
    tab.retrySave.setVisible (false);
    tab.setSize (336, 760);
    EXPECT_EQ (tab.noiseButton.getBounds().getCentreX(), 168);
    EXPECT_EQ (tab.sweepLength.getBounds().getCentreX(), 168);
}

TEST (CaptureTabLayout, CardsStackInTheirList)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    tab.cards[0].setVisible (true);
    tab.cards[4].setVisible (true);
    tab.setSize (1280, 400); // the list is 262 high
    // Each card brings a 12 px gap, 198 + 12 and 142 + 12, and the last gap is taken off, which
    // gives 352. That is more than the 262 of the list, so the width gives way to a scroll bar.
    EXPECT_EQ (tab.cardHolder.getHeight(), 210 + 154 - 12);
    EXPECT_EQ (tab.cardHolder.getWidth(), tab.cardList.getWidth() - tab.cardList.getScrollBarThickness() - 4);
    EXPECT_EQ (tab.cards[0].getBounds(), juce::Rectangle<int> (0, 0, tab.cardHolder.getWidth(), 198));
    // The hidden cards 1 to 3 take no room, not even a gap: card 4 starts at 198 + 12.
    EXPECT_EQ (tab.cards[4].getBounds(), juce::Rectangle<int> (0, 210, tab.cardHolder.getWidth(), 142));

    tab.setSize (1280, 810);
    EXPECT_EQ (tab.cardHolder.getHeight(), tab.cardList.getHeight()) << "a tall list is filled";
    EXPECT_EQ (tab.cardHolder.getWidth(), tab.cardList.getWidth());
}

TEST (CaptureTabLayout, ToolbarSwitchesGetTwentyTwoToThirtyExtra)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    const char* texts[] { "A", "B", "C", "D", "Room", "Rear" };
    for (std::size_t i = 0; i < 6; ++i)
        tab.toolbar.switches[i].setButtonText (texts[i]);
    tab.toolbar.switches[0].setVisible (false);

    // Hidden switches are left out, so the first pair belongs to switch 1 and five remain. Each
    // pair holds the switch and its width before the extra is added.
    const auto widths = tab.toolbarWidths();
    ASSERT_EQ (widths.size(), 5u);
    tab.toolbar.setSize (1000, 40);
    EXPECT_EQ (widths[0].first, &tab.toolbar.switches[1]);
    EXPECT_EQ (tab.toolbar.switches[1].getWidth(), widths[0].second + 30);
    EXPECT_EQ (tab.toolbar.switches[5].getRight(), 1000) << "right-aligned";
    EXPECT_EQ (tab.toolbar.switches[5].getY(), 5);

    tab.toolbar.setSize (100, 40);
    // Five extras of 22 already make 110, more than the 100 px there are, so the extra stops at 22
    // and is not cut further.
    EXPECT_EQ (tab.toolbar.switches[1].getWidth(), widths[0].second + 22);
}

TEST (CaptureTabLayout, EscapeGoesToTheOwnerOrOnToTheParent)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // With no onEscape set, the key is reported as unused, which lets JUCE offer it to the parent
    // component.
    EXPECT_FALSE (tab.keyPressed (escape));
    int heard = 0;
    tab.onEscape = [&heard] { ++heard; };
    EXPECT_TRUE (tab.keyPressed (escape));
    EXPECT_FALSE (tab.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (heard, 1);

}

TEST (CaptureTabLayout, TheStatusShowsItsLinesOnTwoRowsAndCutsNoneOfThem)
{
    ASSERT_TRUE (displayPresent());
    CaptureTab tab;
    tab.setSize (1280, 800);
    tab.setStatus ("First line\nSecond", juce::Colours::red);
    EXPECT_EQ (tab.status.getText(), "First line\nSecond");
    EXPECT_EQ (tab.status.getTooltip(), "First line\nSecond");
    EXPECT_GE (tab.status.getHeight(), 2 * static_cast<int> (std::ceil (tab.status.getFont().getHeight())));

    // A third line and more: the second row says how many more there are, one click away, in
    // one wording whatever their number.
    tab.setStatus ("Heading:\n  one\n  two\n  three", juce::Colours::red);
    // The indent of the line is trimmed for display. Of four lines two are shown, so two more are
    // counted.
    EXPECT_EQ (tab.status.getText(), "Heading:\none  (+2 more: click to see all)");
    EXPECT_EQ (tab.statusLines(), juce::StringArray ({ "Heading:", "one", "two", "three" }));
    tab.setStatus ("Heading:\n  one\n  two", juce::Colours::red);
    EXPECT_EQ (tab.status.getText(), "Heading:\none  (+1 more: click to see all)");

    // Long rows: the font gives way first, and then only whole lines are shown.
    const juce::String clipped = "mic1 (in1): clipped (nonlinearity would bleed into IR) (peak 0.0 dBFS, snr 52)";
    juce::String six = "Take 4 saved to Cabinet (6 mics, one sweep)";
    for (int k = 1; k <= 6; ++k)
        six << "\nin" << k << " peak -6.1 dB, SNR 62.3 dB, dly +" << k;
    for (const auto& text : { "REJECTED - whole set (retake is cheap):\n  " + clipped + "\n  " + clipped.replace ("mic1 (in1)", "mic2 (in3)"),
                              juce::String ("Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again.\n")
                                  + "Take 4 saved to Cabinet (3 mics, one sweep)\nin1 peak -6.1 dB, SNR 62.3 dB, dly +0\nin2 peak -7.9 dB, SNR 60.8 dB, dly +12",
                              six })
    {
        tab.setStatus (text, juce::Colours::red);
        juce::StringArray rows;
        rows.addLines (tab.status.getText());
        ASSERT_EQ (rows.size(), 2) << text;
        for (const auto& row : rows)
        {
            EXPECT_LE (tab.status.getFont().getStringWidthFloat (row), static_cast<float> (tab.status.getWidth())) << row;
            // Cuts off the count of further lines, so that the rest can be looked up among the
            // full lines. A row without a count comes back whole.
            const auto line = row.upToFirstOccurrenceOf ("  (+", false, false);
            EXPECT_TRUE (tab.statusLines().contains (line)) << "a whole line: " << row;
        }
    }
    // The tab still holds the last text of the loop: seven lines, two shown, five counted.
    EXPECT_EQ (tab.status.getText(), "Take 4 saved to Cabinet (6 mics, one sweep)\nin1 peak -6.1 dB, SNR 62.3 dB, dly +1  (+5 more: click to see all)");
    tab.setStatus ("One", juce::Colours::red);
    EXPECT_TRUE (tab.status.getTooltip().isEmpty());
    // A short text returns to 14.5, so the smaller font of a long status does not stick.
    EXPECT_EQ (tab.status.getFont().getHeight(), 14.5f);
}
