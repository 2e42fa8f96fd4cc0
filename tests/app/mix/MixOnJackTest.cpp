#include "tests/app/mix/InputTap.h"
#include "tests/app/mix/MixTakes.h"
#include "tests/app/shell/OnJack.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
using namespace mixtakes;

// A sustained DI note: 187.5 Hz and its harmonics, one period per block, so every block of the
// steady output is the same until the mix changes.
std::vector<float> sustainedNote (std::size_t length)
{
    std::vector<float> note (length);
    for (std::size_t i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2.0 * std::numbers::pi * h * static_cast<double> (i) / kPeriod) / (h * 3.0);
        note[i] = static_cast<float> (v);
    }
    return note;
}

double difference (const float* a, const float* b)
{
    double worst = 0.0;
    for (int i = 0; i < kPeriod; ++i)
        worst = std::max (worst, static_cast<double> (std::abs (a[i] - b[i])));
    return worst;
}

class MixOnJack : public OnJack
{
protected:
    // A take of a direct sound and an echo 64 samples later at 48 kHz, the echo's strip at
    // echoDb in its one mix, opened on the Mix page.
    void openEchoMix (double echoDb)
    {
        std::vector<float> a (512, 0.0f), b (512, 0.0f);
        a[0] = 1.0f;
        b[64] = 1.0f;
        const auto made = addTake (*main, { a, b });
        auto echo = korvell::blend::StripParams {};
        echo.gainDb = echoDb;
        addMix (*main, made.take, "Main", false, { { made.channels[0], {} }, { made.channels[1], echo } });
        open (*main, made.take);
        take = made.take;
    }

    Id<TakeTag> take;
};

