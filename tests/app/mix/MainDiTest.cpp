#include "tests/app/mix/InputTap.h"
#include "tests/app/mix/MixTakes.h"
#include "tests/app/shell/OnJack.h"
#include "tests/audio/IrFiles.h"

#include "audio/MixRender.h"
#include "kit/sql/Statement.h"
#include "persist/DiSamples.h"
#include "persist/SampleBytes.h"
#include "persist/LaunchThread.h"
#include "tests/support/RealInput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace
{
using Probe = CaptureComponentProbe;
using vesk::irimport::testing::Format;
using vesk::irimport::testing::writeChannels;

// The DI picker's entries in order: headings as "# text", items as their text.
std::vector<std::string> pickerEntries (juce::ComboBox& picker)
{
    std::vector<std::string> entries;
    for (juce::PopupMenu::MenuItemIterator it (*picker.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ((item.isSectionHeader ? "# " : "") + item.text.toStdString());
    }
    return entries;
}

// A clip plays through the mix of the take in view: one microphone with a unit impulse.
void openUnitTake (CaptureComponent& main)
{
    std::vector<float> unit (64, 0.0f);
    unit[0] = 1.0f;
    const auto made = mixtakes::addTake (main, { unit });
    mixtakes::addMix (main, made.take, "Main", false, { { made.channels[0], {} } });
    mixtakes::open (main, made.take);
}

// A second at 48 kHz with 11 NaN and infinities spread over it.
std::vector<float> nanSecond()
{
    std::vector<float> second (48000, 0.1f);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (std::size_t i = 0; i < 11; ++i)
        second[i * 4321] = bad[i % 3];
    return second;
}

// What the DI rows show and do, on a main component without an audio device.
class DiClips : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        files = juce::File (data.string()).getChildFile ("files");
        ASSERT_TRUE (files.createDirectory());
        Probe::pages (*main).show (CaptureComponent::mixPage);
        openUnitTake (*main);
    }

    juce::File write (const char* name, double rate, const std::vector<std::vector<float>>& channels)
    {
        return writeChannels (files.getChildFile (name), Format::wav, rate, channels);
    }

    juce::ComboBox& picker() { return Probe::reviewTab (*main).diPicker; }

    juce::File files;
};

TEST_F (DiClips, TheUserSamplesComeFirstInTheLibrarysOrderThenTheFactoryRiffs)
{
    EXPECT_EQ (pickerEntries (picker()),
               (std::vector<std::string> { "# Factory", "quibs-hard-day", "deep-space", "eleven-light-years" }));
    EXPECT_EQ (picker().getSelectedId(), 1);

    auto& library = Probe::library (*main);
    for (const char* name : { "apple", "Zed", "Riff" })
        ASSERT_TRUE (vesk::library::insertDiSample (library, name, 1, { 0.5f }, 44100, std::nullopt).ok());
    // The component is built again over the same library: the clips load at start.
    main.reset();
    main = std::make_unique<CaptureComponent> (libraryPath());
    EXPECT_EQ (pickerEntries (picker()), (std::vector<std::string> { "# User", "Riff", "Zed", "apple", "# Factory",
                                                                     "quibs-hard-day", "deep-space", "eleven-light-years" }));
    ASSERT_EQ (Probe::userClips (*main).size(), 3u);
    EXPECT_EQ (Probe::userClips (*main)[0].sampleRate, 44100.0);
    EXPECT_GT (Probe::userClips (*main)[2].sampleId, 0);
    EXPECT_EQ (Probe::factoryClips (*main)[0].sampleId, 0);
}

TEST_F (DiClips, AStoredSampleOfNaNIsLeftOutAtTheStartAndTheOthersLoad)
{
    // A riff an earlier version recorded from a feedback loop, stored as it came in.
    auto& library = Probe::library (*main);
    ASSERT_TRUE (vesk::library::insertDiSample (library, "Clean", 1, { 0.5f }, 48000, std::nullopt).ok());
    const auto riff = nanSecond();
    korvell::sql::sqlite::Statement sample (library.db, "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) "
                                                        "VALUES ('Crunch riff A', (SELECT id FROM sample_format WHERE code = 'f32le'), 1, 48000, 48000)");
    sample.stepDone();
    korvell::sql::sqlite::Statement data (library.db, "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (last_insert_rowid(), :samples)");
    vesk::library::detail::bindF32le (data, ":samples", riff);
    data.stepDone();

    main.reset();
    main = std::make_unique<CaptureComponent> (libraryPath());
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    EXPECT_EQ (Probe::userClips (*main)[0].name, "Clean");
    EXPECT_EQ (pickerEntries (picker()), (std::vector<std::string> { "# User", "Clean", "# Factory", "quibs-hard-day",
                                                                     "deep-space", "eleven-light-years" }));
    // The start shows the Capture page, whose status line tells it.
    EXPECT_EQ (Probe::status (*main), "The DI samples could not be read: what the library holds is damaged.");
}

