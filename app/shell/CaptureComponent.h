#pragma once

#include "app/capture/CaptureAdvice.h"
#include "app/capture/CaptureTab.h"
#include "report/RoomSpot.h"
#include "app/capture/FailureReports.h"
#include "app/capture/InputAssign.h"
#include "app/capture/PlacementPointer.h"
#include "app/export/ExportTab.h"
#include "app/mix/ReviewTab.h"
#include "app/packs/PackOpenPanel.h"
#include "app/session/DeletedSessionsPanel.h"
#include "app/session/SessionTab.h"
#include "app/shell/AppHeader.h"
#include "app/shell/EngineLink.h"
#include "app/shell/ExportPanel.h"
#include "app/shell/FreeSpace.h"
#include "app/shell/MicSlot.h"
#include "app/shell/SetupPanel.h"
#include "app/shell/UpdateCheck.h"
#include "app/shell/VersionBadge.h"
#include "app/shell/Upkeep.h"
#include "app/widgets/NavChain.h"
#include "app/widgets/OwnedAlert.h"
#include "app/widgets/Pages.h"
#include "audio/AudioDevices.h"
#include "audio/AudioEngine.h"
#include "audio/CaptureAnalysis.h"
#include "audio/DiClip.h"
#include "audio/MixRender.h"
#include "audio/DeviceRule.h"
#include "export/DeliverableTally.h"
#include "export/ExportPlan.h"
#include "export/NameInputs.h"
#include "export/MicPlacement.h"
#include "export/RigCheck.h"
#include "export/RigForm.h"
#include "model/TypedNumber.h"
#include "report/SessionReport.h"
#include "persist/CapturedTake.h"
#include "persist/DeletedSessions.h"
#include "persist/FileStamp.h"
#include "persist/LibraryCopy.h"
#include "persist/Leftovers.h"
#include "persist/LibraryInUse.h"
#include "persist/MixList.h"
#include "persist/NameLimit.h"
#include "persist/Records.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::ui
{
class PackMaker;
struct PackMakerHost;
}

namespace vesk::packopen
{
struct Outcome;
}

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

    // What one capture was prepared from: the armed places in channel order, their placements and
    // catalogue models, the rig and the sweep that played. It stays unchanged from the preparation
    // until the capture is saved or dropped.
    struct CaptureRun
    {
        std::vector<int> places;
        std::vector<vesk::MicPlacement> placements;
        std::vector<std::optional<vesk::library::Id<vesk::library::MicModelTag>>> models;
        std::optional<vesk::library::Rig> rig;
        std::int64_t startedAtMs = 0;
        // Taken when the capture starts, so a device that goes meanwhile never makes it unsavable.
        std::string interfaceName;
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
        // What the take stores: the recordings and IRs as 32-bit floats, at the device rate.
        std::vector<std::vector<float>> raw;
        std::vector<std::vector<float>> irs;
        std::int32_t sampleRate = 0;
        // Empty: saved as a new take; set: replaces that take.
        std::optional<vesk::library::Id<vesk::library::TakeTag>> replaceTake;
    };

    // The opening in progress: the cancel flag first, then the worker that reads it; the component
    // joins the worker before it frees the record.
    struct PackOpening
    {
        std::atomic<bool> cancel { false };
        std::thread worker;
    };

    // The message-thread side of the engine's hand-off slots, serviced by the 20 Hz timer.
    using EngineLink = vesk::EngineLink;

    //==============================================================================
    // Construction and teardown, the page frame, layout, keys and file drops (MainComponent.cpp).
    vesk::UpdateCheck& updateCheck() noexcept { return update; }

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

    // Opens one pack at a time.
    void openPackFile (const juce::File& file);
    // A pack named on the command line or by a second launch: opened as openPackFile does, or,
    // while the start's check of the library runs, once the library it checked is in use. Packs
    // given meanwhile wait in order and open one after another.
    void openGivenPack (const juce::File& file);
    // The first of the packs held for the start's library, once the last one's opening and its
    // refusal, if any, are over.
    void openNextHeldPack();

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

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void setUpMicPlaces();
    void wirePageFrame();
    void layoutHeaderStrip();

    //==============================================================================
    // The library and its fault box, the first session, failure lines (MainLibrary.cpp).
public:
    // Runs once the window shows, and again after a start-up library fault is resolved.
    void afterFirstShow();

    // A file a switch's check passed, still open and locked, and what says it is still as checked.
    struct SwitchCheck
    {
        vesk::library::transfer::Checked file;
        std::optional<vesk::library::transfer::FileStamp> stamp;
    };