// Two microphones a quarter period apart: their balance changes the waveform the clip plays
// through, so every step of the second one's gain is heard. Each step loads the new mix into the
// convolver's idle set; the block in which the engine begins to fade to it is the first to carry
// it, faded in over the convolver's 512 samples, whenever the audio thread reached it.
TEST_F (MixOnJack, TheOutputFollowsAStripsGainWithinOneBlockWhileADiClipPlays)
{
    openJack();
    loopBack();
    openEchoMix (-24.0);
    auto& page = Probe::reviewTab (*main);
    ASSERT_EQ (page.strips.size(), 2u);

    auto& engine = Probe::engine (*main);
    ASSERT_TRUE (engine.convolver.isReady());
    HookedTap tap (Probe::devices (*main), static_cast<std::size_t> (48000 * 30), &engine.blocksPlayed);

    // Play the clip through the mix, as the DI player hands it over.
    auto& link = Probe::link (*main);
    link.pendingBuffer = sustainedNote (static_cast<std::size_t> (kPeriod) * 375);
    link.bufferPending = true;
    link.pendingKind = 1;
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 1; }));
    ASSERT_TRUE (main->sendMixLive());
    ASSERT_TRUE (testwait::until ([&engine] { return engine.convolver.swapState() == 0; }));

    // The engine plays first on each device call and its output comes back one period later: the
    // tap's block that holds engine block e is the one whose clock reads e + 2.
    auto heardAt = [&tap] (std::int64_t engineBlock) {
        for (int b = 0; b < tap.blocks.load() && static_cast<std::size_t> (b) < tap.clocks.size(); ++b)
            if (tap.clocks[static_cast<std::size_t> (b)] == engineBlock + 2)
                return b;
        return -1;
    };
    auto waitForBlocks = [&tap] (int count) { return testwait::until ([&tap, count] { return tap.blocks.load() >= count; }); };

    constexpr int kFade = vesk::AudioEngine::kCrossfadeSamples;
    auto& gain = page.strips[1]->gain;
    gain.onDragStart();
    for (const double db : { -12.0, -6.0, 0.0 })
    {
        // A steady stretch first: two blocks alike at the input, well after any swap.
        ASSERT_TRUE (testwait::until ([&engine] { return engine.convolver.swapState() == 0; }));
        const int settled = tap.blocks.load() + 8;
        ASSERT_TRUE (waitForBlocks (settled + 2));
        ASSERT_LT (difference (tap.block (settled), tap.block (settled + 1)), 1e-4) << "the output is steady before the change";
        const std::vector<float> steady (tap.block (settled), tap.block (settled) + kPeriod);

        const auto swapsBefore = engine.swapBlock.load();
        const auto playedBefore = engine.blocksPlayed.load();
        gain.setValue (db, juce::sendNotificationSync);
        ASSERT_TRUE (testwait::until ([&engine, swapsBefore] { return engine.swapBlock.load() != swapsBefore; }))
            << "the engine never took the set of " << db << " dB";
        const auto swap = engine.swapBlock.load();
        EXPECT_GE (swap, playedBefore) << "the new set began before the gesture";

        // The swap block and the fade's two periods after it, then two of the new steady output.
        ASSERT_TRUE (testwait::until ([&] { return heardAt (swap) >= 0 && tap.blocks.load() > heardAt (swap) + 4; }))
            << "engine block " << swap << " never came back";
        const int at = heardAt (swap);
        ASSERT_GT (at, settled);
        EXPECT_EQ (engine.swapBlock.load(), swap) << "one swap for the step to " << db << " dB";
        EXPECT_LT (difference (tap.block (at - 1), steady.data()), 1e-4) << "the block before the swap plays the old mix";
        const auto* after = tap.block (at + 3);
        ASSERT_LT (difference (after, tap.block (at + 4)), 1e-4) << "the output is steady after the fade";
        ASSERT_GT (difference (after, steady.data()), 0.01) << "the mix at " << db << " dB sounds different";

        // The swap block is the fade's first: from some sample in it, the smooth step from the old
        // output to the new over kFade samples gives every sample of it and of the next two.
        auto worstFrom = [&] (int start) {
            double worst = 0.0;
            for (int i = 0; i < 3 * kPeriod; ++i)
            {
                const float u = static_cast<float> (std::clamp (i - start, 0, kFade - 1)) / static_cast<float> (kFade - 1);
                const float w = i < start ? 0.0f : u * u * (3.0f - 2.0f * u);
                const auto k = static_cast<std::size_t> (i % kPeriod);
                const float want = (1.0f - w) * steady[k] + w * after[k];
                worst = std::max (worst, static_cast<double> (std::abs (tap.block (at)[i] - want)));
            }
            return worst;
        };
        int start = 0;
        for (int f = 1; f < kPeriod; ++f)
            if (worstFrom (f) < worstFrom (start))
                start = f;
        EXPECT_LT (worstFrom (start), 2e-4) << "at " << db << " dB the swap block and the two after it are no fade from the old mix";
        EXPECT_GT (difference (tap.block (at), steady.data()), 2e-4) << "at " << db << " dB the swap block carries none of the new mix";
    }
    gain.onDragEnd();
    EXPECT_FALSE (tap.odd.load()) << "every block was one period";

    const auto mixes = stored (*main, take);
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_DOUBLE_EQ (mixes[0].strips[1].params.gainDb, 0.0) << "the drag's end saved the mix once";
}

// The shape of the responses to an impulse train in what came back: for each response whose first
// sample stands above a tenth of the loudest after a quiet stretch longer than the mix's echo, its
// samples at the given lags over that first one.
std::vector<std::vector<double>> responseShapes (const std::vector<float>& y, std::size_t from, std::size_t to,
                                                 const std::vector<std::size_t>& lags)
{
    constexpr std::size_t kQuiet = 300;
    float loudest = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        loudest = std::max (loudest, std::abs (y[i]));
    std::vector<std::vector<double>> shapes;
    std::size_t quiet = 0; // samples below the quiet level just before i
    for (std::size_t i = from; i + lags.back() < to; ++i)
    {
        const bool starts = std::abs (y[i]) >= 0.1f * loudest && quiet >= kQuiet;
        quiet = std::abs (y[i]) < 1e-3f * loudest ? quiet + 1 : 0;
        if (! starts)
            continue;
        std::vector<double> shape;
        for (std::size_t lag : lags)
            shape.push_back (y[i + lag] / y[i]);
        shapes.push_back (shape);
    }
    return shapes;
}