TEST_F (DiClips, AnotherLibraryBringsItsOwnSamples)
{
    Probe::chooseDiTrack (*main, write ("mine.wav", 48000, { std::vector<float> (480, 0.2f) }));
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);

    const auto other = (data / "other.cablibrary").string();
    {
        auto made = vesk::library::Library::open (other, [] (const std::string&) {}, false, -1);
        ASSERT_TRUE (made.ok()) << made.failure().message;
        ASSERT_TRUE (vesk::library::insertDiSample (made.value(), "theirs", 1, { 0.1f, 0.2f }, 96000, std::nullopt).ok());
    }
    Probe::askToSwitch (*main, std::filesystem::canonical (other).string());
    ASSERT_TRUE (testwait::until ([this] { return Probe::libraryWindow (*main) != nullptr; }));
    answer (Probe::libraryWindow (*main), 1);
    ASSERT_TRUE (testwait::until ([this] { return Probe::userClips (*main).size() == 1 && Probe::userClips (*main)[0].name == "theirs"; }));
    EXPECT_EQ (Probe::userClips (*main)[0].sampleRate, 96000.0);
    EXPECT_EQ (pickerEntries (picker()), (std::vector<std::string> { "# User", "theirs", "# Factory", "quibs-hard-day",
                                                                     "deep-space", "eleven-light-years" }));
}

TEST_F (DiClips, ALoadedFileIsStoredCutToSixtySecondsAndPicked)
{
    const auto longFile = write ("long take.wav", 48000, { std::vector<float> (90 * 48000, 0.5f), std::vector<float> (90 * 48000, 0.25f) });
    Probe::chooseDiTrack (*main, longFile);
    EXPECT_EQ (Probe::mixStatus (*main), "Loaded long take.wav (60.0 s, capped at 60 s). Play it dry or through the IR.");
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    const auto& clip = Probe::userClips (*main).back();
    EXPECT_EQ (clip.name, "long take");
    EXPECT_EQ (clip.samples.size(), 2880000u);
    EXPECT_NEAR (clip.samples[0], 0.375f, 1e-6f) << "the two sides averaged";
    EXPECT_EQ (picker().getText(), "long take");

    const auto list = vesk::library::listDiSamples (Probe::library (*main));
    ASSERT_TRUE (list.ok());
    ASSERT_EQ (list.value().size(), 1u);
    EXPECT_EQ (list.value()[0].frames, 2880000);
    EXPECT_EQ (list.value()[0].channels, 2);
    EXPECT_EQ (list.value()[0].sourceFileName, std::optional<std::string> ("long take.wav"));

    // The same name again, from the same file or another format, is refused and adds no clip.
    for (const char* again : { "long take.wav", "long take.flac" })
    {
        SCOPED_TRACE (again);
        const auto file = juce::String (again) == "long take.wav"
                              ? longFile
                              : writeChannels (files.getChildFile (again), Format::flac, 48000, { std::vector<float> (4800, 0.1f) });
        Probe::chooseDiTrack (*main, file);
        EXPECT_EQ (Probe::mixStatus (*main), "The sample was not saved: the name is taken.");
        EXPECT_EQ (Probe::userClips (*main).size(), 1u);
    }

    // A short mono file: no cap, appended after the first and picked.
    Probe::chooseDiTrack (*main, write ("a.wav", 48000, { std::vector<float> (30 * 48000, 0.1f) }));
    EXPECT_EQ (Probe::mixStatus (*main), "Loaded a.wav (30.0 s). Play it dry or through the IR.");
    ASSERT_EQ (Probe::userClips (*main).size(), 2u);
    EXPECT_EQ (Probe::userClips (*main)[1].name, "a");
    EXPECT_EQ (picker().getText(), "a");

    // A cancelled chooser changes nothing and shows nothing.
    Probe::chooseDiTrack (*main, juce::File());
    EXPECT_EQ (Probe::mixStatus (*main), "Loaded a.wav (30.0 s). Play it dry or through the IR.");
    EXPECT_EQ (Probe::userClips (*main).size(), 2u);
}

