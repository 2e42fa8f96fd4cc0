/*
 * Drives the audition row and the spectrum view of the main component, from the click or callback
 * to what the engine, the hint line, the prompts and the library then hold. Most of it runs
 * without an audio device: a test writes the recorder's or the tap's buffer itself, takes a slot
 * with acquire to act as the audio thread, and calls tick to run the periodic upkeep. The order
 * matters in those steps: a recording is started before its samples are written, and a held slot
 * is released before the tick that finishes the waiting work. The last test does the same work on
 * a JACK device, with a second callback as the instrument.
 */
#include "tests/app/mix/MixTakes.h"
#include "tests/app/shell/OnJack.h"
#include "tests/support/RealInput.h"

#include "audio/DiRecording.h"
#include "kit/appkit/TextPrompt.h"
#include "persist/DiSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
using namespace mixtakes;

std::vector<float> unitIr()
{
    // A unit impulse leaves whatever is convolved with it unchanged, so a level measured after the
    // mix is the level that went in.
    std::vector<float> unit (64, 0.0f);
    unit[0] = 1.0f;
    return unit;
}

// The mix went to the engine: loaded, or waiting as the pending live IR.
bool mixSent (CaptureComponent& main)
{
    // A mix that has been sent can be in either of two places, so both are looked at: it still
    // waits in the main component, or the convolver's swap state is no longer 0.
    return ! Probe::pendingMixIr (main).empty() || Probe::engine (main).convolver.swapState() != 0;
}

// The audition row and the spectrum view inside the main component, without an audio device:
// the tests stand in for the audio thread where it matters.
class Audition : public MainComponent
{
protected:
    void SetUp() override
    {
        // The base class comes first because the lines below already use main. The mix names the
        // take's channels, so the take is added before it, and the take is opened last, when its
        // mix is stored.
        MainComponent::SetUp();
        Probe::pages (*main).show (CaptureComponent::mixPage);
        made = addTake (*main, { unitIr(), unitIr() });
        addMix (*main, made.take, "Main", false, { { made.channels[0], {} }, { made.channels[1], {} } });
        open (*main, made.take);
    }

    ReviewTab& page() { return Probe::reviewTab (*main); }
    vesk::AudioEngine& engine() { return Probe::engine (*main); }
    juce::String line() { return page().hintLabel.getText(); }

    // Turns the record toggle on or off as a click does.
    void clickRec (bool on)
    {
        // The state is set without a notification and the handler then called by hand, so it runs
        // once and already sees the new state, as it would after a click.
        page().recButton.setToggleState (on, juce::dontSendNotification);
        page().recButton.onClick();
    }

    void clickLive (bool on)
    {
        page().playLiveButton.setToggleState (on, juce::dontSendNotification);
        page().playLiveButton.onClick();
    }

    // What the audio thread would have recorded by now.
    void recorded (const std::vector<float>& samples)
    {
        auto& recorder = engine().recorder;
        // Call this after clickRec (true), when the buffer has its full minute. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        ASSERT_GE (recorder.buffer.size(), samples.size());
        std::copy (samples.begin(), samples.end(), recorder.buffer.begin());
        // The count is stored after the samples are in place, since it says how much of the buffer
        // is valid.
        recorder.recorded.store (static_cast<std::int32_t> (samples.size()));
    }

    juce::AlertWindow* prompt (const juce::String& title)
    {
        // Waits for whichever modal box comes up and checks its title afterwards. Null means that
        // none came or that it was another box, so callers assert on the result before they use
        // it.
        if (! testwait::until ([] { return modalBox() != nullptr; }))
            return nullptr;
        return modalBox()->getName() == title ? modalBox() : nullptr;
    }

    Made made;
};

