/*
 * Checks how the main component keeps the mixer, the stored mixes, the curves and the live player
 * in step. A test makes a take from impulse responses, stores mixes for it, opens it and moves the
 * strips' controls, then compares the library, the mix list and the hint line with what was set. A
 * plain value change only marks the mix as unsaved; the end of a drag, a click on high-pass or
 * mute, or flushMix writes it. Which mix gets the change depends on the selection: an own mix is
 * rewritten, an author's mix is copied first, and a take without mixes gets a new one. Two tests
 * put the window on the desktop, because they click with the real mouse.
 */
#include "tests/app/mix/MixTakes.h"

#include "persist/TakeOps.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealMouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
using namespace mixtakes;

// No take is made or opened here; the play test relies on that when it expects takeIndex to be -1.
class MainMix : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // library to store its takes in.
        ASSERT_TRUE (Probe::hasLibrary (*main));
        Probe::pages (*main).show (CaptureComponent::mixPage);
    }

    // Inside the class these names hide the functions of the same name in mixtakes, so the calls
    // have to be qualified; unqualified they would find the members.
    Made addTake (const std::vector<std::vector<float>>& irs) { return mixtakes::addTake (*main, irs); }
    Id<MixTag> addMix (Id<TakeTag> take, std::string_view name, bool fromPack, const std::vector<ChannelStrip>& strips,
                       const korvell::blend::MasterParams& master = {})
    {
        return mixtakes::addMix (*main, take, name, fromPack, strips, master);
    }
    std::vector<Mix> stored (Id<TakeTag> take) { return mixtakes::stored (*main, take); }
    void open (Id<TakeTag> take) { mixtakes::open (*main, take); }

    ReviewTab& page() { return Probe::reviewTab (*main); }
    MixStrip& strip (std::size_t i) { return *page().strips.at (i); }

    // A drag of a slider through values, as the framework reports it.
    static void drag (juce::Slider& slider, std::initializer_list<double> values)
    {
        // The order follows a real drag: the start selects the strip, the values only mark the mix
        // as unsaved, and the end saves. The callbacks are called directly and have to be set,
        // since an empty std::function throws.
        slider.onDragStart();
        for (const auto v : values)
            slider.setValue (v, juce::sendNotificationSync);
        slider.onDragEnd();
    }

    static korvell::blend::StripParams gainOf (double db)
    {
        korvell::blend::StripParams p;
        p.gainDb = db;
        return p;
    }

};

TEST_F (MainMix, OpeningATakeInstallsItsMixesAndShowsTheRememberedOneAgain)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    addMix (made.take, "Main", true, { { made.channels[0], gainOf (-3.0) }, { made.channels[1], {} } });
    // "Alt" has a strip for the second channel only and "Close" for the first only, so switching
    // between them shows whether a channel missing from a mix goes back to the defaults.
    const auto alt = addMix (made.take, "Alt", false, { { made.channels[1], gainOf (2.0) } });
    const auto close = addMix (made.take, "Close", false, { { made.channels[0], gainOf (-1.0) } });

    open (made.take);
    ASSERT_EQ (page().strips.size(), 2u);
    EXPECT_EQ (Probe::mixList (*main).selectedEntry()->id, close) << "the newest own mix beside the author's";
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -1.0);
    EXPECT_DOUBLE_EQ (strip (1).gain.getValue(), 0.0) << "a channel without a strip in the mix shows the defaults";
    EXPECT_TRUE (page().masterStrip->isSelected());
    EXPECT_TRUE (page().mixButton.getButtonText().startsWith ("Close"));
    EXPECT_FALSE (Probe::mixUnsaved (*main)) << "applying a mix is no change";

    // The user picks Alt; the take opens on it again later in the run.
    main->installMixes (stored (made.take), alt, true);
    const auto other = addTake ({ irAt (100, 1.0f) });
    open (other.take);
    EXPECT_EQ (Probe::mixList (*main).selected, -1);
    EXPECT_DOUBLE_EQ (page().strips.at (0)->gain.getValue(), 0.0) << "no mix: the defaults";
    open (made.take);
    EXPECT_EQ (Probe::mixList (*main).selectedEntry()->id, alt);
    EXPECT_DOUBLE_EQ (strip (1).gain.getValue(), 2.0);
}