// A device restarted at another rate: the live mix is rendered again for it, and what plays is the
// mix rendered at the new rate - silence until it is in, never the old rate's IR.
TEST_F (MixOnJack, ARestartAtAnotherRatePlaysTheMixRenderedAtTheNewRate)
{
    openJack();
    loopBack();
    openEchoMix (-6.0); // the echo 64 samples after the direct sound: 128 at 96 kHz
    auto& engine = Probe::engine (*main);
    ASSERT_EQ (engine.deviceRate, 48000.0);
    const auto at48 = Probe::liveMixIr (*main);
    auto& devices = Probe::devices (*main);
    HookedTap tap (devices, static_cast<std::size_t> (96000 * 30));

    // An impulse every 2048 samples through the mix, as the DI player hands a clip over.
    std::vector<float> clip (static_cast<std::size_t> (kPeriod) * 384, 0.0f);
    for (std::size_t i = 0; i < clip.size(); i += 2048)
        clip[i] = 0.5f;
    auto& link = Probe::link (*main);
    link.pendingBuffer = clip;
    link.bufferPending = true;
    link.pendingKind = 1;
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 1; }));
    ASSERT_TRUE (main->sendMixLive());
    ASSERT_TRUE (testwait::until ([&engine] { return engine.convolver.swapState() == 0; }));
    int settled = tap.blocks.load() + 16;
    ASSERT_TRUE (testwait::until ([&tap, settled] { return tap.blocks.load() > settled + 24; }));

    // The echo's lag at 48 kHz (where the mix at 96 kHz is silent) and at 96 kHz.
    const std::vector<std::size_t> lags { 64, 128 };
    auto shapesOf = [&tap] (int fromBlock, int toBlock, const std::vector<std::size_t>& at) {
        return responseShapes (tap.kept, static_cast<std::size_t> (fromBlock) * kPeriod, static_cast<std::size_t> (toBlock) * kPeriod, at);
    };
    const auto before = shapesOf (settled, settled + 24, lags);
    ASSERT_GE (before.size(), 2u);
    const double echo48 = at48[64] / at48[0];
    EXPECT_NEAR (before[0][0], echo48, 0.02) << "at 48 kHz the echo follows 64 samples later";

    // The device goes and comes back at 96 kHz.
    devices.closeAudioDevice();
    ASSERT_TRUE (jack.restartAt (96000));
    const int restartBlock = tap.blocks.load();
    devices.restartLastAudioDevice();
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getCurrentSampleRate(), 96000.0);
    loopBack();
    ASSERT_EQ (engine.deviceRate, 96000.0);
    const auto at96 = Probe::liveMixIr (*main);
    ASSERT_GT (at96.size(), at48.size() * 3 / 2) << "rendered at the new rate";
    const double quiet96 = at96[64] / at96[0], echo96 = at96[128] / at96[0];
    ASSERT_GT (std::abs (quiet96 - echo48), 0.2) << "the old rate's IR would be told apart";

    // The new mix comes in; then a steady stretch.
    ASSERT_TRUE (testwait::until ([&] {
        const int done = tap.blocks.load();
        const auto recent = shapesOf (std::max (restartBlock, done - 24), done, lags);
        return ! recent.empty() && std::abs (recent.back()[0] - quiet96) < 0.02 && std::abs (recent.back()[1] - echo96) < 0.02;
    })) << "the mix rendered at 96 kHz is not heard";
    settled = tap.blocks.load() + 16;
    ASSERT_TRUE (testwait::until ([&tap, settled] { return tap.blocks.load() > settled + 24; }));

    // What plays now is the mix rendered at 96 kHz, over the whole IR.
    std::vector<std::size_t> everyLag;
    for (std::size_t lag = 1; lag < 256; ++lag)
        everyLag.push_back (lag);
    const auto after = shapesOf (settled, settled + 24, everyLag);
    ASSERT_GE (after.size(), 2u);
    for (std::size_t k = 0; k < everyLag.size(); ++k)
        ASSERT_NEAR (after[0][k], at96[everyLag[k]] / at96[0], 0.02) << "lag " << everyLag[k];

    // From the restart on, no response has the old rate's echo 64 samples after the direct sound,
    // where the new mix is silent: not while the new IR fades in from silence either.
    for (const auto& shape : shapesOf (restartBlock, settled + 24, lags))
        EXPECT_NEAR (shape[0], quiet96, 0.02) << "the old rate's echo came back";
}