// The limit is a number of samples, so the seconds depend on the rate: 5952000 samples are 124 s
// at 48 kHz, 62 s at 96 kHz and about 134.97 s at 44.1 kHz. The message names two seconds less,
// rounded down: 122, 60 and 132.
TEST_F (Audition, AClipLongerThanTheMixFeedIsRefusedWithTheRateAndTheSecondsThatFit)
{
    struct Case
    {
        double rate;
        std::size_t samples;
        const char* said; // empty: it plays
    };
    const Case cases[] {
        { 48000.0, 5952000, "" },
        { 48000.0, 5952001, "This clip is too long to play at 48 kHz: at most 122 s." },
        { 96000.0, 5952001, "This clip is too long to play at 96 kHz: at most 60 s." },
        { 44100.0, 5952001, "This clip is too long to play at 44.1 kHz: at most 132 s." },
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so that a text left by the row before cannot pass for this one's,
        // and the clip that fits is seen to say nothing.
        page().hintLabel.setText ({}, juce::dontSendNotification);
        engine().deviceRate = c.rate;
        EXPECT_EQ (Probe::clipTooLong (*main, c.samples), *c.said != 0) << c.rate << " " << c.samples;
        EXPECT_EQ (line(), c.said) << c.rate;
    }
    // On another page the audition line still tells it.
    Probe::pages (*main).show (CaptureComponent::capturePage);
    page().hintLabel.setText ({}, juce::dontSendNotification);
    engine().deviceRate = 48000.0;
    EXPECT_TRUE (Probe::clipTooLong (*main, 5952001));
    EXPECT_EQ (line(), "This clip is too long to play at 48 kHz: at most 122 s.");
}

// The feed's kind tells what plays: 0 is nothing, 1 a clip, 2 the live input. There is one feed,
// so starting either of the two ends the other, and the toggle has to follow.
TEST_F (Audition, PlayLiveArmsTheLiveInputAndAClipTakesItsPlace)
{
    clickLive (true);
    EXPECT_EQ (engine().mixFeed.state.kind(), 2);
    EXPECT_TRUE (mixSent (*main));

    Probe::togglePlay (*main);
    EXPECT_EQ (engine().mixFeed.state.kind(), 1);
    EXPECT_FALSE (page().playLiveButton.getToggleState());

    clickLive (true);
    EXPECT_EQ (engine().mixFeed.state.kind(), 2) << "the live input replaces the clip";
    clickLive (false);
    EXPECT_EQ (engine().mixFeed.state.kind(), 0);

    // Held by the audio thread: the live input waits for the upkeep.
    engine().mixFeed.state.arm (1);
    // With the slot acquired, the click cannot arm the feed and leaves kind 2 in pendingKind
    // instead. The first tick after the release arms it and sets pendingKind back to 0.
    ASSERT_TRUE (engine().mixFeed.state.acquire());
    clickLive (true);
    EXPECT_EQ (Probe::link (*main).pendingKind, 2);
    engine().mixFeed.state.release (vesk::AudioEngine::SlotState::Keep::no);
    Probe::tick (*main);
    EXPECT_EQ (engine().mixFeed.state.kind(), 2);
    EXPECT_EQ (Probe::link (*main).pendingKind, 0);
}

// A quarter second at 48 kHz is 12000 samples, so 11999 are dropped and 12000 are kept.
TEST_F (Audition, ARecordingUnderAQuarterSecondIsDroppedAndOneAtItGoesToTheNamePrompt)
{
    clickRec (true);
    EXPECT_TRUE (page().playLiveButton.getToggleState()) << "record starts the live input";
    EXPECT_EQ (engine().mixFeed.state.kind(), 2);
    EXPECT_EQ (engine().recorder.state.kind(), 1);
    // Sixty seconds at the device rate, 2880000 samples, are there as soon as recording starts.
    EXPECT_EQ (engine().recorder.buffer.size(), 48000u * 60u);
    EXPECT_EQ (line(), "REC - play; press Rec again to save (up to 60 s).");

    // These samples are audible and the 12000 further down are silent, which shows that the length
    // decides here and not the loudness.
    recorded (std::vector<float> (11999, 0.1f));
    clickRec (false);
    EXPECT_EQ (line(), "Recording too short - nothing saved.");
    EXPECT_EQ (engine().recorder.state.kind(), 0);
    EXPECT_EQ (modalBox(), nullptr);

    // Exactly a quarter second of silence is kept whole and asks for a name; Cancel keeps nothing.
    clickRec (true);
    recorded (std::vector<float> (12000, 0.0f));
    clickRec (false);
    auto* box = prompt ("Sample name");
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getTextEditorContents ("text").startsWith ("riff ")) << box->getTextEditorContents ("text");
    answer (box, korvell::appkit::kPromptCancel);
    EXPECT_TRUE (Probe::userClips (*main).empty());
}