TEST_F (MainMix, TheAuthorsLockedMixIsCopiedOnTheFirstRealChangeOnly)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    addMix (made.take, "Main", true, { { made.channels[0], gainOf (-3.0) }, { made.channels[1], {} } });
    open (made.take);

    // triggerClick only posts a message, so throughQueue has to run the queue before the result
    // can be checked.
    strip (1).solo.triggerClick();
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (stored (made.take).size(), 1u) << "solo never makes a copy";
    EXPECT_TRUE (strip (1).isSelected());

    // The state at the end of the drag is what counts: from -3 dB up to 1 dB and back leaves
    // nothing that differs from the stored mix, so no copy is made.
    drag (strip (0).gain, { 1.0, -3.0 });
    EXPECT_EQ (stored (made.take).size(), 1u) << "moved and back again: nothing to save";
    EXPECT_TRUE (strip (0).isSelected()) << "a drag selects its strip";

    // The first real difference, -4.5 dB against the stored -3 dB. The library then lists the
    // author's mix at 0 and the copy at 1.
    drag (strip (0).gain, { -4.5 });
    auto mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 2u);
    EXPECT_EQ (mixes[1].name, "Main (mine)");
    EXPECT_FALSE (mixes[1].fromPack);
    ASSERT_EQ (mixes[1].strips.size(), 2u);
    EXPECT_DOUBLE_EQ (mixes[1].strips[0].params.gainDb, -4.5);
    // Solo alone made no copy, yet it is one of the stored settings and goes along once a copy is
    // made for another reason.
    EXPECT_TRUE (mixes[1].strips[1].params.solo) << "the copy keeps every current setting";
    EXPECT_EQ (Probe::mixList (*main).selectedEntry()->id, mixes[1].id);
    EXPECT_TRUE (page().mixButton.getButtonText().startsWith ("Main (mine)"));
    EXPECT_EQ (page().hintLabel.getText(), "The author's mix stays as it is: your change is saved as \"Main (mine)\".");
    EXPECT_FALSE (Probe::mixUnsaved (*main));

    // Later changes go to the copy.
    strip (1).highPass.triggerClick();
    ASSERT_TRUE (testwait::throughQueue());
    mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 2u);
    EXPECT_TRUE (mixes[1].strips[1].params.hpf.on);
    EXPECT_DOUBLE_EQ (mixes[0].strips[0].params.gainDb, -3.0) << "the author's mix stays as it is";
}

TEST_F (MainMix, ATakeWithoutMixesGetsMainOrInAPacksSessionTheUsersOwn)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    // With no mix to open, nothing is stored until the first change, which then creates the mix
    // and selects it.
    open (made.take);
    strip (1).highPass.triggerClick();
    ASSERT_TRUE (testwait::throughQueue());
    auto mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].name, "Main");
    EXPECT_TRUE (mixes[0].strips[1].params.hpf.on);
    EXPECT_EQ (Probe::mixList (*main).selectedEntry()->id, mixes[0].id);

    // Without a drag end the phase stays unsaved until flushMix, which returns an empty text on
    // success and the message for the user on failure.
    strip (0).phase.setValue (90.0, juce::sendNotificationSync);
    EXPECT_TRUE (Probe::mixUnsaved (*main));
    EXPECT_TRUE (main->flushMix().isEmpty());
    EXPECT_FALSE (Probe::mixUnsaved (*main));
    mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 1u) << "an own mix is rewritten under its name";
    EXPECT_DOUBLE_EQ (mixes[0].strips[0].params.phaseDeg, 90.0);

    const auto other = addTake ({ irAt (100, 1.0f) });
    // In a pack's session the first own mix gets the name that a copy of an author's "Main" would
    // have, but without the hint about a copy.
    Probe::packSession (*main) = true;
    open (other.take);
    // Emptied first, because the check below is that the hint is still empty.
    page().hintLabel.setText ({}, juce::dontSendNotification);
    strip (0).mute.triggerClick();
    ASSERT_TRUE (testwait::throughQueue());
    mixes = stored (other.take);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].name, "Main (mine)");
    EXPECT_TRUE (page().hintLabel.getText().isEmpty()) << "a first mix is no copy";
}

