#include "tests/app/shell/OnJack.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/export/DeliverableCheck.h"
#include "tests/report/BrowserRender.h"
#include "tests/road/InputGain.h"
#include "tests/road/OutsideReaders.h"

#include "app/packs/PackMaker.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/LumenfoldApplication.h"
#include "kit/appkit/TextPrompt.h"
#include "persist/RigQueries.h"
#include "report/Look.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>

// The road a user walks, in the real main component on a private JACK server patched out to in:
// a session named and described, a capture saved as take 1, its mix changed and a riff played
// through it, the deliverables and the bundle exported, a pack made, the application started
// again and the pack handed over as a second launch hands it. Every page is driven through
// the clicks and handlers its controls reach; what the road writes is read back by programs that
// are not ours.
namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// The loudest sample at input 1 since the last reset: the outputs come back there.
class InputPeak final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // A second callback gets a scratch buffer that the device manager adds into the device's
        // outputs without clearing it first: left unwritten, its stale samples reach the inputs.
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                std::fill (out[c], out[c] + n, 0.0f);
        if (numIn < 1 || in[0] == nullptr)
            return;
        float loudest = 0.0f;
        for (int i = 0; i < n; ++i)
            loudest = std::max (loudest, std::abs (in[0][i]));
        if (loudest > peak.load())
            peak.store (loudest);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<float> peak { 0.0f };
};

class Road : public OnJack
{
protected:
    void SetUp() override
    {
        OnJack::SetUp();
        main->setSize (1400, 900);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        openJack();
        knob = std::make_unique<InputGain>();
        ASSERT_TRUE (knob->running());
        // The noise comes back 10 dB under full scale: the knob brings it into the green zone.
        knob->gain.store (0.4f);
        patch();
        Probe::devices (*main).addAudioCallback (&tap);
        out = data / "out";
        fs::create_directories (out);
        fs::create_directories (data / "home" / "Desktop"); // the user's desktop folder, where the bundle goes
    }

    void TearDown() override
    {
        if (main != nullptr)
            Probe::devices (*main).removeAudioCallback (&tap);
        OnJack::TearDown();
        knob.reset();
    }

    // The outputs through the gain knob into the inputs, as the interface's cables and preamps.
    void patch()
    {
        ASSERT_TRUE (knob->connect ("JUCEJack"));
        ASSERT_TRUE (testwait::throughQueue());
        ASSERT_TRUE (Probe::devices (*main).getCurrentAudioDevice()->isPlaying());
    }

    // Clicks the button through the framework's own click path and lets its messages run.
    static void click (juce::Button& button)
    {
        ASSERT_TRUE (button.isShowing()) << button.getButtonText();
        ASSERT_TRUE (button.isEnabled()) << button.getButtonText();
        button.triggerClick();
        ASSERT_TRUE (testwait::throughQueue());
    }

    // Picks the box's item with that text as the user's choice; false when it has none.
    static bool pick (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
            {
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                return true;
            }
        return false;
    }