private:
    bool hasLibrary() const noexcept;
    void openStartLibrary();
    void rememberLibrary();
    void checkRecents();
    void showLibraryFault();
    // The fault box's answer, and that of its file chooser, each deferred (later).
    void libraryFaultAnswer (int answer);
    void faultFileChosen (const juce::File& chosen);
    // Puts the window back to work once a library opened after the fault box.
    void resumeWithLibrary();
    // The verdict of the read of the library's samples, posted from its thread.
    void samplesCheckDone();
    // The start library's cut-short write, rolled back on a thread of its own once its rehearsal
    // passed SQLite's whole check; the window shows its progress meanwhile and takes no write.
    bool rollBackAtStart (const vesk::library::LibraryInUse::Start& start);
    void startRollBackDone (vesk::library::Result<vesk::library::transfer::ReadWhole> rolled, const vesk::library::LibraryInUse::Start& start);
    // The least of the session operations start-up needs; the Session page brings the rest.
    void openFirstSession();
    void loadSessions();
    bool openSession (vesk::library::Id<vesk::library::SessionTag> session);
    bool createSession (const juce::String& name, bool withRig);
    // A note given goes after the failure's sentence when it is shown at once (a batch keeps only
    // the sentence).
    void reportFailure (const juce::String& action, const vesk::library::Failure& failure, const juce::String& note = {});
    // reportFailure for a write of a name: when the library refused it by its rules and the name is
    // over the limit, the sentence says the limit after the reason (MainMixTakes.cpp).
    void reportNameFailure (const juce::String& action, const vesk::library::Failure& failure, const juce::String& name,
                            vesk::library::NameOf what, const juce::String& note = {});
    // The status line of the page in view; a success is drawn as one where the line has a colour for it.
    void showStatus (const juce::String& text, bool success = false);
    void flushStatus();

    // Copies of the library, switching to another one and the recent list (MainLibrarySwitch.cpp).
    // The page in view and what its status line showed, put back when a long step fails.
    struct SavedStatus
    {
        int page = sessionPage;
        juce::String text;
        bool warning = false;
    };

    void exportLibrary();
    void exportChosen (const juce::File& chosen);
    // An export under way: its steps, the thread of its copy, the panel's ticks, where the copy
    // goes and the status to put back. Its end cancels the copy and joins the thread, so the
    // record never goes while the copy runs.
    struct RunningExport : private juce::Timer
    {
        std::unique_ptr<vesk::library::transfer::LibraryExport> job;
        std::thread worker;
        juce::File target;
        SavedStatus saved;
        std::function<void()> onTick;

        void startTicking() { startTimerHz (30); }
        void timerCallback() override { if (onTick) onTick(); }
        ~RunningExport() override;
    };
    // The panel's tick: the bar follows the copy, and writes go in again once it no longer reads.
    void followLibraryExport();
    // The copy's thread has ended: the copy is put in place, or what stopped it is told.
    void endLibraryExport();
    void placeExportPanel();
    // True, with the reason shown, while an export runs.
    bool refuseWhileExporting();
    void openAnotherLibrary();
    // The "Open another library" chooser; its answer, a file or none, is deferred (later) to then.
    void chooseLibraryFile (std::function<void (const juce::File&)> then);
    void askToSwitch (const std::string& path);
    void askAfterCheck (const std::string& chosen, vesk::library::Result<std::shared_ptr<SwitchCheck>> checked);
    void switchLibrary (const std::string& path);
    void useLibrary (const std::string& path);
    std::optional<vesk::library::Failure> reloadLibraryView();
    // The guards every step of a switch passes first; true when one refuses (and has said why).
    bool refuseSwitch();
    bool refuseWhileCapturing();
    // Words its refusal for the export when forExport is set, else for a switch.
    bool refuseWhileRecordingDi (bool forExport = false);
    bool refuseWhileDialogOpen();
    void reportOpenFailure (const std::string& path, const vesk::library::Failure& failure);
    void showMessage (const juce::String& text);
    void showStatusNow (const juce::String& text, bool success = false);
    SavedStatus saveStatus() const;
    void restoreStatus (const SavedStatus& saved);
    std::vector<std::string> recentLibraries() const;
    void openRecentLibrary (int index);

    //==============================================================================
    // The device, the Setup window and panel, and the feature switches it holds (MainDevice.cpp).
public:
    void openAudioDevice();
    // Stops everything that sounds, then opens the "Setup" window with the Setup panel.
    void openSetupWindow();
    // The Setup panel's record of the device manager and the device rule, with the worded status.
    vesk::ui::SetupPanel::View deviceView (const std::string& status, bool warning);
    // Words the device status and shows it in the Setup panel and on the Capture page.
    void showDeviceStatus();

private:
    // Silences the noise, the clip and the live input, and shows their buttons off.
    void stopAllSound();
    void wireSetupPanel();
    void useThisDevice();
    void askDeviceAgain();
    void showDriverSettings();
    void setupClosed();
    void setRadiusScanEnabled (bool on);
    void setIrImportEnabled (bool on);
    void setPacksEnabled (bool on);
    void storeFeature (const char* key, bool on);
    // Shows the IR import and pack controls exactly while their switches are on and lays the
    // Session, Mix and Export pages out again.
    void showFeatureControls();
    void followDeviceInputs();

    //==============================================================================
    // The 20 Hz upkeep and the engine link (MainUpkeep.cpp).
    void timerCallback() override;
    void stepMeters (const float* peaks, int count);
    void serviceEngineLink();
    void finishSampleRecording();
    void giveBackFreeSpace();

    //==============================================================================
    // One capture's hand-back (MainHandBack.cpp).
private:
    void handleAsyncUpdate() override;
    void handBack();
    bool captureBusy() const;
    void showLevels (const std::vector<qz::GateReport>& reports);
    void offerSave (std::vector<std::vector<double>> recordings, vesk::CaptureResult result, const CaptureRun& run,
                    const juce::String& summary);
    // Saves a passing capture at once, or first asks whether it replaces the session's last take
    // when its microphones stand where that take's stood.
    void saveTakeToSession (std::shared_ptr<PendingCapture> capture);
    static bool sameMicsSamePlaces (const std::vector<vesk::library::CapturedChannel>& fresh,
                                    const std::vector<vesk::library::Channel>& stored);

    //==============================================================================
    // The Capture page: its wiring and refresh, readiness and advice, the take list and the take
    // in view, channel names, the channel editor and the mic models (app/capture/MainCapture.cpp,
    // app/capture/MainTakes.cpp, app/capture/MainChannelEditor.cpp).