TEST_F (MainMix, ARefusedSaveSaysSoAndKeepsTheChangeForTheNextTry)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    open (made.take);
    // The deletion goes past the component, which still shows the take, so the next save has
    // nothing left to write to.
    ASSERT_TRUE (deleteTake (Probe::library (*main), made.take));

    drag (strip (0).gain, { -5.0 });
    EXPECT_EQ (page().hintLabel.getText(), "The mix was not saved: it is no longer in the library.");
    EXPECT_TRUE (Probe::mixUnsaved (*main));
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), -5.0) << "the mixer keeps what the user set";
    // A second try is refused with the same text, and the mix stays marked as unsaved, so the
    // change is not dropped quietly.
    EXPECT_EQ (main->flushMix(), "The mix was not saved: it is no longer in the library.");
    EXPECT_TRUE (Probe::mixUnsaved (*main));
}

TEST_F (MainMix, ResetAsksFirstThenSavesTheFlatMixer)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    // Strip and master both start with a gain and a switch away from the defaults, so a reset that
    // left out one of them would show.
    korvell::blend::MasterParams master;
    master.gainDb = -6.0;
    master.hpf.on = true;
    auto loud = gainOf (3.0);
    loud.mute = true;
    addMix (made.take, "Close", false, { { made.channels[0], loud }, { made.channels[1], {} } }, master);
    open (made.take);

    main->confirmResetMixer();
    auto* box = Probe::resetWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Reset mixer");
    answer (box, 0);
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), 3.0) << "Cancel changes nothing";

    main->confirmResetMixer();
    answer (Probe::resetWindow (*main), 1);
    EXPECT_DOUBLE_EQ (strip (0).gain.getValue(), 0.0);
    EXPECT_FALSE (strip (0).mute.getToggleState());
    EXPECT_FALSE (page().masterStrip->highPass.getToggleState());
    // The flat settings replace those of "Close", so there is still one mix.
    const auto mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 1u);
    // Whole structs are compared, so a setting the test does not name would fail it too if the
    // reset missed it.
    EXPECT_EQ (mixes[0].strips[0].params, korvell::blend::StripParams {});
    EXPECT_EQ (mixes[0].master, korvell::blend::MasterParams {});
}