// The check comes before the name prompt, so nobody is asked to name a riff that cannot be stored.
// Even one such sample refuses the whole take.
TEST_F (Audition, ARecordingWithANaNOrAnInfinityIsNotSavedAndAsksForNoName)
{
    // One bad sample inside the riff, or a runaway as a feedback loop records it: mostly NaN,
    // the rest absurdly loud.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> note (24000, 0.0f);
    for (std::size_t i = 4800; i < 16000; ++i)
    {
        const auto t = static_cast<float> (i - 4800);
        // A tone of about 382 Hz that decays from 0.5 to about 0.25 by sample 16000, with silence
        // before and after it.
        note[i] = 0.5f * std::exp (-3.0f * t / 48000.0f) * std::sin (t * 0.05f);
    }
    auto withNaN = note, withInf = note, runaway = note;
    // Both bad samples, 9000 here and 15000 below, lie inside the note, which runs from 4800 to
    // 16000. Trimming the quiet ends therefore cannot remove them.
    withNaN[9000] = nan;
    withInf[15000] = -inf;
    for (std::size_t i = 0; i < runaway.size(); ++i)
        runaway[i] = i % 6 == 0 ? 4.39e36f : nan;
    for (const auto* take : { &withNaN, &withInf, &runaway })
    {
        page().hintLabel.setText ({}, juce::dontSendNotification);
        clickRec (true);
        recorded (*take);
        clickRec (false);
        EXPECT_EQ (line(), "The sample was not saved: the recording holds samples that are not numbers.");
        EXPECT_EQ (engine().recorder.state.kind(), 0);
        EXPECT_EQ (modalBox(), nullptr);
    }
    EXPECT_TRUE (Probe::userClips (*main).empty());
    // The library is read as well as the clips in memory, so a row that was written without its
    // clip being listed would show up too.
    const auto listed = vesk::library::listDiSamples (Probe::library (*main));
    ASSERT_TRUE (listed.ok());
    EXPECT_TRUE (listed.value().empty());

    // The same riff, finite, goes on to the prompt.
    clickRec (true);
    recorded (note);
    clickRec (false);
    auto* box = prompt ("Sample name");
    ASSERT_NE (box, nullptr);
    answer (box, korvell::appkit::kPromptCancel);
}

TEST_F (Audition, ARecordedRiffIsTrimmedStoredAtTheDeviceRateAndPicked)
{
    clickRec (true);
    // Half a second of quiet, a plucked note of a second, then a second of quiet.
    std::vector<float> take (48000 * 5 / 2, 0.0f);
    // The note starts from sin 0, so sample 24000 is still zero and 24001 is the first that
    // sounds. The expected length below counts from there.
    for (std::size_t i = 24000; i < 72000; ++i)
    {
        const auto t = static_cast<float> (i - 24000);
        take[i] = 0.5f * std::exp (-3.0f * t / 48000.0f) * std::sin (t * 0.05f);
    }
    recorded (take);
    clickRec (false);
    auto* box = prompt ("Sample name");
    ASSERT_NE (box, nullptr);
    // The blanks around the typed name are meant to be there: the clip is stored as "Low riff".
    box->getTextEditor ("text")->setText ("  Low riff ");
    answer (box, korvell::appkit::kPromptOk);

    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    const auto& clip = Probe::userClips (*main)[0];
    EXPECT_EQ (clip.name, "Low riff");
    EXPECT_EQ (clip.sampleRate, 48000.0);
    // From 50 ms and 8 samples before the onset to 250 ms after the last loud sample.
    EXPECT_NEAR (static_cast<double> (clip.samples.size()), (72000.0 - (24001.0 - 8.0 - 2400.0)) + 12000.0, 130.0);
    // The trimmed length comes to 72000 - 21593 + 12000 = 62407 samples, which is 1.3 s at 48 kHz.
    // The 130 samples of tolerance above cover about one period of the tone (126 samples), within
    // which the last loud sample may fall.
    EXPECT_EQ (line(), "Saved \"Low riff\" (1.3 s) to your samples.");
    EXPECT_EQ (page().diPicker.getText(), "Low riff");
    const auto listed = vesk::library::listDiSamples (Probe::library (*main));
    ASSERT_TRUE (listed.ok());
    ASSERT_EQ (listed.value().size(), 1u);
    EXPECT_EQ (listed.value()[0].sampleRate, 48000);
    // A recording comes from no file, so its row has no source file name.
    EXPECT_FALSE (listed.value()[0].sourceFileName.has_value());
}