public:
    // Collects the failures reported while it lives and shows them when the outermost batch ends.
    class FailureBatch
    {
    public:
        explicit FailureBatch (CaptureComponent& owner);
        ~FailureBatch();

    private:
        CaptureComponent& owner;
        bool wasOpen;
        JUCE_DECLARE_NON_COPYABLE (FailureBatch)
    };

    // The item id by which a place card's model box asks to add a model ("Add model...").
    static constexpr int kAddModelId = 100000;

    // Recomputes the ready line, the Capture button, the page steps and the status line.
    void refreshCapturePage();
    void setCaptureStatus (const juce::String& text, bool warning);
    void loadTakeList (std::optional<vesk::library::Id<vesk::library::TakeTag>> keep, bool keepFlag);
    void loadTake (int index);
    void clearTakeView();
    void showChannelEditor (int index);
    void confirmDeleteChannel (int index);

private:
    void wireCapturePage();
    void refreshPlaceRows();
    void refreshPlacementPictures();
    vesk::placement::Scene placementScene() const;
    vesk::placement::Labels placementLabels() const;
    void refreshLevelMeters();
    void refreshDeviceLine();
    void refreshNavChain();
    int navState() const;
    void selectPlace (int place);
    void switchPlaceOn (int place);
    void switchPlaceOff (int place);
    juce::String rateAdvice() const;
    vesk::library::Rig formRig() const;
    bool rigComplete() const;
    bool backIsOpen() const;
    double formSpeakerInches() const;
    int usableInput (int place) const;
    void fillTakeSelector();
    void nameChannels();
    // The Mix page's strips for the channels of the take in view, none without one.
    void rebuildMixer();
    void deleteChannelAnswer (vesk::library::Id<vesk::library::ChannelTag> channel);
    std::optional<vesk::library::Rig> readTakeRig (const vesk::library::Take& take);

    // The Capture page's share of the export: a held-back take given the session's rig
    // (app/capture/MainReadiness.cpp).
public:
    void applySessionRigToTake (long long takeId);

private:
    void loadMicModels();
    void fillModelList (juce::ComboBox& box, const juce::String& name);
    void fillModelBox (juce::ComboBox& box, const juce::String& name);

    // The gate, the preparation, the noise, the model boxes and the inputs (app/capture/MainGate.cpp).
public:
    // The Capture button's road: refuses with a one-line reason, lists the place problems, or
    // prepares the run and sets the engine's sweep flag.
    void tryCapture();

private:
    juce::StringArray captureProblems() const;
    void showProblemsDialog (const juce::StringArray& problems);
    void prepareCapture();
    void onNoiseToggled();
    void refreshNoiseButton();
    // Silences the level-setting noise and shows its toggle off.
    void stopNoise();
    void onModelChosen (int place);
    void addModelPrompt (int place);
    void addModel (int place, const juce::String& name);
    void onInputChosen (int place);
    void inputSwapAnswer (const vesk::InputSwap& swap, int result);
    void moveInput (int place, int input);
    void saveInputs();
    void inputLabel (int place);
    void afterCaptureReset();
    // Saves the edited channel; `note` (what the fields set) follows the outcome in the status.
    void applyChannelEdit (vesk::library::Id<vesk::library::ChannelTag> channel, const juce::String& modelName,
                           const vesk::library::ChannelPlacement& placement, const juce::String& note);
    void refreshStripLabels();
    std::string modelNameOf (const std::optional<vesk::library::Id<vesk::library::MicModelTag>>& model) const;

    //==============================================================================
    // Session page: its wiring, the session lists, deleted sessions, the session actions, opening,
    // new, rename and delete, and the session's rig, distance unit and author
    // (app/session/MainSession.cpp, MainSessionOpen.cpp, MainSessionRig.cpp).
private:
    void wireSessionPage();
    // With reload, reads the live sessions first; then rebuilds the header, the page and its list.
    void refreshSessions (bool reload);
    void clearCaptureReadout();
    // Empties the place cards' level lines, the level line and the pending one.
    void clearPlaceNotes();
    // The response curves of the last capture and their SNR lines leave the place cards.
    void forgetCaptureResponses();
    void fillDeletedSessions();
    void showDeletedSessions();
    void restoreSession (int row);
    void forgetDeleted (int row);
    void emptyDeleted();
    void renameSessionTo (const juce::String& text);
    void cloneSession();
    void deleteSessionAt (int row);
    void saveNotes (const juce::String& text);
    void openSessionAt (int row);
    void showPackMode (bool fromPack);
    void readSessionRig();
    void newSession();
    void renameSession();
    void deleteSession();
    // The cabinet form's change callback: saves the rig and refreshes what depends on it.
    void saveFormRig();
    void saveCurrentRig();
    void setDistanceUnit();
    // Saves the Export page's author into the current session; the failure when it was not saved.
    std::optional<vesk::library::Failure> commitAuthor();
    void loadRigLists();
    void addGearEntry (CabForm::Gear gear, const juce::String& name);
    void renameGearEntry (CabForm::Gear gear, std::int64_t id, const juce::String& name);
    void removeGearEntry (CabForm::Gear gear, std::int64_t id);
    // The pack chooser (app/packs/MainPackOpen.cpp).
    void openPackChooser();
    // Takes: the Mix page's take row (choosing, deleting, renaming and cloning a take, a new IR
    // mix, IR files from elsewhere) and what the Capture page shows of a capture and its save
    // (app/capture/MainTakes.cpp, app/capture/MainSave.cpp, app/mix/MainMixTakes.cpp).