TEST_F (MainMix, AutoAlignShiftsAndFlipsAgainstTheLoudestAndReportsInOneLine)
{
    // The second microphone is 1 ms later, reversed and quieter; the third lies outside the window.
    const auto made = addTake ({ irAt (100, 1.0f), irAt (148, -0.5f), irAt (400, 0.7f) });
    open (made.take);
    ASSERT_EQ (page().strips.size(), 3u);
    // A value other than the default, so that "left alone" can be told from "set to 0".
    strip (2).phase.setValue (45.0, juce::dontSendNotification);

    main->autoAlignStrips();
    // The later microphone is moved earlier, hence the minus. The tolerance is about half a
    // sample, as one sample at 48 kHz lasts about 0.021 ms.
    EXPECT_NEAR (strip (1).shift.getValue(), -1.0, 0.011);
    // The reversed polarity shows as a phase of 180 degrees and as "inv" in the hint.
    EXPECT_DOUBLE_EQ (strip (1).phase.getValue(), 180.0);
    EXPECT_DOUBLE_EQ (strip (2).phase.getValue(), 45.0) << "no match keeps its settings";
    const auto names = [this] (std::size_t i) { return strip (i).nameLabel.getText(); };
    EXPECT_EQ (page().hintLabel.getText(), "Auto-aligned to " + names (0) + " (loudest):  " + names (1) + " -1.00ms inv  " + names (2)
                                               + " no match");
    const auto mixes = stored (made.take);
    ASSERT_EQ (mixes.size(), 1u) << "the alignment is saved";
    EXPECT_DOUBLE_EQ (mixes[0].strips[1].params.phaseDeg, 180.0);

    // A selected channel is the reference: its shift goes to 0, its phase stays.
    strip (1).onSelect();
    main->autoAlignStrips();
    EXPECT_DOUBLE_EQ (strip (1).shift.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (strip (1).phase.getValue(), 180.0);
    EXPECT_TRUE (page().hintLabel.getText().startsWith ("Auto-aligned to " + names (1) + " (selected):"));
    EXPECT_TRUE (strip (1).isSelected());
}

TEST_F (MainMix, CurvesFollowTheSelectionAndSoloOnAFixedScale)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    open (made.take);
    auto& view = page().spectrum;
    ASSERT_EQ (view.curves.size(), 3u);
    EXPECT_EQ (view.curves[2].thickness, 2.6f) << "Master selected: the mix in bold, last";
    EXPECT_TRUE (view.curves[2].filled);
    EXPECT_EQ (view.curves[0].colour, strip (0).colour.withAlpha (0.5f));
    const auto peak = *std::max_element (view.curves[2].points.begin(), view.curves[2].points.end());
    // The reference level is fixed at this refresh and kept afterwards; were it worked out again
    // each time, the peak would return to -6 and the raised gain below would not show.
    EXPECT_NEAR (peak, -6.0, 1e-9) << "the first refresh leaves 6 dB above the mix";
    EXPECT_EQ (view.legend.back().name, "MIX");
    EXPECT_EQ (view.selectedEntry, 2);

    // The selected channel's curve moves to the end and the mix drops to index 1, drawn thinner.
    // The legend keeps its order, so the same channel is curve 2 but legend entry 0.
    strip (0).onSelect();
    ASSERT_EQ (view.curves.size(), 3u);
    EXPECT_EQ (view.curves[1].thickness, 1.7f);
    EXPECT_EQ (view.curves[2].colour, strip (0).colour);
    EXPECT_EQ (view.curves[2].thickness, 2.6f);
    EXPECT_EQ (view.selectedEntry, 0);

    // 6 dB doubles the louder channel: where both add in phase the mix goes from 1.5 to about 2.5,
    // some 4.4 dB, so the check can ask for more than 3 dB.
    strip (0).gain.setValue (6.0, juce::sendNotificationSync);
    const auto raised = *std::max_element (view.curves[1].points.begin(), view.curves[1].points.end());
    EXPECT_GT (raised, peak + 3.0) << "a raised gain moves the curves up against the fixed reference";

    // The click on solo also selects the strip, so its curve comes last, after the mix. The
    // silenced channel loses its curve but keeps a dimmed legend entry.
    strip (1).solo.triggerClick();
    ASSERT_TRUE (testwait::throughQueue());
    ASSERT_EQ (view.curves.size(), 2u) << "the soloed channel and the mix";
    EXPECT_EQ (view.curves[1].colour, strip (1).colour);
    EXPECT_TRUE (view.legend[0].dimmed);
    EXPECT_FALSE (view.legend[1].dimmed);
}