// A name the library refuses keeps the riff: the prompt comes back with the name typed, and the
// next name stores the same riff.
TEST_F (Audition, ARefusedSampleNameAsksAgainAndKeepsTheRecording)
{
    // The clicks in this test go through realinput to the buttons themselves, so the component
    // needs a size and a place on the desktop, and must be showing before the first click.
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    ASSERT_TRUE (realinput::click (page().recButton));
    ASSERT_TRUE (page().recButton.getToggleState());
    std::vector<float> take (48000, 0.0f);
    for (std::size_t i = 4800; i < 24000; ++i)
        take[i] = 0.5f * std::sin (static_cast<float> (i) * 0.05f);
    recorded (take);
    ASSERT_TRUE (realinput::click (page().recButton));

    // One character over the 200 that the library allows for a sample name.
    const juce::String tooLong = juce::String::repeatedString ("r", 201);
    // Types a name and presses OK, then waits until that window is gone. An ASSERT inside leaves
    // only the lambda, which is why each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto nameIt = [this] (const juce::String& typed)
    {
        auto* box = prompt ("Sample name");
        ASSERT_NE (box, nullptr);
        box->getTextEditor ("text")->setText (typed);
        // The safe pointer becomes null when the window is deleted. A plain pointer would dangle
        // and could not tell that.
        juce::Component::SafePointer<juce::AlertWindow> shown (box);
        juce::Button* ok = nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "OK")
                ok = button;
        ASSERT_NE (ok, nullptr);
        ASSERT_TRUE (realinput::click (*ok));
        // Without this wait, the next call to prompt could find the old window, which has the same
        // title as the one that asks again.
        ASSERT_TRUE (testwait::until ([&shown] { return shown == nullptr; }));
    };
    ASSERT_NO_FATAL_FAILURE (nameIt (tooLong));
    EXPECT_EQ (line(), "The sample was not saved: one of the library's rules does not allow it (a sample name has at most 200 characters).");
    EXPECT_TRUE (Probe::userClips (*main).empty());

    auto* again = prompt ("Sample name");
    ASSERT_NE (again, nullptr) << "the riff was thrown away";
    // The refused name is still in the field, so it can be shortened instead of typed anew.
    EXPECT_EQ (again->getTextEditorContents ("text"), tooLong);
    ASSERT_NO_FATAL_FAILURE (nameIt ("Short riff"));
    EXPECT_EQ (modalBox(), nullptr);
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    const auto& clip = Probe::userClips (*main)[0];
    EXPECT_EQ (clip.name, "Short riff");
    // The riff recorded the first time, as its trim keeps it.
    const auto kept = vesk::direcording::trim (take, 48000.0);
    // Compared sample by sample with the trimmed part of the first take, so a riff that was cut
    // twice or changed between the two prompts would fail.
    EXPECT_EQ (clip.samples, std::vector<float> (take.begin() + static_cast<std::ptrdiff_t> (kept.begin),
                                                 take.begin() + static_cast<std::ptrdiff_t> (kept.end)));
    EXPECT_TRUE (line().startsWith ("Saved \"Short riff\"")) << line();
}

// While the audio thread holds the recorder, its buffer cannot be taken. The end of the recording
// is noted in recordingMustEnd, and the upkeep carries it out once the slot is free.
TEST_F (Audition, ARecorderTheAudioThreadHoldsFinishesOnALaterTickAndRecWaitsMeanwhile)
{
    clickRec (true);
    recorded (std::vector<float> (24000, 0.0f));
    // The audio thread holds the recorder as the recording ends.
    ASSERT_TRUE (engine().recorder.state.acquire());
    // The half second of silence is long enough to be kept, so the prompt is missing here only
    // because the slot is held.
    clickRec (false);
    EXPECT_EQ (modalBox(), nullptr);
    EXPECT_TRUE (Probe::link (*main).recordingMustEnd);

    // Starting again now would record over the take that still waits to be saved, so the toggle
    // springs back and the line says why.
    clickRec (true);
    EXPECT_FALSE (page().recButton.getToggleState());
    EXPECT_EQ (line(), "Saving the last take - press Rec again.");

    engine().recorder.state.release (vesk::AudioEngine::SlotState::Keep::no);
    Probe::tick (*main);
    EXPECT_FALSE (Probe::link (*main).recordingMustEnd);
    auto* box = prompt ("Sample name");
    ASSERT_NE (box, nullptr);
    answer (box, korvell::appkit::kPromptCancel);
}

