/*
 * Checks a mix page on its own, without a main window or a library. Most tests build a plain
 * TakeView with takeOf, hand it to rebuildMixer, and then read the strips, the master, the
 * spectrum and the buttons straight from the page's members. The layout tests set the page's size
 * before the rebuild and compare the bounds with sums written out from margins, gaps and widths.
 * The last test mixes noise IRs into curves, paints the whole page into an image and reads its
 * pixels.
 */
#include "app/mix/ReviewTab.h"

#include "tests/app/mix/MixEvents.h"

#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "kit/blend/Curves.h"
#include "tests/support/Signals.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Builds a take in view whose channels are numbered from 1: takeOf (2) names them "mic1 SM57
// (in1)" and "mic2 SM57 (in2)", takeOf (2, true) "mic1 Room IR (IR 1)" and "mic2 Room IR (IR 2)".
// Tests below rely on the form of these texts, since the strips' labels and tooltips are cut from
// them.
ReviewTab::TakeView takeOf (int channels, bool irMix = false)
{
    ReviewTab::TakeView take;
    take.inView = true;
    take.irMix = irMix;
    for (int i = 0; i < channels; ++i)
    {
        const auto n = std::to_string (i + 1);
        // The remainder keeps the colour index within 0 to 7, so in a take of twelve the ninth
        // channel has the first one's colour again.
        take.channels.push_back ({ irMix ? "mic" + n + " Room IR (IR " + n + ")" : "mic" + n + " SM57 (in" + n + ")",
                                   irMix ? "Room IR" : "Shure SM57 - Cap Edge r35 2in",
                                   korvell::appkit::brand::slotColours[static_cast<std::size_t> (i % 8)] });
    }
    return take;
}

juce::String text (const juce::Label& label)
{
    return label.getText();
}
}