TEST_F (MainMix, TheLiveMixGoesOutOnlyWhileSomethingPlaysAndATooLongIrStopsIt)
{
    const auto made = addTake ({ irAt (100, 1.0f), irAt (120, 0.5f) });
    open (made.take);
    // Held by reference, so the checks below see what each later step puts there.
    auto& pending = Probe::pendingMixIr (*main);
    auto& link = Probe::link (*main);

    drag (strip (0).gain, { -2.0 });
    EXPECT_TRUE (pending.empty()) << "nothing plays: nothing is sent";

    // Without a running device the convolver is not prepared, so the IR waits as the pending one.
    link.pendingKind = 1;
    strip (0).gain.setValue (-3.0, juce::sendNotificationSync);
    ASSERT_EQ (pending.size(), 3000u);
    const auto live = main->liveMixIr();
    const auto gain = main->bypassMatchGain (live);
    // The IR goes out scaled by bypassMatchGain, so a sample that waits equals the unscaled one
    // times that gain.
    EXPECT_NEAR (pending[200], live[200] * gain, 1e-6f);

    // The toggle is set without a notification, so it is the next gain change that sends. An IR of
    // the single sample 1.0 passes the signal through unchanged.
    page().bypassToggle.setToggleState (true, juce::dontSendNotification);
    strip (1).gain.setValue (-1.0, juce::sendNotificationSync);
    EXPECT_EQ (pending, std::vector<float> { 1.0f }) << "bypass sends the dry signal";
    page().bypassToggle.setToggleState (false, juce::dontSendNotification);

    // A take opened while the clip plays is heard through its mix at once.
    pending.clear();
    open (made.take);
    EXPECT_EQ (pending.size(), 3000u);

    // The limit from both sides: 524288 samples, about 10.9 s at 48 kHz, are still sent, and one
    // sample more is refused.
    const auto edge = addTake ({ irAt (100, 1.0f, 524288) });
    open (edge.take);
    EXPECT_TRUE (main->sendMixLive());
    EXPECT_EQ (pending.size(), 524288u);

    const auto tooLong = addTake ({ irAt (100, 1.0f, 524289) });
    open (tooLong.take);
    // The button and the playing state are both set on by hand, so that the refusal can be seen to
    // turn off the one and bring the other back to 0.
    page().playLiveButton.setToggleState (true, juce::dontSendNotification);
    link.pendingKind = 2;
    EXPECT_FALSE (main->sendMixLive());
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_FALSE (page().playLiveButton.getToggleState());
    EXPECT_EQ (page().hintLabel.getText(), "This IR is too long to play live at 48 kHz.");
}
}

namespace
{
TEST_F (MainMix, PlayWithoutAClipSaysSoBeforeItLooksForATake)
{
    // The clicks below need a button that is really on screen, so the window gets a size, goes on
    // the desktop and is waited for.
    main->setSize (1280, 880);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    // As when the riffs could not be read and the user has none of their own.
    Probe::factoryClips (*main).clear();
    ASSERT_TRUE (Probe::userClips (*main).empty());
    ASSERT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::mixPage);
    ASSERT_TRUE (page().playStop.isShowing()) << page().playStop.getBounds().toString() << " " << page().getBounds().toString();
    ASSERT_EQ (Probe::takeIndex (*main), -1);
    // The state's kind is 0 while nothing plays and 1 once the clip runs; it is read here rather
    // than judged by the hint alone.
    auto& feed = Probe::engine (*main).mixFeed;

    // No clip and no take: the clip is what is asked for.
    page().hintLabel.setText ("before", juce::dontSendNotification);
    ASSERT_TRUE (realmouse::click (page().playStop));
    EXPECT_EQ (page().hintLabel.getText(), "Pick or load a DI clip first.");
    EXPECT_EQ (feed.state.kind(), 0);

    // A clip but no take: nothing plays and nothing is said.
    Probe::userClips (*main).push_back ({ "riff", std::vector<float> (4800, 0.25f), 48000.0, 1 });
    // The marker is set again because the click before replaced it with the message about the
    // clip.
    page().hintLabel.setText ("before", juce::dontSendNotification);
    ASSERT_TRUE (realmouse::click (page().playStop));
    EXPECT_EQ (page().hintLabel.getText(), "before");
    EXPECT_EQ (feed.state.kind(), 0);

    // With a take in view the clip plays.
    const auto made = addTake ({ std::vector<float> { 1.0f, 0.0f, 0.0f, 0.0f } });
    open (made.take);
    ASSERT_TRUE (realmouse::click (page().playStop));
    EXPECT_EQ (feed.state.kind(), 1);
    EXPECT_EQ (page().hintLabel.getText(), "Playing the mix - turn the mixer knobs to hear changes live.");
}
}