// Play and Stop clicked in the window: the line that says the mix plays goes with the clip.
// The outputs patched back to the inputs while the live input plays through the mix (a mic
// hearing the cabinet it feeds): the riff played before comes round some 2.6 dB louder each
// period until the mix overflows. What reaches the outputs stays finite, the runaway ends in
// silence, and a riff played after it is heard through the mix again.
TEST_F (MixOnJack, AFeedbackLoopThroughTheLiveMixPutsNoNaNOnTheOutputs)
{
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    openJack();
    loopBack();
    std::vector<float> a (512, 0.0f), b (512, 0.0f);
    a[0] = 4.0f;
    b[64] = 4.0f;
    const auto made = addTake (*main, { a, b });
    open (*main, made.take);
    Probe::pages (*main).show (CaptureComponent::mixPage);
    auto& page = Probe::reviewTab (*main);
    auto& engine = Probe::engine (*main);
    HookedTap tap (Probe::devices (*main), static_cast<std::size_t> (48000 * 60));

    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 1 && engine.convolver.swapState() == 0; }));
    const int played = tap.blocks.load();
    ASSERT_TRUE (testwait::until ([&tap, played] { return tap.blocks.load() > played + 8; }));
    ASSERT_TRUE (realinput::click (page.playLiveButton));
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 2; }));

    // What comes back at the input is what the outputs played a period before. The runaway has
    // ended once a period above 1e30 is followed by 50 silent ones.
    int scanned = 0, loudAt = -1, silent = 0, firstBad = -1;
    ASSERT_TRUE (testwait::until ([&]
    {
        const int kept = static_cast<int> (tap.kept.size()) / kPeriod;
        for (const int end = std::min (tap.blocks.load(), kept); scanned < end; ++scanned)
        {
            float peak = 0.0f;
            for (int i = 0; i < kPeriod; ++i)
            {
                const float v = tap.block (scanned)[i];
                if (! std::isfinite (v) && firstBad < 0)
                    firstBad = scanned;
                peak = std::max (peak, std::abs (v));
            }
            if (peak > 1e30f)
                loudAt = scanned;
            silent = loudAt >= 0 && peak == 0.0f ? silent + 1 : 0;
        }
        return silent >= 50 || firstBad >= 0;
    }, 60000)) << "the loop never ran away into silence; the last loud period: " << loudAt;
    EXPECT_EQ (firstBad, -1) << "a NaN or an infinity on the outputs";

    // The live input stopped, a riff plays (the input is not heard): it comes through the mix
    // again, at its own level.
    ASSERT_TRUE (realinput::click (page.playLiveButton));
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 0; }));
    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&engine] { return engine.mixFeed.state.kind() == 1; }));
    const int again = tap.blocks.load();
    ASSERT_TRUE (testwait::until ([&tap, again] { return tap.blocks.load() > again + 40; }));
    float riff = 0.0f;
    for (int blk = again + 8; blk < again + 40; ++blk)
        for (int i = 0; i < kPeriod; ++i)
        {
            ASSERT_TRUE (std::isfinite (tap.block (blk)[i]));
            riff = std::max (riff, std::abs (tap.block (blk)[i]));
        }
    EXPECT_GT (riff, 0.01f);
    EXPECT_LT (riff, 100.0f);
}