TEST (ReviewTabLayout, StripWidthFromTheContentWidthAndTheCount)
{
    // The expected widths agree with (content width - 44) / (strips + 1), rounded down and held
    // between 58 and 104; the extra one is the master. For 1016 and 12 strips, 972 / 13 gives 74;
    // for 500 and 12, 456 / 13 gives 35, raised to 58; for 1016 and 6, 972 / 7 gives 138, cut to
    // 104. The two sums starting with 44 probe just above the floor and at it.
    const struct
    {
        int contentWidth, strips, width;
    } cases[] {
        { 1016, 6, 104 }, { 1016, 1, 104 }, { 1016, 12, 74 }, { 500, 12, 58 },
        { 44 + 59 * 3, 2, 59 }, { 44 + 58 * 3 + 2, 2, 58 }, { 0, 0, 58 }, { 2000, 8, 104 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReviewTab::stripWidth (c.contentWidth, c.strips), c.width) << c.contentWidth << " / " << c.strips;

    // A quarter of the width, rounded down and held between 160 and 260: 966 gives 241, 639 would
    // give 159 and is raised, 2000 would give 500 and is cut.
    EXPECT_EQ (ReviewTab::mixButtonWidth (966), 241);
    EXPECT_EQ (ReviewTab::mixButtonWidth (639), 160);
    EXPECT_EQ (ReviewTab::mixButtonWidth (640), 160);
    EXPECT_EQ (ReviewTab::mixButtonWidth (2000), 260);
}

TEST (ReviewTabLayout, SixStripsAndTheMasterInAContentWidthOf1016)
{
    ReviewTab page;
    // Margins of 12 on both sides leave the content width of 1016, which spans x from 12 to 1028.
    page.setSize (1040, 760);
    page.rebuildMixer (takeOf (6), false);

    // The button ends at the right margin. Its 241 is the quarter of 966, that is, of 1016 less
    // the 50 of the takes label.
    EXPECT_EQ (page.mixButton.getBounds(), juce::Rectangle<int> (1028 - 241, 12, 241, 26));
    EXPECT_EQ (page.takesLabel.getBounds(), juce::Rectangle<int> (12, 12, 50, 26));
    ASSERT_EQ (page.strips.size(), 6u);
    // Strips repeat every 108: the width of 104 and a gap of 4. The row starts at 46, below the
    // top margin of 12, the 26 of the buttons and a gap of 8.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ (page.strips[i]->getBounds(), juce::Rectangle<int> (12 + 108 * static_cast<int> (i), 46, 104, 302)) << i;
    ASSERT_NE (page.masterStrip, nullptr);
    // After the strips' gaps, the "+"'s reserved 26 and the Master's gap of 6.
    EXPECT_EQ (page.masterStrip->getBounds(), juce::Rectangle<int> (12 + 6 * 108 + 26 + 6, 46, 104, 302));
    EXPECT_EQ (page.spectrum.getY(), 46 + 302 + 6);

    // The two bottom rows, inset by 156 on each side; the pager at the foot.
    EXPECT_EQ (page.playLiveButton.getBounds(), juce::Rectangle<int> (168, 760 - 12 - 28, 110, 28));
    EXPECT_EQ (page.recButton.getBounds(), juce::Rectangle<int> (168 + 110 + 8 + 200 + 8, 720, 76, 28));
    // The rows stack upwards from the foot: 720 for the lower one, 720 - 4 - 28 = 688 for this
    // one, 688 - 4 - 16 = 668 for the hint. The spectrum gets what is left, from 354 to 666.
    EXPECT_EQ (page.diPicker.getBounds(), juce::Rectangle<int> (168, 720 - 4 - 28, 220, 28));
    EXPECT_EQ (page.playStop.getBounds(), juce::Rectangle<int> (168 + 220 + 6 + 76 + 4 + 24 + 10 + 80 + 6 + 58 + 10, 688, 64, 28));
    EXPECT_EQ (page.hintLabel.getBounds(), juce::Rectangle<int> (12, 688 - 4 - 16, 1016, 16));
    EXPECT_EQ (page.spectrum.getBottom(), 668 - 2);
    // The pager shares its height with the two bottom rows, which is why they are inset: its left
    // button ends at 28 + 124 = 152, before the rows start at 168. The bounds of its own buttons
    // are relative to the pager.
    EXPECT_EQ (page.pager.getBounds(), juce::Rectangle<int> (28, 704, 984, 40));
    EXPECT_EQ (page.pager.prev.getWidth(), 124);
    EXPECT_EQ (page.pager.next.getBounds(), juce::Rectangle<int> (984 - 124, 0, 124, 40));
}

TEST (ReviewTabLayout, ManyChannelsInANarrowWindowClipTheLastStrips)
{
    ReviewTab page;
    page.setSize (600, 760);
    // The content width of 576 puts twelve strips at the floor of 58. With gaps of 4 the tenth
    // would run from 570 to 628, past the right edge at 588, so not all of them fit.
    page.rebuildMixer (takeOf (12), false);
    for (const auto& strip : page.strips)
        EXPECT_LE (strip->getWidth(), 58);
    EXPECT_EQ (page.strips.front()->getWidth(), 58);
    EXPECT_EQ (page.strips.back()->getWidth(), 0);
    EXPECT_EQ (page.masterStrip->getWidth(), 0);
    // A strip with no room left sits at the content's right edge with zero width, not beyond it.
    EXPECT_EQ (page.strips.back()->getRight(), 588);
}

TEST (ReviewTabLayout, NoStripRowWithoutStripsAndNoBottomRowsOnANarrowPage)
{
    ReviewTab page;
    // 336 is exactly twice the bottom rows' inset of 12 + 156, so no width remains for them.
    page.setSize (336, 600);
    // A default TakeView has no take in view, so the "+" stays hidden even with IR import on.
    page.rebuildMixer ({}, true);
    EXPECT_TRUE (page.strips.empty());
    EXPECT_EQ (page.masterStrip, nullptr);
    EXPECT_FALSE (page.addIrButton.isVisible());
    EXPECT_EQ (page.spectrum.getY(), 12 + 26 + 8);
    EXPECT_EQ (page.playLiveButton.getWidth(), 0);
    EXPECT_EQ (page.diPicker.getWidth(), 0);

    // An empty IR mix shows its "+" alone in a row of 64.
    ReviewTab::TakeView empty;
    empty.inView = true;
    empty.irMix = true;
    page.rebuildMixer (empty, true);
    EXPECT_TRUE (page.addIrButton.isVisible());
    // The button's 52 is centred in the row of 64, which leaves 6 above and below.
    EXPECT_EQ (page.addIrButton.getBounds(), juce::Rectangle<int> (12, 46 + 6, 26, 52));
    EXPECT_EQ (page.spectrum.getY(), 46 + 64 + 6);
}

TEST (ReviewTab, StartsWithItsTextsTheHintAndLoopOn)
{
    // Nothing is called on the page after construction, so these are the states it has before any
    // take is loaded.
    ReviewTab page;
    EXPECT_EQ (text (page.takesLabel), "TAKES");
    EXPECT_EQ (page.takePicker.getTextWhenNothingSelected(), "takes");
    EXPECT_EQ (page.newIrMixButton.getName(), "icon");
    EXPECT_EQ (page.newIrMixButton.kind, 0);
    EXPECT_EQ (page.deleteTakeButton.kind, 1);
    EXPECT_EQ (page.playStop.getName(), "playstop");
    EXPECT_FALSE (page.playStop.playing);
    // juce::String's plain char constructor expects ASCII, so text with other characters has to go
    // through fromUTF8.
    EXPECT_EQ (page.recButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    EXPECT_EQ (text (page.hintLabel),
               "Capture a cab on the Capture page, then play a DI riff through it here to check the sound.");
    EXPECT_TRUE (page.loopToggle.getToggleState());
    EXPECT_FALSE (page.addIrButton.isVisible());
    EXPECT_TRUE (page.playLiveButton.getClickingTogglesState());
    EXPECT_TRUE (page.recButton.getClickingTogglesState());
    EXPECT_EQ (page.playLiveButton.findColour (juce::TextButton::buttonOnColourId),
               korvell::appkit::brand::orange.darker (0.1f));
    EXPECT_EQ (page.bypassToggle.getTooltip(),
               "Bypass the cab - audition/monitor the DI dry. Toggle it live while playing to A/B (level-matched).");
    // Children in the member order, the pager last.
    EXPECT_EQ (page.getIndexOfChildComponent (&page.takesLabel), 0);
    // JUCE paints children in index order and hit-tests them from the last, so the last child lies
    // on top wherever siblings overlap.
    EXPECT_EQ (page.getChildComponent (page.getNumChildComponents() - 1), &page.pager);
}

TEST (ReviewTab, TakeButtonsFollowTheTakeInView)
{
    ReviewTab page;
    page.refreshMixButton ("Main", true);
    EXPECT_EQ (page.mixButton.getButtonText(), juce::String::fromUTF8 ("Main  \xe2\x96\xbe"));
    EXPECT_TRUE (page.mixButton.isEnabled());
    page.refreshMixButton ("Warm (the author's, locked)", false);
    EXPECT_FALSE (page.mixButton.isEnabled());

    const struct
    {
        bool inView, irMix;
        const char* tooltip;
    } cases[] {
        { false, false, "+ IRs makes a new IR mix from the files." },
        { true, false, "A captured take keeps what it recorded: + IRs makes a new IR mix from the files." },
        { true, true, "Add IR files to this IR mix (eight at most)." },
    };
    for (const auto& c : cases)
    {
        // Renaming, cloning and deleting need a take and follow inView alone, whatever its kind.
        // Making a new IR mix needs none, so that button stays enabled in each case.
        page.refreshIrButton (c.inView, c.irMix);
        EXPECT_EQ (page.addIrsButton.getTooltip(), c.tooltip);
        EXPECT_EQ (page.renameTakeButton.isEnabled(), c.inView);
        EXPECT_EQ (page.cloneTakeButton.isEnabled(), c.inView);
        EXPECT_EQ (page.deleteTakeButton.isEnabled(), c.inView);
        EXPECT_TRUE (page.newIrMixButton.isEnabled());
    }
}

TEST (ReviewTab, RebuildMakesOneStripPerChannelAndASelectedMaster)
{
    ReviewTab page;
    page.setSize (1280, 810);
    std::vector<int> edited, deleted;
    page.onEditChannel = [&] (int n) { edited.push_back (n); };
    page.onDeleteChannel = [&] (int n) { deleted.push_back (n); };
    int wired = 0;
    // Set before the rebuild, which calls it for the strips it makes: three channels and the
    // master give 4.
    page.onWireStrip = [&] (MixStrip&) { ++wired; };

    auto take = takeOf (3);
    take.channels[2].description = "  Beta52  ";
    auto* master = page.rebuildMixer (take, true);

    ASSERT_EQ (page.strips.size(), 3u);
    EXPECT_EQ (master, page.masterStrip.get());
    EXPECT_TRUE (master->isSelected());
    EXPECT_TRUE (master->isMaster());
    EXPECT_EQ (master->colour, juce::Colours::white);
    EXPECT_EQ (text (master->nameLabel), "Master");
    EXPECT_EQ (wired, 4);

    auto& first = *page.strips[0];
    EXPECT_FALSE (first.isSelected());
    EXPECT_EQ (first.colour, korvell::appkit::brand::slotColours[0]);
    EXPECT_EQ (first.faderLook.accent, korvell::appkit::brand::slotColours[0]);
    // The name label is the last word before the description's " - ", so "Shure SM57 - Cap Edge
    // r35 2in" gives "SM57". The detail label is what stands in the parentheses of the channel's
    // name.
    EXPECT_EQ (text (first.nameLabel), "SM57");
    EXPECT_EQ (text (first.detailLabel), "in1");
    EXPECT_EQ (first.getTooltip(),
               "mic1 SM57 (in1)  -  Cap Edge r35 2in\n(double-click / right-click: edit; x: delete)");
    EXPECT_FALSE (first.remove.isVisible());
    // A description without " - " and without spaces names the strip whole.
    EXPECT_EQ (text (page.strips[2]->nameLabel), "Beta52");
    // With no " - " in the description there is no placement to show, so the tooltip's first line
    // is the channel's name alone.
    EXPECT_EQ (page.strips[2]->getTooltip(), "mic3 SM57 (in3)\n(double-click / right-click: edit; x: delete)");
    // A captured take never offers "+".
    EXPECT_FALSE (page.addIrButton.isVisible());

    // triggerClick posts the click to the message queue, so the edit arrives only once the queue
    // runs, hence the wait below. onDelete is called directly and has taken effect on return. Both
    // report the index counted from 0, so 1 is the strip labelled "mic2".
    page.strips[1]->edit.triggerClick();
    page.strips[1]->onDelete();
    EXPECT_TRUE (testwait::until ([&] { return ! edited.empty(); }));
    EXPECT_EQ (edited, std::vector<int> { 1 });
    EXPECT_EQ (deleted, std::vector<int> { 1 });
}

TEST (ReviewTab, AnIrMixOffersRemovalAndTheAddButtonBelowEightIrs)
{
    const struct
    {
        int channels;
        bool irImport, plusShown;
    } cases[] { { 7, true, true }, { 8, true, false }, { 7, false, false }, { 1, true, true } };
    for (const auto& c : cases)
    {
        ReviewTab page;
        page.setSize (1280, 810);
        page.rebuildMixer (takeOf (c.channels, true), c.irImport);
        EXPECT_EQ (page.addIrButton.isVisible(), c.plusShown) << c.channels << " " << c.irImport;
        // Removal depends on neither the import switch nor the count: it is offered with import
        // off, in a full mix and on a single IR.
        EXPECT_TRUE (page.strips.front()->remove.isVisible());
        EXPECT_EQ (text (page.strips.front()->detailLabel), "IR 1");
        EXPECT_EQ (text (page.strips.front()->nameLabel), "IR");
    }
    ReviewTab page;
    page.setSize (1280, 810);
    page.rebuildMixer (takeOf (2, true), true);
    const auto& strip = *page.strips[1];
    // The "+" follows the last strip after the usual gap of 4 and is centred on the strip's
    // height: (302 - 52) / 2 = 125.
    EXPECT_EQ (page.addIrButton.getBounds(),
               juce::Rectangle<int> (strip.getRight() + 4, strip.getY() + 125, 26, 52));
}

TEST (ReviewTab, WithoutChannelsTheViewIsBlankAndTheHandlesAtTheirDefaults)
{
    ReviewTab page;
    page.setSize (1280, 810);
    // Fills the page with strips, a curve and altered handles first, so that the empty rebuild has
    // something to clear.
    page.rebuildMixer (takeOf (2), false);
    page.spectrum.showIr (testsignals::decayingNoise (4096, 3, 0.5f, 300.0f), 48000.0);
    auto& overlay = page.spectrum.overlay;
    overlay.active = true;
    overlay.hpfOn = true;
    overlay.hpfHz = 300.0;

    page.rebuildMixer ({}, false);
    EXPECT_TRUE (page.strips.empty());
    EXPECT_EQ (page.masterStrip, nullptr);
    EXPECT_TRUE (page.spectrum.curves.empty());
    EXPECT_FALSE (overlay.active);
    EXPECT_FALSE (overlay.hpfOn);
    EXPECT_FALSE (overlay.lpfOn);
    EXPECT_DOUBLE_EQ (overlay.hpfHz, 80.0);
    EXPECT_EQ (overlay.hpfSlope, 24);
    EXPECT_DOUBLE_EQ (overlay.lpfHz, 8000.0);
    EXPECT_EQ (overlay.lpfSlope, 12);
    EXPECT_EQ (overlay.colour, korvell::appkit::brand::lilac);
}

TEST (ReviewTab, ShowIrDrawsOneVioletCurveOrNothing)
{
    SpectrumView view;
    // Stand for bands left by an earlier mix; a single IR has no interference to show, so showIr
    // must drop them.
    view.bands = { 1.0, 2.0 };
    view.showIr (testsignals::decayingNoise (4096, 5, 0.5f, 300.0f), 48000.0);
    ASSERT_EQ (view.curves.size(), 1u);
    EXPECT_EQ (view.curves[0].points.size(), 256u);
    EXPECT_EQ (view.curves[0].colour, korvell::appkit::brand::violet);
    EXPECT_FLOAT_EQ (view.curves[0].thickness, 1.6f);
    EXPECT_TRUE (view.curves[0].filled);
    EXPECT_TRUE (view.bands.empty());

    // A sample rate that is not positive cannot be drawn. The curve from the call above must go as
    // well, or the view would show a stale IR.
    view.showIr (testsignals::decayingNoise (4096, 5, 0.5f, 300.0f), -1.0);
    EXPECT_TRUE (view.curves.empty());
}

// Renders the page of a loaded four-mic take as the user sees it; HALCYRA_MIX_SNAPSHOT names a PNG
// file to keep the picture.
TEST (ReviewTab, RendersTheStripsTheMasterAndTheCurves)
{
    ReviewTab page;
    page.setSize (1280, 810);
    const auto take = takeOf (4);
    page.rebuildMixer (take, false);
    page.hintLabel.setText ({}, juce::dontSendNotification);

    std::vector<std::vector<float>> irs;
    std::vector<korvell::blend::StripParams> settings (4);
    // The seeds and the last argument differ per channel (120, 210, 300, 390), so the four curves
    // do not coincide.
    for (unsigned i = 0; i < 4; ++i)
        irs.push_back (testsignals::decayingNoise (4096, 11 + i, 0.5f, 120.0f + 90.0f * static_cast<float> (i)));
    settings[1].gainDb = -4.0;
    settings[2].mute = true;
    settings[3].hpf = { true, 120.0, 24 };
    page.strips[1]->setParams (settings[1]);
    page.strips[2]->setParams (settings[2]);
    page.strips[3]->setParams (settings[3]);
    // Set on the strip's controls only: settings[0] keeps its defaults, so these two values show
    // in the picture but do not enter the curves.
    page.strips[0]->phase.setValue (45.0, juce::dontSendNotification);
    page.strips[0]->shift.setValue (0.25, juce::dontSendNotification);
    // The mix takes the master's settings from the strip through masterParams(), so they have to
    // be set before mixCurves runs.
    page.masterStrip->lowPass.setToggleState (true, juce::dontSendNotification);
    page.masterStrip->lowPassHz = 6000.0;

    auto curves = korvell::blend::mixCurves (irs, settings, page.masterStrip->masterParams(), 48000.0,
                                             SpectrumView::curveOptions());
    ASSERT_EQ (curves.strips.size(), 4u);
    // On a scale 6 dB above the mix's peak, as the mixer draws them.
    const double reference = *std::max_element (curves.mix.begin(), curves.mix.end()) + 6.0;
    // The list holds pointers so that the curves are shifted in place, all by the same amount,
    // which keeps their levels relative to each other.
    for (auto* curve : { &curves.strips[0], &curves.strips[1], &curves.strips[2], &curves.strips[3], &curves.mix })
        for (auto& v : *curve)
            v -= reference;
    // A strip that is not audible gets no curve but keeps its legend entry, with the last field
    // set.
    for (std::size_t i = 0; i < 4; ++i)
        if (curves.audible[i])
            page.spectrum.curves.push_back ({ curves.strips[i], take.channels[i].colour.withAlpha (0.5f), 1.0f, false });
    page.spectrum.curves.push_back ({ curves.mix, juce::Colours::white, 2.6f, true });
    page.spectrum.bands = curves.interference;
    for (std::size_t i = 0; i < 4; ++i)
        page.spectrum.legend.push_back ({ take.channels[i].name, take.channels[i].colour, ! curves.audible[i] });
    page.spectrum.legend.push_back ({ "MIX", juce::Colours::white, false });
    // Entries 0 to 3 are the strips, so 4 is "MIX".
    page.spectrum.selectedEntry = 4;
    // The overlay is filled by hand to match the master strip: the same 6000 Hz low pass, in the
    // master's white.
    auto& overlay = page.spectrum.overlay;
    overlay.active = true;
    overlay.lpfOn = true;
    overlay.lpfHz = 6000.0;
    overlay.colour = juce::Colours::white;
    page.spectrum.hover = { 400.0f, 200.0f };

    // On the main window's background, as the page is seen.
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        // The inner scope ends the graphics context before any pixel is read, so that all drawing
        // has reached the image.
        juce::Graphics g (image);
        g.fillAll (captureui::kBg);
        page.paintEntireComponent (g, true);
    }
    ASSERT_EQ (image.getWidth(), 1280);

    // Each strip's colour bar in its own colour, 4 px inside its top-left corner.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& strip = *page.strips[i];
        EXPECT_EQ (image.getPixelAt (strip.getX() + 20, strip.getY() + 5), take.channels[i].colour) << i;
    }
    EXPECT_EQ (image.getPixelAt (page.masterStrip->getX() + 20, page.masterStrip->getY() + 5), juce::Colours::white);
    // The mix curve crosses the middle of the plot in white, below the legend.
    const auto plot = page.spectrum.getBounds();
    // The curve's height depends on the IRs, so the whole centre column is searched. The search
    // starts 20 px below the legend, whose "MIX" entry is white too, and the limit of 240 admits
    // softened edge pixels.
    bool white = false;
    for (int y = plot.getY() + static_cast<int> (page.spectrum.legendBottom) + 20; y < plot.getBottom(); ++y)
    {
        const auto pixel = image.getPixelAt (plot.getCentreX(), y);
        white = white || (pixel.getRed() > 240 && pixel.getGreen() > 240 && pixel.getBlue() > 240);
    }
    EXPECT_TRUE (white);

    if (const char* keep = std::getenv ("HALCYRA_MIX_SNAPSHOT"))
    {
        juce::File file (juce::String::fromUTF8 (keep));
        // A FileOutputStream on an existing file starts at its end, so an older picture has to go
        // first or the new PNG would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