TEST_F (DiClips, AFileThatCannotBeReadSaysSoAndOneOfAnyWidthOrRateLoads)
{
    struct Case
    {
        juce::File file;
        const char* status;
    };
    const auto noise = files.getChildFile ("noise.wav");
    ASSERT_TRUE (noise.replaceWithText ("not audio"));
    // A file cut short after its header: the header's length is not in it.
    juce::MemoryBlock whole;
    ASSERT_TRUE (write ("whole.wav", 48000, { std::vector<float> (4800, 0.1f) }).loadFileAsData (whole));
    const auto cut = files.getChildFile ("cut.wav");
    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize() / 2));
    const Case cases[] = {
        { noise, "Could not read noise.wav" },
        { cut, "Could not read cut.wav" },
        { write (" .wav", 48000, { std::vector<float> (64, 0.1f) }), "The sample was not saved: the library cannot keep it as given." },
        { writeChannels (files.getChildFile ("nan.wav"), Format::wav, 48000, { nanSecond() }, true),
          "Could not read nan.wav: it holds samples that are not numbers." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        Probe::chooseDiTrack (*main, c.file);
        EXPECT_EQ (Probe::mixStatus (*main), c.status);
    }
    EXPECT_TRUE (Probe::userClips (*main).empty());
    const auto list = vesk::library::listDiSamples (Probe::library (*main));
    ASSERT_TRUE (list.ok());
    EXPECT_TRUE (list.value().empty());

    // More than eight channels at 768 kHz: the first two are kept.
    Probe::chooseDiTrack (*main, write ("wide.wav", 768000, std::vector<std::vector<float>> (9, std::vector<float> (76800, 0.1f))));
    EXPECT_EQ (Probe::mixStatus (*main), "Loaded wide.wav (0.1 s). Play it dry or through the IR.");
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    EXPECT_EQ (Probe::userClips (*main)[0].sampleRate, 768000.0);
}

TEST_F (DiClips, PlayStopStartsAndStopsTheClipAndBypassResendsOnlyWhileSomethingPlays)
{
    auto& engine = Probe::engine (*main);
    auto& link = Probe::link (*main);
    auto& button = Probe::reviewTab (*main).playStop;

    Probe::bypass (*main);
    EXPECT_TRUE (Probe::pendingMixIr (*main).empty()) << "nothing plays: nothing is sent";

    picker().setSelectedId (2, juce::dontSendNotification); // "deep-space"
    Probe::togglePlay (*main);
    EXPECT_EQ (engine.mixFeed.state.kind(), 1);
    EXPECT_EQ (engine.mixFeed.length, static_cast<std::int32_t> (Probe::factoryClips (*main)[1].samples.size()));
    EXPECT_TRUE (button.playing);
    EXPECT_EQ (Probe::mixStatus (*main), "Playing the mix - turn the mixer knobs to hear changes live.");

    Probe::pendingMixIr (*main).clear();
    Probe::bypass (*main);
    EXPECT_FALSE (Probe::pendingMixIr (*main).empty()) << "a playing clip hears the change at once";

    Probe::togglePlay (*main);
    EXPECT_EQ (engine.mixFeed.state.kind(), 0);
    EXPECT_FALSE (button.playing);

    // While the live input waits to be armed, Play starts the clip in its place.
    link.pendingKind = 2;
    Probe::reviewTab (*main).playLiveButton.setToggleState (true, juce::dontSendNotification);
    Probe::togglePlay (*main);
    EXPECT_EQ (engine.mixFeed.state.kind(), 1);
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_FALSE (Probe::reviewTab (*main).playLiveButton.getToggleState());
    EXPECT_TRUE (button.playing);

    // A clip the audio thread holds the feed for waits as the pending clip and kind.
    Probe::togglePlay (*main);
    engine.mixFeed.state.arm (2);
    ASSERT_TRUE (engine.mixFeed.state.acquire());
    Probe::togglePlay (*main);
    EXPECT_TRUE (link.bufferPending);
    EXPECT_EQ (link.pendingKind, 1);
    EXPECT_TRUE (button.playing);
    engine.mixFeed.state.release (vesk::AudioEngine::SlotState::Keep::no);
    Probe::tick (*main);
    Probe::tick (*main);
    EXPECT_EQ (engine.mixFeed.state.kind(), 1);
    EXPECT_EQ (link.pendingKind, 0);
    EXPECT_TRUE (button.playing);
}