public:
    // The version every take records as the program that made it.
    static constexpr std::string_view kTakeAppVersion = "v0.4.0";

    // The take chooser's choice: opens the take whose item was picked.
    void openTakeAt();
    // Asks, then deletes the take in view with its audio and mixes.
    void deleteTake();
    // Opens the file chooser for IR files: into the IR mix in view, else a new IR mix.
    void addIrFiles();
    void importIrs (const juce::Array<juce::File>& files);
    void openTakeById (vesk::library::Id<vesk::library::TakeTag> take);
    // Each asks for a name, then acts on the take that was in view when it asked.
    void newIrMix();
    void renameTake();
    void cloneTake();
    // The "Discard" button: asks, then drops the capture that was not saved.
    void discardUnsaved();

private:
    void wireTakeRow();
    void deleteTakeAnswer (const vesk::library::Take& take, std::uint64_t askedIn);
    // Shows the page in view when the session's takes still allow it, else the one they allow.
    void showAllowedPage();
    void showMixStatus (const juce::String& text);
    // Each place's response curve and SNR line of the capture, as it waits and once it is saved.
    void showCaptureResponses (const PendingCapture& capture);
    // A capture's readings leave the cards with it when nothing of it is kept: the meters come back.
    void dropCaptureResponses();
    // The same for a discarded capture, and the status says what was discarded.
    void showCaptureDiscarded (const juce::String& status);
    // After a save: moves each scanning place on to its next radius; returns the "Next" lines.
    juce::String showNextPosition (const PendingCapture& capture);

    std::unique_ptr<juce::FileChooser> irChooser;
    vesk::ui::OwnedAlert deleteTakeBox;
    // The response curve of each place's last saved capture (empty: none).
    std::array<std::vector<double>, 6> placeResponses;
    // The microphone places: rebuilt from the session, held to the speaker, typed and dragged in
    // the value rows, radius scans, and the pointer on the placement picture
    // (app/capture/MainPlaces.cpp, app/capture/MainPointer.cpp).
public:
    using MicPart = vesk::capture::MicPart;
    using MicHit = vesk::capture::MicHit;

    // Sets the places up as the current session left them: its newest captured take, its scans and
    // the speaker's bound. A failed read is reported and leaves the places as they were.
    void readSessionSetup();
    // Holds every grille place to the cabinet form's speaker and refreshes the cards; true for each
    // place whose radius, scan start or scan end moved.
    std::array<bool, 6> fitPlacesToSpeaker();
    // Writes the grille place's scan to the session, or stops it there; reports a failure.
    void saveScan (int place);

private:
    void wirePlaceEditing();
    bool inchesShown() const;
    double speakerConeMm() const;
    juce::String valueRowText (int place, int row) const;
    void placementEditorLabels (int place);
    void showStoredValue (int place, int row);
    void setPlaceValue (int place, int row, double value);
    void commitValueRow (int place, int row);
    // Says in the Capture status what a number field kept of a typed entry, when not the entry.
    void noteTyped (const juce::String& field, const juce::String& typed, vesk::typed::Kept kept, const juce::String& value);
    void revertValueRow (int place, int row);
    void onScanSwitched (int place);
    void onScanStepEdited (int place);
    void onScanEndEdited (int place);
    void applyPlaceVisibility (const std::array<bool, 6>& cardShown, const std::array<bool, 6>& switchShown);
    // What a place on the page lacks, outside a pack: its model, an input the device has.
    struct PlaceWarnings
    {
        bool noModel = false, noInput = false;
    };
    PlaceWarnings placeWarnings (int place) const;
    // The model and input boxes of places that lack either pulse with the upkeep's level; true
    // while one does.
    bool tintPlaceWarnings();

    std::vector<MicHit> hitsAt (juce::Point<float> point) const;
    void placementPressed (juce::Point<float> point);
    void placementDragged (juce::Point<float> point);
    void placementReleased (juce::Point<float> point);
    void placementHover (juce::Point<float> point);
    void clearHover();
    juce::MouseCursor placementCursor (juce::Point<float> point) const;

    //==============================================================================
    // The header, its menus and the version badge with the about panel (MainHeader.cpp).
public:
    // What the about panel shows of this build: product, edition, platform, build stamp and the
    // components it is made of, their versions read from the libraries that run.
    static korvell::appkit::VersionBadge::Config badgeConfig();

private:
    void wireHeader();
    // Gives the header the sessions as last read, with the one in use.
    void showSessionsInHeader();
    std::vector<vesk::ui::AppHeader::RecentLibrary> recentForMenu();

    //==============================================================================
    // Quitting (MainQuit.cpp).
public:
    // Calls onQuit at once when nothing is unsaved, else asks first; onQuit runs at most once and
    // not at all when the user stays.
    void askBeforeQuit (std::function<void()> onQuit);

private:
    // The capture's end under a question asked while it ran: that question goes, and the one that
    // fits what the capture left is asked in its place.
    void askQuitAgain();
    // The quit of the question asked while a capture runs, until that question is answered or goes.
    std::function<void()> quitAfterCapture;

    //==============================================================================
    // Saving a finished capture as a take, and Retry saving (app/capture/MainSave.cpp).
    // Saves and reports; true after a save. A failure for a busy library or a full disk keeps the
    // capture for Retry saving or Discard, any other drops it.
    bool savePendingCapture (std::shared_ptr<PendingCapture> capture);
    static vesk::library::CapturedTake newTakeRow (const PendingCapture& capture);

    //==============================================================================
    // The Export page: the export gate, the page's rows and actions, the take export
    // (app/export/MainExport.cpp).