TEST_F (Audition, OnlyAUserSampleIsDeletedAndAfterItThePickerShowsTheFirstItem)
{
    // Picker ids follow the position in the list, with the user's samples first. Id 1 is a factory
    // riff while there are no user samples, and it is "Riff" once that is stored.
    page().diPicker.setSelectedId (1, juce::dontSendNotification);
    page().deleteSampleButton.onClick();
    EXPECT_EQ (line(), "Factory samples can't be deleted - pick one of your own (User group).");
    EXPECT_EQ (Probe::sampleDeleteWindow (*main), nullptr);

    ASSERT_TRUE (vesk::library::insertDiSample (Probe::library (*main), "Riff", 1, { 0.5f, 0.25f }, 48000, std::nullopt).ok());
    // The sample went straight into the library, and clips are loaded when the component is built.
    // The old component is destroyed first, because a plain assignment would build the new one
    // while the old one still had the library open.
    main.reset();
    main = std::make_unique<CaptureComponent> (libraryPath());
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    page().diPicker.setSelectedId (1, juce::dontSendNotification);
    page().deleteSampleButton.onClick();
    auto* box = Probe::sampleDeleteWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete sample");
    EXPECT_TRUE (box->getDescription().endsWith ("Delete \"Riff\" from your samples?")) << box->getDescription();
    // Answer 0 is Cancel and 1 is Delete. The window is gone after either, so the button is
    // pressed again before the second answer.
    answer (box, 0);
    EXPECT_EQ (Probe::userClips (*main).size(), 1u) << "Cancel deletes nothing";

    page().deleteSampleButton.onClick();
    answer (Probe::sampleDeleteWindow (*main), 1);
    EXPECT_TRUE (Probe::userClips (*main).empty());
    EXPECT_TRUE (vesk::library::listDiSamples (Probe::library (*main)).value().empty());
    // With "Riff" gone, id 1 is the first factory riff again.
    EXPECT_EQ (page().diPicker.getSelectedId(), 1);
    EXPECT_EQ (page().diPicker.getText(), "quibs-hard-day");
    EXPECT_EQ (line(), "Deleted \"Riff\".");
}

// Item ids and the shown numbers count from 1, while monitorInput counts from 0: choosing "2:
// in_2" monitors input 1.
TEST_F (Audition, TheInputChooserFollowsTheDeviceAndPicksTheMonitoredInputAndLoopIsExchanged)
{
    Probe::inputNames (*main) = juce::StringArray { "in_1", "in_2" };
    Probe::fillInputPicker (*main);
    auto& inputs = page().inputPicker;
    ASSERT_EQ (inputs.getNumItems(), 2);
    EXPECT_EQ (inputs.getItemText (1), "2: in_2");
    EXPECT_EQ (inputs.getItemId (1), 2);
    EXPECT_EQ (inputs.getText(), "1: in_1") << "nothing was chosen: the input that plays is shown";

    // A choice the next device still has stays; one it lacks falls back to its first input.
    inputs.setSelectedId (2, juce::sendNotificationSync);
    Probe::inputNames (*main) = juce::StringArray { "a", "b", "c" };
    Probe::fillInputPicker (*main);
    EXPECT_EQ (inputs.getText(), "2: b");
    EXPECT_EQ (engine().monitorInput.load(), 1);
    Probe::inputNames (*main) = juce::StringArray { "mono" };
    Probe::fillInputPicker (*main);
    EXPECT_EQ (inputs.getText(), "1: mono");
    EXPECT_EQ (engine().monitorInput.load(), 0);
    Probe::inputNames (*main) = juce::StringArray { "in_1", "in_2" };
    Probe::fillInputPicker (*main);

    struct Case
    {
        int id, monitored;
    };
    // Each row differs from the one before, so the change handler runs every time. The second 2
    // puts input 1 back, so that the last row shows id 0, no choice, returning to input 0.
    for (const auto& c : { Case { 2, 1 }, Case { 1, 0 }, Case { 2, 1 }, Case { 0, 0 } })
    {
        inputs.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (engine().monitorInput.load(), c.monitored) << c.id;
    }

    ASSERT_TRUE (engine().loop.load());
    page().loopToggle.setToggleState (false, juce::dontSendNotification);
    page().loopToggle.onClick();
    EXPECT_FALSE (engine().loop.load());
}