TEST_F (MixOnJack, ThePlayingLineGoesWhenTheClipStops)
{
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    openJack();
    std::vector<float> a (512, 0.0f), b (512, 0.0f);
    a[0] = 1.0f;
    b[3] = 0.5f;
    const auto made = addTake (*main, { a, b });
    open (*main, made.take);
    Probe::pages (*main).show (CaptureComponent::mixPage);
    auto& page = Probe::reviewTab (*main);
    ASSERT_EQ (page.strips.size(), 2u);
    page.strips[0]->shift.setValue (-0.07, juce::sendNotificationSync);
    page.strips[1]->phase.setValue (-180.0, juce::sendNotificationSync);

    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&page] { return page.playStop.playing; }));
    EXPECT_EQ (Probe::mixStatus (*main), "Playing the mix - turn the mixer knobs to hear changes live.");
    ASSERT_TRUE (realinput::click (*page.strips[1]));
    main->repaint();
    keepSnapshot (*main, "mix-playing");
    keepSnapshot (*page.strips[0], "mix-strip");
    keepSnapshot (page.spectrum, "mix-legend");
    // The selected chip holds its name in the bold it is drawn in: swatch, gaps and text.
    auto& view = page.spectrum;
    ASSERT_EQ (view.selectedEntry, 1);
    view.createComponentSnapshot (view.getLocalBounds());
    ASSERT_GT (view.legendAreas.size(), 1u);
    const auto name = juce::String::fromUTF8 (view.legend[1].name.c_str());
    EXPECT_GE (static_cast<float> (view.legendAreas[1].getWidth()), juce::Font (10.0f, juce::Font::bold).getStringWidthFloat (name) + 22.0f) << name;

    // The fader's box reads a comma as the decimal mark and says when it holds a value.
    auto& gain = page.strips[0]->gain;
    const auto tip = gain.getTooltip();
    const struct
    {
        const char* typed;
        double db;
        juce::String note;
    } typed[] {
        { "-3,5", -3.5, {} },
        { "20", 6.0, "Gain: 20 is more than it allows - set to 6.0 dB.\n" },
        { "loud", 6.0, "Gain: \"loud\" is not a number - it stays 6.0 dB.\n" },
    };
    for (const auto& c : typed)
    {
        auto* box = dynamic_cast<juce::Label*> (gain.getChildComponent (0));
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (realinput::clickToType (*box));
        ASSERT_TRUE (box->isBeingEdited());
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::returnKey));
        EXPECT_DOUBLE_EQ (gain.getValue(), c.db) << c.typed;
        EXPECT_EQ (gain.getTooltip(), c.note + tip) << c.typed;
        // The note takes the place of the playing line in the page's status.
        if (c.note.isNotEmpty())
        {
            EXPECT_EQ (page.hintLabel.getText(), c.note.trimEnd()) << c.typed;
        }
    }

    // Stop leaves the note of the last typed value, which is no playing line; the playing line
    // of the next play goes with its clip.
    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&page] { return ! page.playStop.playing; }));
    EXPECT_EQ (Probe::mixStatus (*main), "Gain: \"loud\" is not a number - it stays 6.0 dB.");
    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&page] { return page.playStop.playing; }));
    EXPECT_EQ (Probe::mixStatus (*main), "Playing the mix - turn the mixer knobs to hear changes live.");
    ASSERT_TRUE (realinput::click (page.playStop));
    ASSERT_TRUE (testwait::until ([&page] { return ! page.playStop.playing; }));
    EXPECT_TRUE (Probe::mixStatus (*main).isEmpty()) << Probe::mixStatus (*main);
    EXPECT_TRUE (page.hintLabel.getText().isEmpty()) << page.hintLabel.getText();
}
}