public:
    // What the export needs of the pages that hold the take in view, the mixer and the cabinet
    // form; those pages keep it current.
    struct ExportContext
    {
        std::optional<vesk::library::Take> takeInView; // one of the session's loaded takes
        juce::String takeLabel;                        // "Take 3 - Edge"
        bool irsLoaded = false;                        // the take in view has IRs loaded
        std::vector<vesk::library::Take> sessionTakes; // in the take list's order
        std::vector<juce::String> takeLabels;          // one per session take
        std::optional<vesk::library::Id<vesk::library::MixTag>> mixInView; // selected in the mix list
        // The Mix page's list of the take in view's mixes and the index of the one being edited
        // (-1 none). The Mix page sets them with mixInView and flushMix; forgetting the take in
        // view empties them.
        std::vector<vesk::exportplan::MixListEntry> mixes;
        int currentMix = -1;
        bool inches = false;                           // the session's unit chooser shows "in"
        std::optional<std::string> typedExportCode;    // stored under "exportCode"
        RigLists rigLists;                             // the cabinet form's lists, for the rig in words
        // Saves the mixer's unsaved change: empty when there was none or it saved, else the line.
        std::function<juce::String()> flushMix;
        // Gives a held-back take the session's rig and refreshes what shows it.
        std::function<void (long long takeId)> applySessionRigToTake;
    };
    ExportContext exportContext;

    vesk::RigCheck checkTakeRig (const vesk::library::Take& take, const std::optional<vesk::library::Rig>& formRig);
    std::optional<vesk::library::Rig> sessionRig();
    std::vector<vesk::RigCheck> checkAllTakes();
    juce::String heldBackReason();
    unsigned exportState (int kind);
    void refreshExportPage();
    void refreshExportReadiness();
    vesk::exportplan::Selection exportSelection() const;
    // The take in view into folder with the page's choices; a read that ends it is reported,
    // counted as one file not made, and its sentence left in exportReadFailure.
    vesk::DeliverableTally exportTake (const juce::File& folder);
    void startTakeExport();
    void chooseExportFolder (const juce::File& start);
    void exportDeliverables (const juce::File& folder);
    void refuseFullFolder (const juce::File& folder, int items);
    void showRevealButton (const juce::File& target);

    // Export page: the session bundle (app/export/MainExport.cpp).
    void exportBundle();
    // One report per index into the session's takes, in the given order.
    std::vector<vesk::report::TakeReport> reportRows (const std::vector<std::size_t>& takeIndexes);
    // The open session as the Export page and the cabinet form state it now: the form's rig in
    // words, the page's author and the unit chooser's unit. What is shown is what the exports
    // and reports say, even when the form's last change has not reached the library.
    vesk::SessionMeta sessionMeta() const;
    // Fields 1 to 11 of out from the rig the cabinet form states now; author and unit stay.
    void formMeta (vesk::SessionMeta& out) const;

private:
    void wireExportPage();
    void showExportStatus (const juce::String& text);

    std::unique_ptr<juce::FileChooser> exportChooser;
    juce::String exportReadFailure;

    // The Export page's naming fields, names preview and context (app/export/MainExport.cpp).
public:
    // Reads again what exportContext holds of the take list, the take in view, the session, the
    // settings and the cabinet form; the mix fields stay as the Mix page set them. Whoever changes
    // what it reads calls it (the Session page after the form or the unit changed).
    void refreshExportContext();
    // "Files will be named:" for the take in view, and the Cab field while nobody types in it.
    void refreshNamesPreview();
    std::string mixDisplayName (int index) const;
    std::string currentMixName() const;
    std::string cabNameForFiles();
    std::optional<std::string> typedExportCode() const;
    // The words of the required fields the cabinet form leaves unstated.
    juce::StringArray unstatedFields() const;

private:
    void authorChanged();
    void refreshExportCode();
    void saveExportCode();
    void saveCabName();
    std::optional<vesk::library::Id<vesk::library::SessionTag>> contextSession;
    //==============================================================================
    // DI clips: the user's stored samples and the factory riffs in the DI picker, loading a DI
    // file into the library, Play/Stop and Bypass (app/mix/MainDi.cpp).
public:
    // The factory riffs that decode, in their fixed order; read gives a resource file's bytes.
    static std::vector<DiClip> loadFactoryRiffs (const std::function<juce::MemoryBlock (const std::string&)>& read);

private:
    void wireDiClips();
    // The user's clips from the library, in its order; a sample that does not load is left out.
    void loadDiSamples();
    // Refills the picker ("User", then "Factory") and selects the last item named name, or the
    // item shown before when name is empty, else the first.
    void fillSamplePicker (const juce::String& name);
    void loadDiTrack();
    // The chooser's answer: an empty file is a cancelled chooser.
    void diTrackChosen (const juce::File& file);
    // Stores the interleaved samples and appends the clip; false (the failure reported) when not.
    bool storeDiSample (const juce::String& name, const std::optional<std::string>& sourceFileName, int channels,
                        int sampleRate, std::vector<float> samples);
    void togglePlayDiClip();
    void bypassChanged();
    void playDiClip();
    // Hands a clip made for the device's rate to the mix feed, sends the mix and arms the feed.
    void startClip (std::vector<float> clip);
    // After a device start: a clip that plays, made for another rate, is made again for the new
    // one on a thread of its own, and the mix goes in with it; true when that began.
    bool remakeClipForDeviceRate();
    // The remade clip is back: it plays from its start, unless it was made for an older start or
    // the clip no longer plays.
    void clipRemade (std::uint32_t remake, double rate, std::vector<float> clip);
    // A remake for the device's rate is under way and the clip plays: the feed holds the clip
    // made for the old rate, so no mix goes to the convolver until the remade clip is in.
    bool clipRemakeAwaited() const;
    // True, with the reason shown, when that many samples do not fit the mix feed.
    bool clipTooLong (std::size_t samples);
    // A clip plays through the mix: kind 1 pending, or armed with nothing pending.
    bool diClipPlays() const;
    // The play/stop button shows whether a clip plays; repainted only when that changes.
    void refreshPlayStop();
    //==============================================================================
    // Packs: the Make pack dialog's maker, its host and its window (app/packs/MainPacks.cpp).