    static juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* inside = buttonWithText (*child, text))
                return inside;
        }
        return nullptr;
    }

    void snapshot (const char* name)
    {
        main->repaint();
        keepSnapshot (*main, name);
    }

    std::string shell (const fs::path& db, const std::string& sql)
    {
        const auto ran = road::sqliteShell (db, sql);
        EXPECT_EQ (ran.exitCode, 0) << ran.output;
        return ran.output;
    }

    // 1. A new session through the Session page, named and described: a factory cabinet with its
    // stock setup, the notes, and the author on the Export page.
    void nameTheSession()
    {
        auto& pages = Probe::pages (*main);
        pages.show (CaptureComponent::sessionPage);
        auto& tab = Probe::sessionTab (*main);
        click (tab.newButton);
        ASSERT_TRUE (testwait::until ([this] { return Probe::sessionPrompt (*main) != nullptr; }));
        auto* prompt = Probe::sessionPrompt (*main);
        prompt->getTextEditor ("text")->setText ("Road 4x12");
        answer (prompt, korvell::appkit::kPromptOk);
        ASSERT_EQ (Probe::currentSession (*main)->name, "Road 4x12");
        const auto session = Probe::currentSession (*main)->id;
        authored = session.value;

        // The notes are saved once the typing stops.
        tab.notes.setText ("Closed back, two close mics through the loopback.", true);
        ASSERT_TRUE (testwait::until ([this]
        {
            const auto& current = Probe::currentSession (*main);
            return current && current->notes && *current->notes == "Closed back, two close mics through the loopback.";
        }));

        // The first factory cabinet brings its stock setup into the form and the session's rig.
        auto& form = tab.cabForm;
        std::size_t factory = 0;
        while (factory < form.lists.cabModels.size() && ! form.lists.cabModels[factory].factory)
            ++factory;
        ASSERT_LT (factory, form.lists.cabModels.size()) << "the catalogue holds a factory cabinet";
        const auto cab = form.lists.cabModels[factory];
        ASSERT_TRUE (pick (form.cabModelBox, juce::String::fromUTF8 (cab.name.c_str())));
        for (auto* box : { &form.instrumentBox, &form.enclosureBox, &form.ampTypeBox })
            if (box->getSelectedId() == 0)
                box->setSelectedItemIndex (0, juce::sendNotificationSync);
        auto& library = Probe::library (*main);
        const auto rig = library.guard ("read", [&] { return vesk::library::sessionRig (library, session); });
        ASSERT_TRUE (rig.ok() && rig.value().has_value()) << "the form's choices reached the session's rig";
        const auto& saved = rig.value()->second;
        EXPECT_EQ (saved.cabModel, cab.id);
        EXPECT_GT (saved.speakerCount, 0) << "the stock setup states the speakers";
        EXPECT_GT (saved.speakerSizeIn, 0.0);

        auto& author = Probe::exportTab (*main).authorEditor;
        author.setText ("Bea Voss", true);
        author.onReturnKey();
        EXPECT_EQ (Probe::currentSession (*main)->author, "Bea Voss");
        snapshot ("road-1-session");
    }

    // 2. Two places armed with a model and an input each, the level checked with the test noise,
    // then Capture: the sweep through the loopback, analysed and saved as take 1.
    void captureTakeOne()
    {
        // The device in use is the one the capture uses: Setup, "Use this device".
        Probe::header (*main).onSetup();
        ASSERT_TRUE (testwait::until ([this] { return Probe::setup (*main).isShowing(); }));
        auto* use = buttonWithText (Probe::setup (*main), "Use this device");
        ASSERT_NE (use, nullptr);
        click (*use);
        if (auto* window = Probe::setup (*main).findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
        ASSERT_TRUE (testwait::until ([this] { return ! Probe::setup (*main).isShowing(); }));
        // Storing the choice opens the device again with new ports: the cables go back in.
        ASSERT_TRUE (testwait::throughQueue());
        ASSERT_TRUE (testwait::until ([this]
        {
            auto* device = Probe::devices (*main).getCurrentAudioDevice();
            return device != nullptr && device->isPlaying();
        }));
        patch();

        auto& pages = Probe::pages (*main);
        pages.show (CaptureComponent::capturePage);
        auto& tab = Probe::captureTab (*main);
        EXPECT_TRUE (tab.ready.ok[0]) << "the device is chosen";
        for (int place = 0; place < 2; ++place)
        {
            if (! Probe::places (*main)[static_cast<std::size_t> (place)].on)
                click (tab.toolbar.switches[static_cast<std::size_t> (place)]);
            ASSERT_TRUE (Probe::places (*main)[static_cast<std::size_t> (place)].on);
        }
        for (const int place : { 1, 0 })
        {
            auto& card = tab.cards[static_cast<std::size_t> (place)];
            ASSERT_GT (card.modelBox.getNumItems(), 0);
            card.modelBox.setSelectedItemIndex (place, juce::sendNotificationSync);
            card.inputBox.setSelectedId (place + 1, juce::sendNotificationSync);
            if (auto* question = Probe::inputQuestion (*main))
                answer (question, 1);
            EXPECT_EQ (Probe::inputs (*main)[static_cast<std::size_t> (place)], place);
            EXPECT_FALSE (Probe::places (*main)[static_cast<std::size_t> (place)].model.empty());
        }

        // The level check: the test noise comes back at the inputs, and stops again, with the
        // levels in the green zone at the knob set above.
        tap.peak.store (0.0f);
        tab.noiseButton.setToggleState (true, juce::dontSendNotification);
        click (tab.noiseButton);
        if (! tab.noiseButton.getToggleState())
            click (tab.noiseButton);
        ASSERT_TRUE (testwait::until ([this] { return tap.peak.load() > 0.001f; })) << "the test noise reached the loopback";
        ASSERT_TRUE (testwait::until ([&tab] { return tab.ready.ok[3]; })) << "the levels are in the green zone: " << tab.status.getText() << " peak " << tap.peak.load();
        snapshot ("road-2-levels");
        click (tab.noiseButton);
        EXPECT_FALSE (tab.noiseButton.getToggleState());
        // The button follows the page's state on the next refresh, as a user sees it come on.
        ASSERT_TRUE (testwait::until ([&tab] { return tab.captureButton.isEnabled(); }))
            << tab.status.getText() << " (loopback peak " << tap.peak.load() << ")";
        const auto start = Clock::now();
        click (tab.captureButton);
        ASSERT_TRUE (testwait::until ([this] { return Probe::running (*main); })) << Probe::status (*main);
        ASSERT_TRUE (testwait::until ([this] { return ! Probe::takes (*main).empty(); }, kSweepWaitMs)) << Probe::status (*main);
        captureSeconds = secondsSince (start);
        EXPECT_EQ (Probe::takes (*main).back().number, 1);
        snapshot ("road-3-captured");

        // The library holds the take whole: its sweep, two channels, each with its measurements,
        // its raw recording and its IR.
        const auto db = fs::path (Probe::libraryPath (*main));
        EXPECT_EQ (shell (db, "SELECT COUNT(*) FROM take_sweep JOIN take ON take.id = take_sweep.take_id WHERE take.number = 1"), "1\n");
        const auto channels = shell (db, "SELECT c.ordinal, c.input_channel, m.ir_len > 0, "
                                         "(SELECT group_concat (r.code || ':' || a.frames, ',') FROM audio a "
                                         "JOIN audio_role r ON r.id = a.role_id JOIN audio_data d ON d.audio_id = a.id "
                                         "WHERE a.channel_id = c.id ORDER BY r.code) "
                                         "FROM take_channel c JOIN take t ON t.id = c.take_id "
                                         "JOIN channel_measurement m ON m.channel_id = c.id WHERE t.number = 1 ORDER BY c.ordinal");
        std::cout << "[road] take 1 rows in the sqlite3 shell:\n" << channels;
        const auto lines = juce::StringArray::fromLines (juce::String (channels).trim());
        ASSERT_EQ (lines.size(), 2) << channels;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (lines[i].startsWith (juce::String (i + 1) + "|" + juce::String (i + 1) + "|1|")) << lines[i];
            EXPECT_TRUE (lines[i].contains ("ir:") && lines[i].contains ("raw:")) << lines[i];
        }
    }

    // 3. On the Mix page the second strip's gain and phase changed, each gesture saving the mix,
    // then a factory riff played through the mix on the device.
    void mixAndPlay()
    {
        auto& pages = Probe::pages (*main);
        pages.show (CaptureComponent::mixPage);
        auto& page = Probe::reviewTab (*main);
        ASSERT_TRUE (testwait::until ([&page] { return page.strips.size() >= 2; }));
        auto& strip = *page.strips[1];
        strip.gain.onDragStart();
        strip.gain.setValue (-6.0, juce::sendNotificationSync);
        strip.gain.onDragEnd();
        strip.phase.onDragStart();
        strip.phase.setValue (180.0, juce::sendNotificationSync);
        strip.phase.onDragEnd();
        EXPECT_FALSE (Probe::mixUnsaved (*main));
        const auto db = fs::path (Probe::libraryPath (*main));
        EXPECT_EQ (shell (db, "SELECT s.gain_db, s.phase_deg FROM mix_strip s JOIN take_channel c ON c.id = s.channel_id "
                              "WHERE c.ordinal = 2"),
                   "-6.0|180.0\n");

        // A factory riff through the mix: the device's output comes back at input 1.
        ASSERT_FALSE (Probe::factoryClips (*main).empty());
        ASSERT_TRUE (pick (page.diPicker, juce::String::fromUTF8 (Probe::factoryClips (*main).front().name.c_str())));
        tap.peak.store (0.0f);
        click (page.playStop);
        ASSERT_TRUE (testwait::until ([this] { return tap.peak.load() > 0.01f; })) << Probe::mixStatus (*main);
        snapshot ("road-4-mix");
        click (page.playStop);
    }

    // 4. The deliverables into an empty folder chosen on the Export page, and the session bundle.
    void exportTheDeliverables()
    {
        auto& pages = Probe::pages (*main);
        pages.show (CaptureComponent::exportPage);
        auto& tab = Probe::exportTab (*main);
        click (tab.kindButtons[0]);
        ASSERT_NE (Probe::exportChooser (*main), nullptr) << "the button asks for a folder";
        Probe::exportChooser (*main).reset();
        // The folder the chooser answers with reaches the export as it would from the dialog.
        deliverables = out / "deliverables";
        fs::create_directories (deliverables);
        const auto start = Clock::now();
        main->exportDeliverables (juce::File (deliverables.string()));
        exportSeconds = secondsSince (start);
        EXPECT_TRUE (tab.status.getText().startsWith ("18 files exported to ")) << tab.status.getText();
        // soxi and sndfile-info read every file back as mono 24-bit PCM at its rate and length.
        vesk::testing::expectDeliverableTree (juce::File (deliverables.string()), 48000);
        for (const auto& wav : road::filesEndingWith (deliverables, ".wav"))
        {
            const auto fromSox = road::soxiFacts (wav);
            const auto fromSndfile = road::sndfileFacts (wav);
            EXPECT_EQ (fromSox.channels, 1) << wav;
            EXPECT_EQ (fromSox.bits, 24) << wav;
            EXPECT_EQ (fromSndfile.channels, 1) << wav;
            EXPECT_EQ (fromSndfile.bits, 24) << wav;
            EXPECT_EQ (fromSox.rate, fromSndfile.rate) << wav;
            EXPECT_EQ (fromSox.frames, fromSndfile.frames) << wav;
        }
        snapshot ("road-5-export");

        const auto bundleStart = Clock::now();
        click (tab.kindButtons[1]);
        bundleSeconds = secondsSince (bundleStart);
        const auto zips = road::filesEndingWith (data / "home" / "Desktop", "_bundle.zip");
        ASSERT_EQ (zips.size(), 1u) << tab.status.getText();
        bundle = zips[0];
    }

    // 5. A pack of the session through the pack dialog, once Setup has switched packs on.
    void makeThePack()
    {
        Probe::header (*main).onSetup();
        ASSERT_TRUE (testwait::until ([this] { return Probe::setup (*main).isShowing(); }));
        auto& packs = Probe::setup (*main).packsToggle();
        if (! packs.getToggleState())
            click (packs);
        ASSERT_TRUE (packs.getToggleState());
        if (auto* window = Probe::setup (*main).findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
        ASSERT_TRUE (testwait::until ([this] { return ! Probe::setup (*main).isShowing(); }));

        auto& tab = Probe::exportTab (*main);
        ASSERT_EQ (tab.kindButtons[2].getButtonText(), "Make pack...");
        click (tab.kindButtons[2]);
        ASSERT_NE (main->packWindowShowing(), nullptr) << tab.status.getText();
        auto& maker = main->packMakerInUse();
        auto& dialog = maker.dialog;
        EXPECT_EQ (dialog.author.getText(), "Bea Voss");
        dialog.licenceChoice.setSelectedId (1, juce::sendNotificationSync);
        ASSERT_TRUE (dialog.button.isEnabled()) << dialog.problems.rowCount();
        keepSnapshot (*main->packWindowShowing(), "road-6-pack-dialog");
        const auto start = Clock::now();
        maker.picked (juce::File ((out / "Road pack").string()));
        ASSERT_TRUE (testwait::until ([&dialog] { return ! dialog.isBusy(); }, 60000));
        packSeconds = secondsSince (start);
        pack = out / "Road pack.zip";
        ASSERT_TRUE (fs::is_regular_file (pack)) << dialog.status.getText();
        EXPECT_TRUE (dialog.status.getText().startsWith ("Pack saved: ")) << dialog.status.getText();
        keepSnapshot (*main->packWindowShowing(), "road-7-pack-saved");
        snapshot ("road-8-export-with-pack");
    }

    // 6. The application quit as the shutdown tears it down (the component, its device and its
    // library closed), started again on the same data folder, and the pack handed over as a
    // second launch hands it: its command line through the instance channel to the arguments path.
    void openThePackAfterARestart()
    {
        Probe::devices (*main).removeAudioCallback (&tap);
        main.reset();
        main = std::make_unique<CaptureComponent> (libraryPath());
        main->setSize (1400, 900);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        ASSERT_TRUE (Probe::hasLibrary (*main));
        EXPECT_TRUE (Probe::packsOn (*main)) << "Setup's choice outlived the restart";

        // The command line takes a ".cabpack" only: the pack comes out of its zip first.
        const auto unzipped = out / "second-launch";
        const auto ran = road::run ({ "unzip", "-q", "-o", pack.string(), "-d", unzipped.string() });
        ASSERT_EQ (ran.exitCode, 0) << ran.output;
        const auto cabpacks = road::filesEndingWith (unzipped, ".cabpack");
        ASSERT_EQ (cabpacks.size(), 1u);

        vesk::instance::Listener running (data, [this] (const std::string& commandLine)
        {
            LumenfoldApplication::openPackIn (main.get(), LumenfoldApplication::forwardArguments (commandLine));
        });
        ASSERT_TRUE (running.isListening());
        // Hands the pack over and waits for the status line the opening ends with.
        const auto secondLaunch = [&] (const char* outcome)
        {
            const auto start = Clock::now();
            EXPECT_TRUE (vesk::instance::handOver (data, vesk::instance::joinArguments ({ cabpacks[0].string(), "--verbose" })));
            EXPECT_TRUE (testwait::until ([&] { return Probe::mixStatus (*main).startsWith (outcome) && Probe::packOpening (*main) == nullptr; },
                                          60000))
                << Probe::mixStatus (*main);
            return secondsSince (start);
        };

        openSeconds = secondLaunch ("The pack is open");
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_EQ (Probe::pages (*main).shownIndex(), CaptureComponent::mixPage);
        ASSERT_TRUE (Probe::currentSession (*main).has_value());
        const auto opened = *Probe::currentSession (*main);
        EXPECT_NE (opened.id.value, authored) << "the pack is a session of its own";
        EXPECT_EQ (Probe::mixStatus (*main), "The pack is open as the session \"" + juce::String::fromUTF8 (opened.name.c_str()) + "\".");
        EXPECT_EQ (Probe::packAlertWindow (*main), nullptr);

        // The author's mix, locked, on the page and in the library: the second strip at -6 dB, 180°.
        auto& page = Probe::reviewTab (*main);
        ASSERT_TRUE (testwait::until ([&page] { return page.strips.size() >= 2; }));
        const auto* shown = Probe::mixList (*main).selectedEntry();
        ASSERT_NE (shown, nullptr);
        EXPECT_TRUE (shown->fromPack);
        EXPECT_DOUBLE_EQ (page.strips[1]->gain.getValue(), -6.0);
        EXPECT_DOUBLE_EQ (page.strips[1]->phase.getValue(), 180.0);
        EXPECT_DOUBLE_EQ (page.strips[0]->gain.getValue(), 0.0);
        const auto db = fs::path (Probe::libraryPath (*main));
        EXPECT_EQ (shell (db, "SELECT m.from_pack, s.gain_db, s.phase_deg FROM mix_strip s JOIN mix m ON m.id = s.mix_id "
                              "JOIN take_channel c ON c.id = s.channel_id JOIN take t ON t.id = m.take_id "
                              "WHERE c.ordinal = 2 AND t.session_id = " + std::to_string (opened.id.value)),
                   "1|-6.0|180.0\n");
        snapshot ("road-9-pack-opened-mix");

        const auto sessions = shell (db, "SELECT COUNT(*) FROM session");
        secondLaunch ("This pack was opened before");
        EXPECT_EQ (Probe::mixStatus (*main), "This pack was opened before: its session \"" + juce::String::fromUTF8 (opened.name.c_str()) + "\" is open.");
        EXPECT_EQ (Probe::currentSession (*main)->id, opened.id);
        EXPECT_EQ (shell (db, "SELECT COUNT(*) FROM session"), sessions) << "the second opening made no session";
        EXPECT_EQ (shell (db, "SELECT s.name FROM session s JOIN pack_origin o ON o.session_id = s.id"), opened.name + "\n");
        EXPECT_EQ (shell (db, "PRAGMA integrity_check"), "ok\n");
    }

    // The outside readers on what the road wrote: the zips, the library and the pack file, the reports.
    void readEverythingBack()
    {
        for (const auto& zip : { bundle, pack })
        {
            const auto tested = road::run ({ "unzip", "-tq", zip.string() });
            EXPECT_EQ (tested.exitCode, 0) << zip << "\n" << tested.output;
        }
        const auto unpacked = out / "unpacked";
        fs::create_directories (unpacked);
        for (const auto& [zip, into] : { std::pair { pack, unpacked / "pack" }, std::pair { bundle, unpacked / "bundle" } })
        {
            const auto unzipped = road::run ({ "unzip", "-q", "-o", zip.string(), "-d", into.string() });
            ASSERT_EQ (unzipped.exitCode, 0) << unzipped.output;
        }

        const auto cabpacks = road::filesEndingWith (unpacked / "pack", ".cabpack");
        ASSERT_EQ (cabpacks.size(), 1u);
        for (const auto& db : { fs::path (Probe::libraryPath (*main)), cabpacks[0] })
            EXPECT_EQ (shell (db, "PRAGMA integrity_check"), "ok\n") << db;
        EXPECT_EQ (shell (Probe::libraryPath (*main), "SELECT COUNT(*) FROM take"), "1\n");

        // The IRs inside the pack and the bundle open in both readers as mono files.
        for (const auto& wav : road::filesEndingWith (unpacked, ".wav"))
        {
            const auto facts = road::soxiFacts (wav);
            EXPECT_EQ (facts.channels, 1) << wav;
            EXPECT_GT (facts.frames, 0) << wav;
            EXPECT_EQ (road::sndfileFacts (wav).frames, facts.frames) << wav;
        }

        // Every report renders with its pictures: the placement drawing's colours show.
        auto reports = road::filesEndingWith (out, "report.html");
        ASSERT_GE (reports.size(), 2u) << "the bundle's and the pack's";
        vesk::testing::PrivateFolder profile;
        ASSERT_FALSE (profile.path.empty());
        const auto look = vesk::report::brandLook();
        int n = 0;
        for (const auto& html : reports)
        {
            const auto image = vesk::testing::renderFile (profile.path, html, "road-report-" + std::to_string (++n), 1200, 1600);
            ASSERT_TRUE (image.isValid()) << html;
            EXPECT_GT (vesk::testing::pixelsNear (image, juce::Colour (0xffff8a3du)), 100) << html << ": the tables' headers";
            // The pack's page draws where each microphone stood, in its place's colour; place A's
            // orange is the tables' headers' too, so place B's blue tells the picture.
            std::vector<int> colours;
            for (std::size_t place : { 0u, 1u })
                colours.push_back (vesk::testing::pixelsNear (image, juce::Colour::fromString ("ff" + look.slotColours[place].substr (1))));
            if (html.parent_path().parent_path().filename() == "pack")
            {
                EXPECT_GT (colours[1], 200) << html << ": the picture's place B";
                const auto text = juce::File (html.string()).loadFileAsString();
                EXPECT_FALSE (text.contains ("solid_state")) << html << ": the rig's codes are said in words";
            }
            std::cout << "[road] rendered " << html << " (place colours " << colours[0] << ", " << colours[1] << ")\n";
        }
    }

    void reportFigures() const
    {
        std::cout << "[road] capture click to saved take: " << captureSeconds << " s (the sweep and its tail: 6 s)\n[road] export of the deliverables: " << exportSeconds
                  << " s, bundle: " << bundleSeconds << " s\n[road] pack build: " << packSeconds << " s, pack opening after a restart (hand-over to the Mix page): "
                  << openSeconds << " s\n";
    }

    InputPeak tap;
    std::unique_ptr<InputGain> knob;
    fs::path out, deliverables, bundle, pack;
    double captureSeconds = 0, exportSeconds = 0, bundleSeconds = 0, packSeconds = 0, openSeconds = 0;
    std::int64_t authored = 0;
};

TEST_F (Road, FromANewSessionToAPackEveryFileReadsBackOutsideTheApplication)
{
    nameTheSession();
    ASSERT_FALSE (HasFatalFailure());
    captureTakeOne();
    ASSERT_FALSE (HasFatalFailure());
    mixAndPlay();
    ASSERT_FALSE (HasFatalFailure());
    exportTheDeliverables();
    ASSERT_FALSE (HasFatalFailure());
    makeThePack();
    ASSERT_FALSE (HasFatalFailure());
    readEverythingBack();
    ASSERT_FALSE (HasFatalFailure());
    openThePackAfterARestart();
    reportFigures();
}
}
