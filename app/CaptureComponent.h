#pragma once

#include "app/MicSlot.h"
#include "app/NavChain.h"
#include "app/OwnedAlert.h"
#include "app/Pages.h"
#include "app/SetupPanel.h"
#include "app/UpdateCheck.h"
#include "app/Upkeep.h"
#include "app/mix/ReviewTab.h"
#include "audio/AudioEngine.h"
#include "audio/CaptureAnalysis.h"
#include "audio/DeviceRule.h"
#include "persist/LibraryInUse.h"
#include "persist/Records.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The main component: owns every page, the audio engine, the open library, the settings file and
// the update checker, and wires the controller callbacks once in its constructor. Message thread,
// except where a member says otherwise.
class CaptureComponent final : public juce::Component,
                               public juce::FileDragAndDropTarget,
                               public juce::Timer,
                               public juce::AsyncUpdater
{
public:
    // The default library file; kept, and opened when no other library is remembered.
    explicit CaptureComponent (std::filesystem::path defaultLibrary);
    ~CaptureComponent() override;

    static inline const juce::Colour kClipRed { 0xffff5252u }; // clipping and overload warnings

    // Page numbers of the page container.
    enum Page
    {
        sessionPage = 0,
        capturePage = 1,
        mixPage = 2,
        exportPage = 3,
    };

    // What one capture was prepared from: the armed places in channel order and the sweep that
    // played. It stays unchanged from the preparation until the capture is saved or dropped.
    struct CaptureRun
    {
        std::vector<int> places;
        std::int64_t startedAtMs = 0;
        qz::Sweep sweep;
    };

    // A finished capture waiting to be saved.
    struct PendingCapture
    {
        std::vector<std::vector<double>> recordings;
        std::vector<int> inputs; // the device input of each recording, counted from 0
        vesk::CaptureResult result;
        CaptureRun run;
        juce::String summary;
    };

    // The pack-opening job while a pack opens: the cancel flag first, then the worker.
    struct PackOpenJob
    {
        std::atomic<bool> cancel { false };
        std::thread worker;
    };

    // The message-thread side of the engine's hand-off slots, serviced by the 20 Hz timer.
    struct EngineLink
    {
        vesk::AudioEngine::BufferSlot* mixFeed = nullptr;
        vesk::AudioEngine::RecordSlot* recorder = nullptr;
        std::vector<float> pendingBuffer;
        bool bufferPending = false;
        int pendingKind = 0; // 1 play a clip, 2 play the live input, 0 or less stop
        bool recorderWanted = false;
        bool recordingMustEnd = false;
        std::size_t recorderLengthWanted = 0;
    };

    // Runs once the window shows, and again after a start-up library fault is resolved.
    void afterFirstShow();
    void openAudioDevice();

    // The Capture button's road: refuses with a one-line reason, or arms the places that are on
    // with an input of their own and sets the engine's sweep flag.
    void tryCapture();

    // Stops everything that sounds, then opens the "Setup" window with the Setup panel.
    void openSetupWindow();

    // The Setup panel's record of the device manager and the device rule, with the worded status.
    vesk::ui::SetupPanel::View deviceView (const std::string& status, bool warning);
    // Words the device status and shows it in the Setup panel and on the Capture page.
    void showDeviceStatus();

    // Calls onQuit at once when nothing is unsaved, else asks first; onQuit runs at most once and
    // not at all when the user stays.
    void askBeforeQuit (std::function<void()> onQuit);

    // Opens one pack at a time.
    void openPackFile (const juce::File& file);

    // Posts f to the message thread; it does not run when this component is gone by then.
    template <typename F>
    void later (F&& f)
    {
        juce::WeakReference<CaptureComponent> weak (this);
        juce::MessageManager::callAsync ([weak, fn = std::forward<F> (f)]() mutable
        {
            if (weak.get() != nullptr)
                fn();
        });
    }

    // Removes the folders in `folder` named like the pack code's private temporary folders that
    // were last written at least maxAgeSeconds ago; returns how many went. A folder that cannot be
    // removed is reported to log (when set) and left.
    static int sweepStalePackFolders (const std::filesystem::path& folder, double maxAgeSeconds,
                                      const std::function<void (const std::string&)>& log);
    // "cabpack-" and 6 ASCII letters or digits, or "cabpack-" and 16 lower-case hex digits.
    static bool isPackFolderName (std::string_view name);
    // One line to the framework's log (the standard error stream without a logger).
    static void packLog (const std::string& line);

    // The dropped files as UTF-8 paths, in order.
    static std::vector<std::string> dropPaths (const juce::StringArray& files);

    vesk::UpdateCheck& updateCheck() noexcept { return update; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    friend struct CaptureComponentProbe;

    void timerCallback() override;
    void handleAsyncUpdate() override;

    bool hasLibrary() const noexcept;
    void showLibraryFault();
    void chooseAnotherLibrary();
    void libraryOpenedAfterFault();
    void wireSetupPanel();
    void useThisDevice();
    void askDeviceAgain();
    void showDriverSettings();
    void setupClosed();
    void setRadiusScanEnabled (bool on);
    void setIrImportEnabled (bool on);
    void setPacksEnabled (bool on);
    void storeFeature (const char* key, bool on);
    void stopAllSound();
    bool captureBusy() const;
    void prepareCapture();
    void refreshCapturePage();
    void showLevels (const std::vector<qz::GateReport>& reports);
    void offerSave (std::vector<std::vector<double>> recordings, vesk::CaptureResult result, const CaptureRun& run,
                    const juce::String& summary);
    void setCaptureStatus (const juce::String& text, bool warning);
    void serviceEngineLink();
    void finishSampleRecording();
    void giveBackFreeSpace();
    void reportFailure (const juce::String& action, const vesk::library::Failure& failure);
    void openStartLibrary();
    void rememberLibrary();
    // The least of the session operations start-up needs; the Session page brings the rest.
    void openFirstSession();
    void loadSessions();
    bool openSession (vesk::library::Id<vesk::library::SessionTag> session);
    bool createSession (const juce::String& name, bool withRig);
    void checkRecents();
    void setUpMicPlaces();
    void wirePageFrame();
    void refreshNavChain();
    int navState() const;
    void layoutCaptureTab();
    void showStatus (const juce::String& text);
    void flushStatus();
    bool savePendingCapture (std::shared_ptr<PendingCapture> capture);
    void followDeviceInputs();
    void stepMeters (const float* peaks, int count);

    // The header's height in its metrics; the header itself comes with its own content.
    static constexpr int kHeaderHeight = 70;
    static constexpr int kTooltipDelayMs = 700;

    juce::AudioDeviceManager deviceManager;

    vesk::library::LibraryInUse libraryHold;
    std::optional<vesk::library::Session> currentSession;
    std::vector<vesk::library::Session> sessions;

    bool batchOpen = false;
    juce::String batchText;

    std::filesystem::path defaultLibraryPath;

    std::vector<std::string> recentPaths, recentExisting;
    bool recentCheckRunning = false, recentCheckAgain = false;
    std::optional<std::string> libraryBeingChecked;

    vesk::ui::OwnedAlert libraryBox;
    std::unique_ptr<juce::FileChooser> libraryChooser;

    double takeSpeakerInches = 12.0;
    int takeIndex = -1;

    std::shared_ptr<PendingCapture> keptCapture;
    vesk::ui::OwnedAlert discardBox;
    std::shared_ptr<PendingCapture> offeredCapture;
    vesk::ui::OwnedAlert replaceBox, exportBox;
    vesk::ui::OwnedAlert quitBox;

    bool mayGiveBack = true;
    int giveBackWaitTicks = 0;

    juce::String captureNote, previousCaptureNote;
    bool captureWarning = false;

    std::array<vesk::MicSlot, 6> places = vesk::defaultMicSlots();
    std::array<int, 6> placeInput { -1, -1, -1, -1, -1, -1 };
    std::array<bool, 6> noInputChosen {};
    std::array<vesk::upkeep::MeterState, 6> meters {};
    std::array<float, 6> placeLevel {};

    juce::String captureStatus;
    int selectedPlace = -1, hoverPlace = -1, dragPlace = -1;
    std::array<juce::String, 6> placeNotes;
    double pulse = 0.0;

    juce::ComboBox distanceUnit;

    bool radiusScanOn = false, irImportOn = false, packsOn = false;
    vesk::ui::SetupPanel setupPanel;

    juce::StringArray inputNames;
    CaptureRun captureRun;
    bool captureRunning = false;

    vesk::AudioEngine engine;
    EngineLink link { &engine.mixFeed, &engine.recorder };

    juce::Typeface::Ptr wordmark;
    std::vector<float> pendingMixIr;
    std::array<float, vesk::AudioEngine::kTapSize> spectrumBlock {};
    std::vector<qz::GateReport> levelReports;
    juce::String mixStatus;
    bool liveAnalyserOn = true, channelLegendOn = true;

    vesk::UpdateCheck update;
    vesk::DeviceRule deviceRule { deviceManager, update.settings };

    // A plain area in one colour: the four pages and the header until their own content lands.
    struct Placeholder final : juce::Component
    {
        explicit Placeholder (juce::Colour colour) : fill (colour) {}
        void paint (juce::Graphics& g) override { g.fillAll (fill); }
        juce::Colour fill;
    };

    Placeholder sessionTab, captureTab, exportTab;
    ReviewTab reviewTab;

    double takeRate = 48000.0;
    juce::StringArray takeChannelNames;

    // The header's place until its own content lands: its bar with the one way to the Setup window.
    struct HeaderStandIn final : juce::Component
    {
        HeaderStandIn();
        void paint (juce::Graphics& g) override;
        void resized() override;
        juce::TextButton setup;
    };

    HeaderStandIn header;
    juce::TooltipWindow tooltipWindow { this, kTooltipDelayMs };
    vesk::ui::Pages pages;
    vesk::ui::NavChain navChain;

    int readinessPlace = -1;
    std::unique_ptr<PackOpenJob> packJob;

    // What the navigation needs of the session in view; filled by the session code.
    struct SessionFacts
    {
        bool rigComplete = false;
        bool hasTakes = false;
    } sessionFacts;
    bool packSession = false;

    juce::AudioFormatManager formats;

    int usableInputs = -1;
    juce::String deviceName, deviceSignature;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CaptureComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureComponent)
};