public:
    vesk::ui::PackMakerHost packHost();
    void openPackMaker();
    bool keepPackMaker();
    void preparePackMaker();
    // After a library switch the dialog is filled afresh, whatever it holds of the last one.
    void forgetPackMaker();
    void packMakerFailure (const juce::String& sentence);
    void showPackLicence (const std::string& text);
    juce::String ratesLine() const;
    vesk::ui::PackMaker& packMakerInUse() noexcept { return *packMaker; }
    juce::DialogWindow* packWindowShowing() const noexcept { return packWindow.getComponent(); }

private:
    void setUpPacks();
    void closePackWindow();

    struct PackMakerGone
    {
        void operator() (vesk::ui::PackMaker* maker) const noexcept;
    };

    //==============================================================================
    // Opening a pack: the chooser, one worker at a time behind the panel, the outcome applied on
    // the message thread, and the opened pack's report (app/packs/MainPackOpen.cpp).
public:
    void showPackOpenPanel (const juce::String& name);
    void endPackOpening (vesk::packopen::Outcome outcome);
    juce::String packsOnNotice (const juce::String& text);
    // Empty when the report opened in the browser, else the sentence for the status line.
    juce::String showPackReport();
    // The refusal box for the words and the picked file's name; a second one replaces the first.
    void showPackRefusal (const juce::String& words, const std::string& fileName);
    // The worker's body: opens the file and posts the outcome back while the component lives.
    static void runPackWorker (juce::WeakReference<CaptureComponent> weak, PackOpening* opening, std::string path);