// A full-scale 1 kHz sine as the tap's block of what the outputs played.
void tapSine (vesk::AudioEngine& engine)
{
    for (std::size_t i = 0; i < engine.tapBlock.size(); ++i)
        engine.tapBlock[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (i) / 48000.0));
    // The flag is raised once the block is filled. refreshLiveSpectrum lowers it when it takes the
    // block, so each new frame needs another call to tapSine.
    engine.tapReady.store (true);
}

double peakOf (const std::vector<double>& curve)
{
    // The curve must not be empty, since the end iterator would be dereferenced. The tests check
    // its size before they ask for the peak.
    return *std::max_element (curve.begin(), curve.end());
}

// Each frame moves the curve 40 % of the way to the measured level. For a peak at 0 dB the first
// frame gives -120 + 0.4 * 120 = -72, and the second -72 + 0.4 * 72 = -43.2, which is -72 * 0.6.
TEST_F (Audition, TheAnalysersFirstFrameIsFortyPercentUpFromMinus120AndItEmptiesWhenAConditionFails)
{
    // A reference to the view's own curve, so it shows every later refresh. The frame that has to
    // stay the same is copied into first.
    auto& curve = page().spectrum.liveCurve;
    tapSine (engine());
    main->refreshLiveSpectrum();
    EXPECT_TRUE (curve.empty()) << "nothing plays";

    Probe::togglePlay (*main);
    ASSERT_EQ (engine().mixFeed.state.kind(), 1);
    main->refreshLiveSpectrum();
    ASSERT_EQ (curve.size(), 256u);
    EXPECT_DOUBLE_EQ (peakOf (curve), -72.0) << "the peak measured at 0 dB";
    EXPECT_FALSE (engine().tapReady.load());
    const auto first = curve;
    main->refreshLiveSpectrum();
    EXPECT_EQ (curve, first) << "no fresh block: the curve stays";
    tapSine (engine());
    main->refreshLiveSpectrum();
    EXPECT_NEAR (peakOf (curve), -72.0 * 0.6, 1e-9);

    // The view menu: both items ticked; switching the analyser off empties the curve at once.
    const auto menu = Probe::viewMenu (*main);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Live spectrum analyser");
    EXPECT_TRUE (it.getItem().isTicked);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Channel legend");
    EXPECT_TRUE (it.getItem().isTicked);
    Probe::chooseFromViewMenu (*main, 1);
    EXPECT_TRUE (curve.empty());
    Probe::chooseFromViewMenu (*main, 1);
    // Switching the analyser back on does not fill the curve by itself. It needs a fresh block,
    // and the smoothing starts over instead of going on from -43.2.
    tapSine (engine());
    main->refreshLiveSpectrum();
    ASSERT_EQ (curve.size(), 256u);
    EXPECT_DOUBLE_EQ (peakOf (curve), -72.0) << "a new start begins at -120 again";

    // Leaving the page, or stopping the sound, empties it on the next tick.
    Probe::pages (*main).show (CaptureComponent::capturePage);
    Probe::tick (*main);
    EXPECT_TRUE (curve.empty());
    Probe::pages (*main).show (CaptureComponent::mixPage);
    // The block is supplied after the page is back, so this tick has all it needs: the mix page, a
    // playing clip and fresh samples.
    tapSine (engine());
    Probe::tick (*main);
    EXPECT_FALSE (curve.empty());
    Probe::togglePlay (*main);
    Probe::tick (*main);
    EXPECT_TRUE (curve.empty());

    // The legend item drops and brings back the legend.
    Probe::chooseFromViewMenu (*main, 2);
    EXPECT_TRUE (page().spectrum.legend.empty());
    Probe::chooseFromViewMenu (*main, 2);
    // Two channels and the "MIX" entry.
    EXPECT_EQ (page().spectrum.legend.size(), 3u);
}