TEST_F (DiClips, WithNoClipPickedTheFirstPlaysAndTheLiveMixMatchesItsLoudness)
{
    // Two equal taps: the IR's own energy and the riff's through it call for different gains.
    std::vector<float> taps (64, 0.0f);
    taps[0] = taps[1] = 0.5f;
    const auto made = mixtakes::addTake (*main, { taps });
    mixtakes::addMix (*main, made.take, "Main", false, { { made.channels[0], {} } });
    mixtakes::open (*main, made.take);
    const auto& clips = Probe::factoryClips (*main);
    ASSERT_GE (clips.size(), 2u);
    ASSERT_TRUE (Probe::userClips (*main).empty());
    const double rate = Probe::engine (*main).deviceRate;
    const auto live = main->liveMixIr();
    const auto matchOf = [&] (const DiClip& clip)
    {
        return vesk::mixrender::bypassMatchGain (live, vesk::mixrender::clipAtDeviceRate (clip.samples, clip.sampleRate, rate), rate);
    };
    ASSERT_GT (std::abs (matchOf (clips.front()) - 1.0f / std::sqrt (0.5f)), 0.01f) << "the case tells the two gains apart";

    struct Case
    {
        int id;
        const DiClip& clip;
    };
    for (const auto& c : { Case { 0, clips.front() }, Case { 2, clips[1] } })
    {
        picker().setSelectedId (c.id, juce::dontSendNotification);
        EXPECT_NEAR (main->bypassMatchGain (live), matchOf (c.clip), 1e-6f) << c.id;
        Probe::togglePlay (*main);
        ASSERT_EQ (Probe::engine (*main).mixFeed.state.kind(), 1) << c.id;
        EXPECT_EQ (Probe::engine (*main).mixFeed.length, static_cast<std::int32_t> (c.clip.samples.size())) << c.id;
        const auto& sent = Probe::pendingMixIr (*main);
        ASSERT_EQ (sent.size(), live.size());
        EXPECT_NEAR (sent[0], live[0] * matchOf (c.clip), 1e-6f) << "the live mix is as loud as the dry riff";
        Probe::togglePlay (*main);
    }
}

TEST_F (DiClips, OpeningSetupStopsTheNoiseTheClipAndTheLiveInput)
{
    auto& engine = Probe::engine (*main);
    auto& tab = Probe::reviewTab (*main);
    auto& noise = Probe::captureTab (*main).noiseButton;
    noise.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (engine.testNoise.load());
    Probe::togglePlay (*main);
    ASSERT_TRUE (tab.playStop.playing);
    tab.playLiveButton.setToggleState (true, juce::dontSendNotification);

    main->openSetupWindow();
    auto* window = Probe::setup (*main).findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (engine.testNoise.load());
    EXPECT_FALSE (noise.getToggleState());
    EXPECT_TRUE (noise.getButtonText().endsWith ("Play noise")) << noise.getButtonText();
    EXPECT_EQ (engine.mixFeed.state.kind(), 0);
    EXPECT_FALSE (tab.playStop.playing);
    EXPECT_FALSE (tab.playLiveButton.getToggleState());
    EXPECT_TRUE (Probe::pendingMixIr (*main).empty());
    delete window;
}

// The riffs and a loaded file on a real audio device, heard in what the engine plays out.
class DiClipsOnJack : public OnJack
{
protected:
    // Waits for the spectrum tap's next block of what the mix feed played and returns it.
    std::vector<float> nextPlayedBlock()
    {
        auto& block = Probe::spectrumBlock (*main);
        block.fill (std::numeric_limits<float>::quiet_NaN());
        if (! testwait::until ([&block] { return ! std::isnan (block[0]); }))
            return {};
        return { block.begin(), block.end() };
    }

    static float peakOf (const std::vector<float>& block)
    {
        float peak = 0.0f;
        for (const float v : block)
            peak = std::max (peak, std::abs (v));
        return peak;
    }
};