private:
    void setUpPackOpening();
    void packOpened (vesk::packopen::Outcome outcome);
    // The pending notice alone on the status line of the page in view, when there is one.
    void showPacksNotice();

    std::unique_ptr<juce::FileChooser> packChooser;
    vesk::ui::PackOpenPanel packOpenPanel;
    bool packsNoticePending = false;
    vesk::ui::OwnedAlert packAlertBox;
    // Opens the report file; the system's default program unless a test puts itself in.
    std::function<bool (const juce::File&)> openInBrowser;

    friend struct CaptureComponentProbe;

    // The header's height in its metrics.
    static constexpr int kHeaderHeight = static_cast<int> (vesk::ui::AppHeader::kMetrics.blisterHeight);
    static constexpr int kTooltipDelayMs = 700;

    //==============================================================================
    // The data members, in the order they are built and the reverse of the order they go (the
    // engine link reads the engine, the device rule the device manager and the settings, the pages
    // their placeholders); each run is marked with the room that uses it.

    // Device.
    vesk::AudioDevices deviceManager;

    // Library: the open library, the sessions, the failure batch, the recent list, the fault box.
    vesk::library::LibraryInUse libraryHold;
    std::optional<vesk::library::Session> currentSession;
    std::vector<vesk::library::Session> sessions;

    vesk::capture::FailureReports failures;

    std::filesystem::path defaultLibraryPath;

    // The recent list the last check looked at and what it found there; the entries of the
    // menu last built, which a chosen index refers to.
    std::vector<std::string> recentPaths, recentExisting, recentInMenu;
    bool recentCheckRunning = false, recentCheckAgain = false;
    // A chosen library's check runs; a file chosen meanwhile waits, only the last one.
    bool switchChecking = false;
    std::optional<std::string> nextSwitchPath;
    // The file the last switch check passed, still open and locked, until it is installed or the
    // switch is given up: it is not read a second time unless it changed meanwhile.
    std::shared_ptr<SwitchCheck> switchChecked;
    // The window has shown once (afterFirstShow), and the audio device was asked for.
    bool firstShown = false, audioOpenAsked = false;

    vesk::ui::OwnedAlert libraryBox;
    std::unique_ptr<juce::FileChooser> libraryChooser;
    // After the library in use, so an export's copy is stopped before the library goes.
    std::unique_ptr<RunningExport> libraryExport;
    vesk::ui::ExportPanel exportPanel;
    // The start's rollback under way and its card; null once it is over.
    std::shared_ptr<vesk::library::transfer::RollBackRehearsal::Progress> startRollBack;
    // Ready once the rollback's thread has ended; teardown waits for it.
    std::future<void> startRollBackEnded;
    // The start's sweep of the pack and copy works left behind: the window's teardown stops it,
    // and once stopped it writes nothing in a folder the app has let go. Null when it never began.
    std::shared_ptr<vesk::library::transfer::RememberedSweep> leftoverSweep;
    // The packs given while the start's check ran, in order, for the library it checked.
    std::deque<juce::File> heldPacks;
    vesk::ui::ExportPanel rollBackPanel;

    // The take in view (for the Mix page).
    double takeSpeakerInches = 12.0;
    int takeIndex = -1;

    // Hand-back and quit: the capture kept after a failed save or offered for replacing.
    std::shared_ptr<PendingCapture> keptCapture;
    vesk::ui::OwnedAlert discardBox;
    std::shared_ptr<PendingCapture> offeredCapture;
    vesk::ui::OwnedAlert replaceBox, exportBox;
    vesk::ui::OwnedAlert quitBox;

    // Upkeep: giving the library's free pages back.
    vesk::freespace::Stepper freeSpace;

    // The Capture page's state: notes, places and their inputs and meters, the status line.
    juce::String pendingLevelLine, levelLine;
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

    // The Capture page: level states, the captured mark, the first place problem, the takes and
    // the take in view.
    std::array<int, 6> levelStates {};
    bool capturedMark = false;
    vesk::capture::PlaceProblem firstProblem;
    std::vector<vesk::library::Take> takes;
    std::vector<vesk::library::Channel> takeChannels;
    std::vector<std::string> channelNames, channelDescriptions;
    std::vector<std::uint32_t> channelColours;
    std::vector<vesk::library::CatalogEntry> micModels;
    vesk::ui::OwnedAlert removeBox;
    vesk::ui::OwnedAlert inputQuestionBox;
    bool noiseShown = false;

    // The microphone places: the gesture on the picture (dragPlace is the pressed place) and the
    // input boxes' items as last filled.
    MicPart pressedPart = MicPart::sideBody;
    juce::Point<float> pressPoint;
    bool dragMoved = false, pressChangedSelection = false;
    float grabOffset = 0;
    std::array<juce::String, 6> inputBoxItems;

    // Library: the new session's distance unit.
    juce::ComboBox distanceUnit;

    // Device: the feature switches the Setup panel holds, the panel, the device's input names.
    bool radiusScanOn = false, irImportOn = false, packsOn = false;
    vesk::ui::SetupPanel setupPanel;

    juce::StringArray inputNames;
    // Hand-back: the capture being recorded.
    CaptureRun captureRun;
    bool captureRunning = false;

    // Upkeep: the engine, its link and what the timer reads from it.
    vesk::AudioEngine engine;
    EngineLink link { &engine.mixFeed, &engine.recorder };

    juce::Typeface::Ptr wordmark;
    std::vector<float> pendingMixIr;
    std::uint32_t deviceStartsSeen = 0; // the engine's deviceStarts at the last upkeep
    std::array<float, vesk::AudioEngine::kTapSize> spectrumBlock {};
    std::vector<qz::GateReport> levelReports;
    juce::String mixStatus;
    bool liveAnalyserOn = true, channelLegendOn = true;

    // Construction: the settings file with the update checker; Device: the device rule.
    vesk::UpdateCheck update;
    vesk::DeviceRule deviceRule { deviceManager, update.settings };

    // Header: the version badge, a hidden child; the about panel opens through the header.
    korvell::appkit::VersionBadge badge { update.checker, badgeConfig(), "Standalone" };

    // The page frame: pages, header, chain; the take in view's rate and channels between them.
    SessionTab sessionTab;
    CaptureTab captureTab;
    // The Export page (app/export/MainExport.cpp).
    ExportTab exportTab;
    // Packs: the maker reads the Export page, so it goes before the page does.
    std::unique_ptr<vesk::ui::PackMaker, PackMakerGone> packMaker;
    juce::Component::SafePointer<juce::DialogWindow> packWindow;
    ReviewTab reviewTab;

    double takeRate = 48000.0;

    // Header.
    vesk::ui::AppHeader header { update.checker };
    juce::TooltipWindow tooltipWindow { this, kTooltipDelayMs };
    vesk::ui::Pages pages;
    vesk::ui::NavChain navChain;

    // File drops and the pack opening.
    int readinessPlace = -1;
    std::unique_ptr<PackOpening> packOpening;

    bool packSession = false;

    // Session page: the deleted sessions and their panel, the session confirmations, the open prompt.
    std::vector<vesk::library::DeletedSession> deletedSessions;
    DeletedSessionsPanel deletedPanel;
    vesk::ui::OwnedAlert sessionBox, deletedBox;
    juce::Component::SafePointer<juce::AlertWindow> sessionPrompt;

    // Construction.
    juce::AudioFormatManager formats;

    // DI clips: the user's and the factory's, and the one load chooser.
    std::vector<DiClip> userClips, factoryClips;
    std::unique_ptr<juce::FileChooser> diChooser;
    // The clip the mix feed was last handed, as picked, and the device rate it was made for; a
    // device start at another rate makes it again. Each play or remake counts, so a remake that
    // comes back after a newer one began is dropped.
    std::shared_ptr<const DiClip> playedClip;
    double playedClipRate = 0.0;
    std::uint32_t clipRemakes = 0;
    // The remake whose clip the mix waits for; 0 when none is awaited.
    std::uint32_t remakeAwaited = 0;

    // Upkeep: the device fingerprint the timer compares.
    int usableInputs = -1;
    juce::String deviceName, deviceSignature;

    //==============================================================================
    // Mix page: strip wiring and the live mix, installing and saving mixes, reset and auto-align
    // (app/mix/MainMix.cpp).
public:
    // Renders the mix for live play and hands it to the engine's convolver, or keeps it as the
    // pending live IR while a swap is still under way; false when the IR is too long to play live.
    bool sendMixLive();
    // Saves the mixer when a gesture ends; the failure when the library refused, nothing otherwise
    // (also when nothing was to be written).
    std::optional<vesk::library::Failure> saveMix (bool copyAllowed);
    // Empty when the mixer held no unsaved change or saving it succeeded, else the failed save's line.
    juce::String flushMix();
    // The take's mixes become the mix list; one is selected and remembered. The strips stay.
    void installMixes (std::vector<vesk::library::Mix> mixes, vesk::library::Id<vesk::library::MixTag> preferredMixId,
                       bool usePreferred);
    // Sets every strip and the Master from the mix, or to the defaults without one.
    void applyMix (const vesk::library::MixList::Entry* mix);
    void refreshResponse();
    void refreshLegend();
    void syncFilterOverlay();
    // The strip widgets' settings with the take's channel ids, in channel order.
    std::vector<vesk::library::ChannelStrip> currentStrips() const;
    std::vector<korvell::blend::StripParams> stripParams() const;
    // The mix at the take's rate, and at the device rate for the live convolver.
    std::vector<float> currentMix (bool applyMaster) const;
    std::vector<float> liveMixIr() const;
    float bypassMatchGain (const std::vector<float>& ir) const;
    std::vector<float> diClipAtDeviceRate() const;
    // A DI clip or the live input plays through the mix, or is about to start.
    bool playsThroughMix() const;
    void confirmResetMixer();
    void autoAlignStrips();

