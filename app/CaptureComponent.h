#pragma once

#include "app/MicSlot.h"
#include "app/NavChain.h"
#include "app/OwnedAlert.h"
#include "app/Pages.h"
#include "app/UpdateCheck.h"
#include "app/Upkeep.h"
#include "audio/DeviceRule.h"
#include "persist/LibraryInUse.h"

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

    // A finished capture waiting to be saved; what it carries comes with the saving of takes.
    struct PendingCapture
    {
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
    void openStartLibrary();
    void rememberLibrary();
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

    bool batchOpen = false;
    juce::String batchText;

    std::filesystem::path defaultLibraryPath;

    std::vector<std::string> recentPaths, recentExisting;
    bool recentCheckRunning = false, recentCheckAgain = false;
    std::optional<std::string> libraryBeingChecked;

    vesk::ui::OwnedAlert libraryBox;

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

    juce::StringArray inputNames;
    bool captureRunning = false;

    EngineLink link;

    juce::Typeface::Ptr wordmark;
    std::vector<float> pendingMixIr;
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

    Placeholder sessionTab, captureTab, reviewTab, exportTab;

    double takeRate = 48000.0;
    juce::StringArray takeChannelNames;

    Placeholder header;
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