TEST_F (DiClipsOnJack, EachRiffPlaysAndAStereoFileOfOppositeSidesPlaysAsSilence)
{
    openJack();
    Probe::pages (*main).show (CaptureComponent::mixPage);
    openUnitTake (*main);
    auto& engine = Probe::engine (*main);
    auto& picker = Probe::reviewTab (*main).diPicker;
    ASSERT_EQ (Probe::factoryClips (*main).size(), 3u);

    for (int id = 1; id <= 3; ++id)
    {
        SCOPED_TRACE (id);
        picker.setSelectedId (id, juce::dontSendNotification);
        Probe::togglePlay (*main);
        ASSERT_TRUE (Probe::reviewTab (*main).playStop.playing);
        // Some block that plays carries the riff's notes, however many the message thread missed.
        float loudest = 0.0f;
        EXPECT_TRUE (testwait::until ([&] { return (loudest = std::max (loudest, peakOf (nextPlayedBlock()))) > 0.01f; }))
            << loudest;
        EXPECT_LE (loudest, 0.5f + 1e-3f) << "the riff as it is, through the unit impulse";
        Probe::togglePlay (*main);
        EXPECT_FALSE (Probe::reviewTab (*main).playStop.playing);
    }

    const auto folder = juce::File (data.string()).getChildFile ("files");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = writeChannels (folder.getChildFile ("sides.wav"), Format::wav, 48000,
                                     { std::vector<float> (48000, 1.0f), std::vector<float> (48000, -1.0f) }, true);
    Probe::chooseDiTrack (*main, file);
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    ASSERT_EQ (picker.getText(), "sides");
    Probe::togglePlay (*main);
    ASSERT_EQ (engine.mixFeed.state.kind(), 1);
    // The tap's first blocks may still hold what the last riff played before it stopped.
    nextPlayedBlock();
    nextPlayedBlock();
    for (int k = 0; k < 4; ++k)
    {
        const auto block = nextPlayedBlock();
        ASSERT_EQ (block.size(), 2048u);
        EXPECT_EQ (peakOf (block), 0.0f);
    }
    EXPECT_EQ (engine.mixFeed.length, 48000);
}

// The tone's frequency in y[from, to) at rate, from its first and last rising zero crossings.
double toneHz (const std::vector<float>& y, std::size_t from, std::size_t to, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            const double at = static_cast<double> (i - 1) + y[i - 1] / (y[i - 1] - y[i]);
            first = first < 0.0 ? at : first;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// A tone loaded as a user would plays through the unit take's mix while the device goes and comes
// back at another rate; what reaches input 1 is kept block by block.
class ToneAcrossARestart : public DiClipsOnJack
{
protected:
    static constexpr double kToneHz = 750.0;
    // A stretch of 8 blocks is long enough to measure a pitch in.
    static constexpr int kStretch = 8;

    void TearDown() override
    {
        tap.reset();
        DiClipsOnJack::TearDown();
    }

    // Ten seconds of 750 Hz at 48 kHz, a whole number of periods so that its loop goes on without
    // a seam, played and heard at its pitch.
    void playTone()
    {
        openJack();
        loopBack();
        Probe::pages (*main).show (CaptureComponent::mixPage);
        openUnitTake (*main);
        ASSERT_EQ (Probe::engine (*main).deviceRate, 48000.0);
        std::vector<float> tone (480000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * kToneHz * static_cast<double> (i) / 48000.0));
        const auto folder = juce::File (data.string()).getChildFile ("files");
        ASSERT_TRUE (folder.createDirectory());
        Probe::chooseDiTrack (*main, writeChannels (folder.getChildFile ("tone.wav"), Format::wav, 48000, { tone }));
        ASSERT_EQ (Probe::reviewTab (*main).diPicker.getText(), "tone");

        tap = std::make_unique<mixtakes::HookedTap> (Probe::devices (*main), static_cast<std::size_t> (96000 * 30));
        Probe::togglePlay (*main);
        ASSERT_TRUE (Probe::reviewTab (*main).playStop.playing);
        const int before = heardAfter (tap->blocks.load());
        ASSERT_GE (before, 0) << "the clip is not heard at 48 kHz";
        EXPECT_NEAR (hzAt (before, 48000.0), kToneHz, 3.0);
    }

    // The device goes and comes back at 96 kHz; the tap's block count at the restart.
    int restartAt96k()
    {
        auto& devices = Probe::devices (*main);
        devices.closeAudioDevice();
        EXPECT_TRUE (jack.restartAt (96000));
        const int restartBlock = tap->blocks.load();
        devices.restartLastAudioDevice();
        auto* device = devices.getCurrentAudioDevice();
        EXPECT_TRUE (device != nullptr && device->getCurrentSampleRate() == 96000.0);
        loopBack();
        EXPECT_EQ (Probe::engine (*main).deviceRate, 96000.0);
        return restartBlock;
    }

    bool loud (int b) const
    {
        float peak = 0.0f;
        for (int i = 0; i < mixtakes::kPeriod; ++i)
            peak = std::max (peak, std::abs (tap->block (b)[i]));
        return peak > 0.05f;
    }

    // The first block of the first stretch after block from that is loud throughout; -1 when none came.
    int heardAfter (int from)
    {
        int start = -1;
        testwait::until ([&]
        {
            int run = 0;
            for (int b = from; b < tap->blocks.load() - 1; ++b)
                if ((run = loud (b) ? run + 1 : 0) == kStretch)
                {
                    start = b - kStretch + 1;
                    return true;
                }
            return false;
        });
        return start;
    }

    double hzAt (int block, double rate) const
    {
        const auto from = static_cast<std::size_t> (block) * mixtakes::kPeriod;
        return toneHz (tap->kept, from, from + kStretch * mixtakes::kPeriod, rate);
    }

    // The clip is heard again after block from, at its pitch at 96 kHz, and every stretch that
    // sounds from there on has that pitch.
    void expectHeardAtItsPitchAfter (int from)
    {
        const int after = heardAfter (from);
        ASSERT_GE (after, 0) << "the clip is not heard after the restart";
        const int end = after + 4 * kStretch;
        ASSERT_TRUE (testwait::until ([this, end] { return tap->blocks.load() > end; }));
        EXPECT_NEAR (hzAt (after, 96000.0), kToneHz, 3.0) << "the clip keeps its pitch at 96 kHz";
        for (int b = from; b + kStretch <= end; ++b)
        {
            bool sounds = true;
            for (int k = 0; k < kStretch && sounds; ++k)
                sounds = loud (b + k);
            if (sounds)
            {
                ASSERT_NEAR (hzAt (b, 96000.0), kToneHz, 3.0) << "block " << b - from << " after the restart";
            }
        }
        EXPECT_TRUE (Probe::reviewTab (*main).playStop.playing);
        EXPECT_EQ (Probe::engine (*main).mixFeed.length, 960000) << "the clip made for 96 kHz";
    }

    std::unique_ptr<mixtakes::HookedTap> tap;
};