private:
    void wireMixPage();
    void rebuildMixer (const ReviewTab::TakeView& view);
    void wireStrip (MixStrip& strip);
    // The select step: the strip's highlight, then the legend and the curves follow.
    void selectStrip (MixStrip* strip);
    void highlightStrip (MixStrip* strip);
    void stripValueChanged();
    void stripButtonToggled (MixStrip& strip, bool copyAllowed);
    void resetMixer();
    void rememberMixChoice();
    void refreshMixButton();
    // The DI picker's clip, or nullptr.
    const DiClip* pickedDiClip() const;
    struct MatchKey
    {
        const float* samples = nullptr;
        std::size_t count = 0;
        double clipRate = 0.0, deviceRate = 0.0;
        bool operator== (const MatchKey&) const = default;
    };
    // The bypass match for the picked clip, prepared again when the clip or the device rate changes.
    mutable vesk::mixrender::BypassMatch bypassMatch;
    mutable MatchKey matchKey;

    vesk::library::MixList mixList;
    // The mix last shown per take, for the life of the window.
    std::map<std::int64_t, vesk::library::Id<vesk::library::MixTag>> rememberedMix;
    // What the mixer showed right after a mix was applied.
    std::vector<vesk::library::ChannelStrip> appliedStrips;
    korvell::blend::MasterParams appliedMaster;
    bool applyingMix = false, mixUnsaved = false;
    MixStrip* selectedStrip = nullptr;
    // NaN until the first curve refresh after a rebuild fixes the scale.
    double curveReference = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<float>> channelIrs;
    vesk::ui::OwnedAlert resetBox;

    //==============================================================================
    // Mix page: the mix menu and its operations, the audition (live input, recording a riff,
    // deleting a user sample, the monitored input, the loop) and the spectrum view at work (the
    // view menu, the live analyser, the filter handles, the strip choice)
    // (app/mix/MainMixMenu.cpp, app/mix/MainAudition.cpp, app/mix/MainAnalyser.cpp).
public:
    // Opens the mix menu at the mix button (inside parent when one is given); nothing without a
    // take open.
    void showMixMenu (juce::Component* parent);
    // Shows the mix at that index of the mix list, saving an unsaved change first.
    void pickMix (int index);
    void newMix();
    void cloneMix();
    void renameMix();
    void deleteMix();
    // Why the typed name cannot be a mix's name, or empty; ownIndex is the mix being renamed, -1
    // when a mix is made.
    std::string mixNameProblem (const std::string& typed, int ownIndex) const;
    void togglePlayLive();
    // Clears the mix feed and what would have played next.
    void stopMixFeed();
    void startDiRecording();
    void deleteSelectedUserSample();
    void setMonitoredInput();
    void setLoop();
    void showViewMenu (juce::Rectangle<int> screenArea);
    // One analyser step: the live curve follows the tap while the Mix page shows a take with IRs
    // and something plays through its mix, else it is emptied.
    void refreshLiveSpectrum();
    void setStripFilters (double highPassHz, int highPassSlope, double lowPassHz, int lowPassSlope);
    void filterEditDone();
    // A strip by index; any other index selects the Master.
    void selectStrip (int index);
    // The strip of the spectrum view's curve at that index in its list, the Master for the mix's.
    void selectCurve (int index);

private:
    void wireAudition();
    void wireAnalyser();
    // The library is open and the take index points into the list.
    bool takeOpen() const;
    juce::PopupMenu mixMenu() const;
    void mixMenuChosen (int result);
    void makeMix (const juce::String& title, const juce::String& suggested, bool fresh);
    void makeMixAnswer (const std::string& typed, bool fresh, vesk::library::Id<vesk::library::TakeTag> take);
    void renameMixAnswer (const std::string& typed, vesk::library::Id<vesk::library::MixTag> mix, const std::string& oldName);
    void deleteMixAnswer (vesk::library::Id<vesk::library::MixTag> mix);
    // Live input plays or is about to: kind 2 pending, or armed with nothing pending.
    bool liveInputRuns() const;
    // Arms the mix feed with the kind, or leaves it pending while a buffer waits or the audio
    // thread holds the slot.
    void armMixFeed (int kind);
    // The name prompt of a recorded riff; the riff and its rate travel with it.
    void askRiffName (std::shared_ptr<const std::vector<float>> riff, double rate, const juce::String& proposed);
    void storeRecordedRiff (const juce::String& name, std::shared_ptr<const std::vector<float>> riff, double rate);
    void deleteUserSampleAnswer (std::int64_t sample, const juce::String& name);
    // The input chooser follows the device's inputs.
    void fillInputPicker();
    juce::PopupMenu viewMenu() const;
    void viewMenuChosen (int result);

    vesk::ui::OwnedAlert mixDeleteBox, sampleDeleteBox;
    // The name prompt of a recorded riff, while it is open.
    juce::Component::SafePointer<juce::AlertWindow> riffNamePrompt;
    juce::StringArray auditionInputs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CaptureComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureComponent)
};