// The view's callback passes high-pass hertz and slope, then low-pass hertz and slope, to
// whichever strip is selected. The strips and the overlay follow at once, while the stored mix
// changes only when the edit is done.
TEST_F (Audition, AHandleEditsTheChosenStripOrTheMasterAndTheMixIsSavedWhenTheEditEnds)
{
    auto& view = page().spectrum;
    ASSERT_EQ (Probe::selectedStrip (*main), page().masterStrip.get());
    view.onFiltersChanged (150.0, 12, 6000.0, 24);
    EXPECT_DOUBLE_EQ (page().masterStrip->highPassHz, 150.0);
    EXPECT_EQ (page().masterStrip->lowPassSlope, 24);
    EXPECT_FALSE (mixSent (*main)) << "nothing plays: nothing is sent";

    view.onLegendClicked (1);
    EXPECT_EQ (Probe::selectedStrip (*main), page().strips[1].get());
    EXPECT_EQ (view.selectedEntry, 1);
    view.onFiltersChanged (220.0, 48, 5000.0, 6);
    const auto& strip = *page().strips[1];
    EXPECT_DOUBLE_EQ (strip.highPassHz, 220.0);
    EXPECT_EQ (strip.highPassSlope, 48);
    EXPECT_DOUBLE_EQ (view.overlay.hpfHz, 220.0);
    EXPECT_EQ (view.overlay.colour, strip.colour);
    EXPECT_DOUBLE_EQ (stored (*main, made.take)[0].strips[1].params.hpf.hz, 80.0) << "nothing is saved while the handle moves";

    // One save writes the whole mix, so the Master's 150 Hz, set before the channel was chosen, is
    // stored together with the channel's 220 Hz.
    view.onFilterEditDone();
    const auto mixes = stored (*main, made.take);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_DOUBLE_EQ (mixes[0].strips[1].params.hpf.hz, 220.0);
    EXPECT_EQ (mixes[0].strips[1].params.lpf.slopeDb, 6);
    EXPECT_DOUBLE_EQ (mixes[0].master.hpf.hz, 150.0);
    EXPECT_FALSE (Probe::mixUnsaved (*main));

    // The legend's "MIX" entry, past the last channel, chooses the Master.
    view.onLegendClicked (2);
    EXPECT_EQ (Probe::selectedStrip (*main), page().masterStrip.get());
    EXPECT_EQ (view.selectedEntry, 2);
    EXPECT_DOUBLE_EQ (view.overlay.hpfHz, 150.0);

    // While a clip plays, a handle's move is heard at once.
    Probe::togglePlay (*main);
    Probe::pendingMixIr (*main).clear();
    view.onFiltersChanged (300.0, 12, 6000.0, 24);
    EXPECT_TRUE (mixSent (*main));
}