// The remake of a clip for a new rate, taken instead of started on its own thread.
std::function<void()> heldRemake;
bool holdRemake (std::function<void()>& work)
{
    heldRemake = std::move (work);
    return true;
}

// A clip plays when the device comes back at another rate: it is made again for the new rate and
// keeps its pitch, and the clip made for the old rate is never heard an octave up.
TEST_F (ToneAcrossARestart, AClipPlayingAcrossARestartAtAnotherRateKeepsItsPitch)
{
    ASSERT_NO_FATAL_FAILURE (playTone());
    const int restartBlock = restartAt96k();
    ASSERT_NO_FATAL_FAILURE (expectHeardAtItsPitchAfter (restartBlock));
}

// A mixer change while the clip is being made again sends no mix that would play the clip made
// for the old rate: the mix waits for the remade clip and goes in with it, solo and all.
TEST_F (ToneAcrossARestart, AMixerChangeWhileTheClipIsRemadeIsNotHeardWithTheOldClip)
{
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    ASSERT_NO_FATAL_FAILURE (playTone());

    heldRemake = nullptr;
    const auto launcher = vesk::detail::replaceLauncher (&holdRemake);
    const int restartBlock = restartAt96k();
    const bool held = testwait::until ([] { return heldRemake != nullptr; });
    vesk::detail::replaceLauncher (launcher);
    ASSERT_TRUE (held) << "the clip was not made again";

    auto& strip = *Probe::reviewTab (*main).strips.at (0);
    ASSERT_TRUE (realinput::click (strip.solo));
    ASSERT_TRUE (strip.solo.getToggleState());
    const int clickBlock = tap->blocks.load();
    ASSERT_TRUE (testwait::until ([this, clickBlock] { return tap->blocks.load() > clickBlock + 4 * kStretch; }));
    for (int b = restartBlock; b < clickBlock + 4 * kStretch; ++b)
        ASSERT_FALSE (loud (b)) << "the clip made for 48 kHz is heard at 96 kHz, block " << b - restartBlock << " after the restart";

    std::thread remake (std::move (heldRemake));
    remake.join();
    ASSERT_NO_FATAL_FAILURE (expectHeardAtItsPitchAfter (clickBlock));
    EXPECT_TRUE (strip.solo.getToggleState());
}
}