namespace
{
// A point of the view on curve i, within the plot and below the legend, at least 2 dB away from
// every other curve, so that a click there can mean only that curve.
std::optional<juce::Point<int>> pointOnCurve (const SpectrumView& view, std::size_t i)
{
    const auto& curves = view.curves;
    const auto n = curves[i].points.size();
    const auto h = static_cast<double> (view.getHeight());
    // Leaves out the first and last eighth of the columns: with 800 points it tries 100 to 699,
    // away from the side edges.
    for (std::size_t column = n / 8; column < n - n / 8; ++column)
    {
        const double db = curves[i].points[column];
        // Turns dB into pixels from the top: kTopDb gives 0, kBottomDb the full height, and a
        // level halfway between them half the height.
        const double y = h - (db - SpectrumView::kBottomDb) * h / (SpectrumView::kTopDb - SpectrumView::kBottomDb);
        if (y < view.legendBottom + 10.0 || y > h - 10.0)
            continue;
        bool apart = true;
        for (std::size_t other = 0; other < curves.size(); ++other)
            if (other != i && std::abs (curves[other].points[column] - db) < 2.0)
                apart = false;
        // Column 0 maps to x = 0 and column n - 1 to the full width, hence the division by n - 1.
        if (apart)
            return juce::Point<int> (static_cast<int> (std::lround (static_cast<double> (column) * view.getWidth() / static_cast<double> (n - 1))),
                                     static_cast<int> (std::lround (y)));
    }
    return std::nullopt;
}
}

TEST_F (MainMix, AClickOnACurveSelectsItsOwnStripWhateverItsPlaceInTheDrawing)
{
    main->setSize (1280, 880);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    // Four microphones 6 dB apart, so each channel's curve stands clear of the others and the mix.
    const auto made = addTake ({ irAt (100, 1.0f), irAt (100, 0.5f), irAt (100, 0.25f), irAt (100, 0.125f) });
    open (made.take);
    ASSERT_EQ (page().strips.size(), 4u);
    auto& view = page().spectrum;
    ASSERT_TRUE (view.isShowing());

    // Muting the second channel makes curve index and channel number differ from the start, so
    // code that mixed them up would select the wrong strip.
    ASSERT_TRUE (realmouse::click (strip (1).mute));
    ASSERT_TRUE (testwait::throughQueue());
    ASSERT_TRUE (strip (1).mute.getToggleState());
    ASSERT_EQ (view.curves.size(), 4u) << "three heard channels and the mix";

    // Every curve in turn, each click changing the order the next one finds: the selected
    // channel is drawn last, and the muted one has no curve.
    const std::vector<MixStrip*> wanted { &strip (3), &strip (0), page().masterStrip.get(), &strip (2), &strip (0) };
    for (auto* want : wanted)
    {
        // Curves carry their channel number, with -1 for the mix, so Master is looked up as -1 and
        // a strip by its place on the page.
        const int channel = want == page().masterStrip.get() ? -1 : static_cast<int> (std::find_if (page().strips.begin(), page().strips.end(),
                                                                              [want] (const auto& s) { return s.get() == want; })
                                                                              - page().strips.begin());
        const auto curve = std::find_if (view.curves.begin(), view.curves.end(), [channel] (const auto& c) { return c.channel == channel; });
        ASSERT_NE (curve, view.curves.end()) << "channel " << channel;
        // Kept as a number for the messages after the click, which changes the curves and can
        // leave an iterator into them invalid.
        const auto index = static_cast<std::size_t> (curve - view.curves.begin());
        ASSERT_EQ (curve->colour.withAlpha (1.0f), channel < 0 ? juce::Colours::white : want->colour.withAlpha (1.0f));
        const auto at = pointOnCurve (view, index);
        ASSERT_TRUE (at.has_value()) << "channel " << channel;
        // Asked before the click, so that a point that hits the wrong curve is told apart from a
        // click that selects the wrong strip.
        ASSERT_EQ (view.curveAt (at->toFloat()), static_cast<int> (index));
        ASSERT_TRUE (realmouse::click (view, *at));
        EXPECT_EQ (Probe::selectedStrip (*main), want) << "channel " << channel << ", curve " << index << " of " << view.curves.size();
        // Legend entries keep the channels' order, the muted one included: channels 0 to 3, then
        // the mix at 4.
        EXPECT_EQ (view.selectedEntry, channel < 0 ? 4 : channel);
        EXPECT_EQ (view.overlay.colour, want->colour);
    }
    EXPECT_EQ (view.curves.back().channel, 0) << "the selected channel on top";
    keepSnapshot (*main, "mix-curve-clicked");
}