// A riff played into the third input of the JACK device by a second callback of the device
// manager, whose outputs the manager adds to the engine's: on the device's second output, which is
// patched to in 3.
class RiffSource final : public juce::AudioIODeviceCallback
{
public:
    RiffSource()
    {
        // A plucked 220 Hz note every half second.
        riff.resize (48000);
        // Each note lasts 24000 samples and holds 110 whole periods of 220 Hz, so the sine is back
        // at zero where the next note starts and where the riff wraps around.
        for (std::size_t i = 0; i < riff.size(); ++i)
        {
            const auto t = static_cast<double> (i % 24000) / 48000.0;
            riff[i] = static_cast<float> (0.4 * std::exp (-6.0 * t) * std::sin (2.0 * std::numbers::pi * 220.0 * t));
        }
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Read once per block, so that a whole block is either riff or silence and position moves
        // on by just what was played.
        const bool on = playing.load();
        // Every output that is there gets written, with zeros where the riff does not go, because
        // the device manager adds these buffers to the engine's output.
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    out[c][i] = on && c == 1 ? riff[(position + static_cast<std::size_t> (i)) % riff.size()] : 0.0f;
        if (on)
            position += static_cast<std::size_t> (n);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<float> riff;
    // Used by the audio callback alone, so it needs no lock. It keeps growing, and the modulo at
    // the read brings it back into the riff.
    std::size_t position = 0;
    // Set by the test and read on the audio thread, hence atomic. The riff itself is finished in
    // the constructor, before the callback is added.
    std::atomic<bool> playing { false };
};

using AuditionOnJack = OnJack;

TEST_F (AuditionOnJack, ARiffRecordedFromTheLiveInputIsSavedAndPlaysBack)
{
    openJack();
    ASSERT_TRUE (jack.connect ("JUCEJack:out_2", "JUCEJack:in_3"));
    ASSERT_TRUE (testwait::throughQueue());
    Probe::pages (*main).show (CaptureComponent::mixPage);
    // The mix is muted while the input is monitored, so the engine's own output never comes back.
    const auto made = addTake (*main, { unitIr() });
    korvell::blend::StripParams muted;
    muted.mute = true;
    addMix (*main, made.take, "Main", false, { { made.channels[0], muted } });
    open (*main, made.take);
    auto& page = Probe::reviewTab (*main);
    auto& engine = Probe::engine (*main);

    RiffSource source;
    auto& devices = Probe::devices (*main);
    devices.addAudioCallback (&source);
    // Declared after source and so destroyed before it: the device manager lets go of the callback
    // before the riff is freed, also when an ASSERT leaves the test early.
    struct Unhook
    {
        juce::AudioDeviceManager& devices;
        RiffSource& source;
        ~Unhook() { devices.removeAudioCallback (&source); }
    } unhook { devices, source };

    // The timer lists the device's inputs and shows the first, which plays; the third is monitored.
    ASSERT_TRUE (testwait::until ([&page] { return page.inputPicker.getNumItems() >= 3; }));
    EXPECT_EQ (page.inputPicker.getSelectedId(), 1);
    EXPECT_TRUE (page.inputPicker.getText().startsWith ("1: ")) << page.inputPicker.getText();
    page.inputPicker.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (engine.monitorInput.load(), 2);

    // The riff starts before the recording and stops after it, so the take has notes in it from
    // end to end.
    source.playing.store (true);
    page.recButton.setToggleState (true, juce::dontSendNotification);
    page.recButton.onClick();
    ASSERT_TRUE (testwait::until ([&engine] { return engine.recorder.recorded.load() >= 48000; }));
    EXPECT_TRUE (testwait::until ([&page] { return page.hintLabel.getText().startsWith ("REC "); })) << page.hintLabel.getText();
    page.recButton.setToggleState (false, juce::dontSendNotification);
    page.recButton.onClick();
    source.playing.store (false);

    ASSERT_TRUE (testwait::until ([] { return modalBox() != nullptr; }));
    auto* box = modalBox();
    ASSERT_EQ (box->getName(), "Sample name");
    box->getTextEditor ("text")->setText ("Jack riff");
    answer (box, korvell::appkit::kPromptOk);
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    const auto& clip = Probe::userClips (*main)[0];
    EXPECT_EQ (clip.name, "Jack riff");
    EXPECT_GT (clip.samples.size(), 12000u);
    // The note peaks a quarter period in, about 1.1 ms, where the decay has barely begun: about
    // 0.397. A peak within 0.02 of 0.4 therefore means that the mix has not coloured the recorded
    // input.
    float peak = 0.0f;
    for (const float v : clip.samples)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.4f, 0.02f) << "the dry input as it arrived";
    EXPECT_TRUE (page.hintLabel.getText().startsWith ("Saved \"Jack riff\" (")) << page.hintLabel.getText();

    // Played back through the unmuted mix, it reaches the outputs, as the tap shows.
    page.strips[0]->mute.setToggleState (false, juce::dontSendNotification);
    page.strips[0]->mute.onClick();
    ASSERT_EQ (page.diPicker.getText(), "Jack riff");
    Probe::togglePlay (*main);
    ASSERT_EQ (engine.mixFeed.state.kind(), 1);
    // Some tapped block carries it, however many the message thread missed.
    float played = 0.0f;
    auto& block = Probe::spectrumBlock (*main);
    // NaN marks the block as not yet refilled, as played audio holds none. The poll below looks at
    // the first sample, takes the peak once that is a number, and then sets the mark again so that
    // no block is counted twice.
    block.fill (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (testwait::until ([&] {
        if (std::isnan (block[0]))
            return false;
        for (const float v : block)
            played = std::max (played, std::abs (v));
        block.fill (std::numeric_limits<float>::quiet_NaN());
        return played > 0.05f;
    })) << played;
    EXPECT_EQ (page.spectrum.liveCurve.size(), 256u) << "the analyser follows what plays";
    Probe::togglePlay (*main);
}
}
