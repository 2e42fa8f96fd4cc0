#pragma once

#include "app/shell/CaptureComponent.h"
#include "kit/appkit/TextPrompt.h"
#include "tests/app/shell/DataFolder.h"
#include "tests/support/Gui.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <unistd.h>

// Reaches what only the main component holds: its boxes, its frame, its device and engine, and
// the state its own operations would set. Rules that need no window are tested on their own.
struct CaptureComponentProbe
{
    static auto& kept (CaptureComponent& c) { return c.keptCapture; }
    static auto& offered (CaptureComponent& c) { return c.offeredCapture; }
    static auto& replaceBox (CaptureComponent& c) { return c.replaceBox; }
    static auto* quitWindow (CaptureComponent& c) { return c.quitBox.window(); }
    static auto* replaceWindow (CaptureComponent& c) { return c.replaceBox.window(); }
    static void saveTake (CaptureComponent& c, std::shared_ptr<CaptureComponent::PendingCapture> p) { c.saveTakeToSession (std::move (p)); }
    // The analysed capture handed back as the end of a sweep hands it: shown on the cards, then saved.
    static void handBack (CaptureComponent& c, const CaptureComponent::PendingCapture& p)
    {
        std::vector<std::vector<double>> recordings;
        for (const auto& raw : p.raw)
            recordings.emplace_back (raw.begin(), raw.end());
        c.offerSave (std::move (recordings), p.result, p.run, p.summary);
    }
    static auto* libraryWindow (CaptureComponent& c) { return c.libraryBox.window(); }
    // The words of the library's box once one shows, its title aside; empty when none shows.
    static juce::String libraryBoxText (CaptureComponent& c)
    {
        juce::String text;
        EXPECT_TRUE (testwait::until ([&]
        {
            if (auto* box = libraryWindow (c))
                text = box->getDescription().fromFirstOccurrenceOf ("Halcyra. ", false, false);
            return text.isNotEmpty();
        })) << "no box was shown";
        return text;
    }
    static auto& libraryChooser (CaptureComponent& c) { return c.libraryChooser; }
    // The fault box's file chooser answers with that file.
    static void faultFileChosen (CaptureComponent& c, const juce::File& chosen) { c.faultFileChosen (chosen); }
    static auto& pages (CaptureComponent& c) { return c.pages; }
    static auto& header (CaptureComponent& c) { return c.header; }
    static auto& badge (CaptureComponent& c) { return c.badge; }
    static auto& chain (CaptureComponent& c) { return c.navChain; }
    // What the page steps read of the session in view: a complete cabinet form or none, and one
    // take or none.
    static void setNavFacts (CaptureComponent& c, bool rigComplete, bool hasTakes)
    {
        fillForm (c, rigComplete);
        c.takes.clear();
        if (hasTakes)
            c.takes.push_back ({});
        c.refreshCapturePage();
    }
    // The cabinet form with every required field stated (its cabinet model "Cab"), or empty.
    static void fillForm (CaptureComponent& c, bool complete)
    {
        RigLists lists;
        RigForm choice;
        if (complete)
        {
            lists.instruments = { { "guitar", "Guitar", 1 } };
            lists.enclosures = { { "cabinet", "Cabinet", 1 } };
            lists.cabBacks = { { "closed", "Closed", 1 } };
            lists.ampTypes = { { "tube", "Tube", 1 } };
            lists.speakerSizes = { { 12.0, "12\"" } };
            lists.cabModels = { { 1, "Cab", true } };
            choice = { 0, 0, 0, 0, -1, 0, 0, -1, -1, 2, 0 };
        }
        // A disabled form fills in no defaults, so nothing is saved behind the test's back.
        auto& form = c.sessionTab.cabForm;
        form.setEnabled (false);
        form.setLists (std::move (lists));
        form.setRigForm (choice);
        form.setEnabled (true);
    }
    static void completeForm (CaptureComponent& c) { fillForm (c, true); }
    // Leaves the form's other choices as they are.
    static void setFormChoice (CaptureComponent& c, const std::function<void (RigForm&)>& change)
    {
        auto choice = c.sessionTab.cabForm.rigForm();
        change (choice);
        c.sessionTab.cabForm.setRigForm (choice);
    }
    static void setFormLists (CaptureComponent& c, RigLists lists) { c.sessionTab.cabForm.setLists (std::move (lists)); }
    static auto& sessionStatus (CaptureComponent& c) { return c.sessionTab.status; }
    static auto& takeIndex (CaptureComponent& c) { return c.takeIndex; }
    static void showStatus (CaptureComponent& c, const juce::String& text) { c.showStatus (text); }
    static void reportFailure (CaptureComponent& c, const juce::String& action, const vesk::library::Failure& failure)
    {
        c.reportFailure (action, failure);
    }
    // As opening a pack does, from outside the Setup panel.
    static void setPacksEnabled (CaptureComponent& c, bool on) { c.setPacksEnabled (on); }
    static bool capturedMark (CaptureComponent& c) { return c.capturedMark; }
    static void markCaptured (CaptureComponent& c) { c.capturedMark = true; }
    static auto& packOpening (CaptureComponent& c) { return c.packOpening; }
    // Opening a pack.
    static auto& packOpenPanel (CaptureComponent& c) { return c.packOpenPanel; }
    static auto* packAlertWindow (CaptureComponent& c) { return c.packAlertBox.window(); }
    static auto& openInBrowser (CaptureComponent& c) { return c.openInBrowser; }
    static bool packsOn (CaptureComponent& c) { return c.packsOn; }
    static bool hasLibrary (CaptureComponent& c) { return c.hasLibrary(); }
    static auto samplesCheck (CaptureComponent& c) { return c.libraryHold.samplesCheck(); }
    static void upkeep (CaptureComponent& c) { c.timerCallback(); }
    static const auto& libraryFault (CaptureComponent& c) { return c.libraryHold.fault(); }
    static auto& rollBackPanel (CaptureComponent& c) { return c.rollBackPanel; }
    static auto startRollBack (CaptureComponent& c) { return c.startRollBack; }
    static const auto& heldPacks (CaptureComponent& c) { return c.heldPacks; }
    static const std::string& faultPath (CaptureComponent& c) { return c.libraryHold.faultPath(); }
    static auto& freeSpace (CaptureComponent& c) { return c.freeSpace; }
    static auto& devices (CaptureComponent& c) { return c.deviceManager; }
    static auto& rule (CaptureComponent& c) { return c.deviceRule; }
    static auto& engine (CaptureComponent& c) { return c.engine; }
    // The engine's device starts as the upkeep last followed them.
    static std::uint32_t deviceStartsSeen (CaptureComponent& c) { return c.deviceStartsSeen; }
    static auto& setup (CaptureComponent& c) { return c.setupPanel; }
    static auto& places (CaptureComponent& c) { return c.places; }
    static auto& inputs (CaptureComponent& c) { return c.placeInput; }
    static auto& status (CaptureComponent& c) { return c.captureStatus; }
    static bool warning (CaptureComponent& c) { return c.captureWarning; }
    static bool running (CaptureComponent& c) { return c.captureRunning; }
    static auto& settings (CaptureComponent& c) { return c.update.settings; }
    static auto& currentSession (CaptureComponent& c) { return c.currentSession; }
    static auto& sessions (CaptureComponent& c) { return c.sessions; }
    static void tick (CaptureComponent& c) { c.timerCallback(); }
    static auto& captureTab (CaptureComponent& c) { return c.captureTab; }
    static auto& reviewTab (CaptureComponent& c) { return c.reviewTab; }
    static auto& takes (CaptureComponent& c) { return c.takes; }
    static auto& channelNames (CaptureComponent& c) { return c.channelNames; }
    static auto& channels (CaptureComponent& c) { return c.takeChannels; }
    static auto& channelIrs (CaptureComponent& c) { return c.channelIrs; }
    static auto* removeWindow (CaptureComponent& c) { return c.removeBox.window(); }
    static auto& exportTab (CaptureComponent& c) { return c.exportTab; }
    static auto& exportBox (CaptureComponent& c) { return c.exportBox; }
    static auto& exportChooser (CaptureComponent& c) { return c.exportChooser; }
    static auto& library (CaptureComponent& c) { return c.libraryHold.store()->library; }
    static const std::string& libraryPath (CaptureComponent& c) { return c.libraryHold.path(); }
    static void askToSwitch (CaptureComponent& c, const std::string& path) { c.askToSwitch (path); }
    static void useLibrary (CaptureComponent& c, const std::string& path) { c.useLibrary (path); }
    static void exportTo (CaptureComponent& c, const juce::File& chosen) { c.exportChosen (chosen); }
    static auto& exportPanel (CaptureComponent& c) { return c.exportPanel; }
    static bool exportRunning (CaptureComponent& c) { return c.libraryExport != nullptr; }
    static auto exportProgress (CaptureComponent& c) { return c.libraryExport->job->progress(); }
    static auto recentMenu (CaptureComponent& c) { return c.recentForMenu(); }
    static void openRecent (CaptureComponent& c, int index) { c.openRecentLibrary (index); }
    // The recent check has finished and looked at the list as it is now.
    static bool recentsChecked (CaptureComponent& c) { return ! c.recentCheckRunning && c.recentPaths == c.recentLibraries(); }
    static bool switchChecking (CaptureComponent& c) { return c.switchChecking; }
    static auto* inputQuestion (CaptureComponent& c) { return c.inputQuestionBox.window(); }
    static auto& noInputChosen (CaptureComponent& c) { return c.noInputChosen; }
    // The Session page, its confirmations and prompts, and Deleted sessions.
    static auto& sessionTab (CaptureComponent& c) { return c.sessionTab; }
    static auto* sessionWindow (CaptureComponent& c) { return c.sessionBox.window(); }
    static auto* deletedWindow (CaptureComponent& c) { return c.deletedBox.window(); }
    static auto* sessionPrompt (CaptureComponent& c) { return c.sessionPrompt.getComponent(); }
    static auto& deletedPanel (CaptureComponent& c) { return c.deletedPanel; }
    static auto& deletedSessions (CaptureComponent& c) { return c.deletedSessions; }
    // The Mix page's mix list, marks and hand-off to the engine.
    static auto& mixList (CaptureComponent& c) { return c.mixList; }
    static auto& pendingMixIr (CaptureComponent& c) { return c.pendingMixIr; }
    static std::vector<float> liveMixIr (const CaptureComponent& c) { return c.liveMixIr(); }
    static auto& link (CaptureComponent& c) { return c.link; }
    static auto* resetWindow (CaptureComponent& c) { return c.resetBox.window(); }
    static bool mixUnsaved (CaptureComponent& c) { return c.mixUnsaved; }
    static auto& packSession (CaptureComponent& c) { return c.packSession; }
    // DI clips: the two lists, the load answer, the transport buttons' actions and what they touch.
    static auto& userClips (CaptureComponent& c) { return c.userClips; }
    static auto& factoryClips (CaptureComponent& c) { return c.factoryClips; }
    static void chooseDiTrack (CaptureComponent& c, const juce::File& file) { c.diTrackChosen (file); }
    static void togglePlay (CaptureComponent& c) { c.togglePlayDiClip(); }
    static void bypass (CaptureComponent& c) { c.bypassChanged(); }
    static auto& mixStatus (CaptureComponent& c) { return c.mixStatus; }
    static auto& spectrumBlock (CaptureComponent& c) { return c.spectrumBlock; }
    // Stands in for an open device with that many inputs, then refreshes the place cards. The
    // upkeep stops: it would follow the real device, which has none.
    static void giveInputs (CaptureComponent& c, int count)
    {
        c.stopTimer();
        c.usableInputs = count;
        c.refreshPlaceRows();
    }
    // Takes: the take row's boxes and chooser, the capture's level lines and what a save shows.
    static auto* deleteTakeWindow (CaptureComponent& c) { return c.deleteTakeBox.window(); }
    static auto* discardWindow (CaptureComponent& c) { return c.discardBox.window(); }
    static auto& irChooser (CaptureComponent& c) { return c.irChooser; }
    static void setIrImport (CaptureComponent& c, bool on) { c.irImportOn = on; }
    static auto& captureRun (CaptureComponent& c) { return c.captureRun; }
    static void showLevels (CaptureComponent& c, const std::vector<qz::GateReport>& reports) { c.showLevels (reports); }
    static auto& placeResponses (CaptureComponent& c) { return c.placeResponses; }
    static auto& micModels (CaptureComponent& c) { return c.micModels; }
    static auto& levelLine (CaptureComponent& c) { return c.levelLine; }
    // The microphone places' page state: selection, hover, the pack mark, the unit, the scan switch.
    static int selected (CaptureComponent& c) { return c.selectedPlace; }
    static int hovered (CaptureComponent& c) { return c.hoverPlace; }
    static void setPackSession (CaptureComponent& c, bool pack) { c.packSession = pack; }
    static auto& distanceUnit (CaptureComponent& c) { return c.distanceUnit; }
    static void setRadiusScan (CaptureComponent& c, bool on) { c.radiusScanOn = on; c.refreshPlaceRows(); }
    static void refreshPlaces (CaptureComponent& c) { c.refreshPlaceRows(); }
    static void refreshMeters (CaptureComponent& c) { c.refreshLevelMeters(); }
    static void pulseTo (CaptureComponent& c, double level) { c.pulse = level; c.tintPlaceWarnings(); }
    static bool captured (CaptureComponent& c) { return c.capturedMark; }
    static void setSpeakerInches (CaptureComponent& c, double inches)
    {
        // A disabled form fills in no defaults, so nothing is saved behind the test's back.
        auto& form = c.sessionTab.cabForm;
        auto lists = form.lists;
        lists.speakerSizes = { { inches, std::to_string (static_cast<int> (inches)) + "\"", 1 } };
        auto choice = form.rigForm();
        choice.speakerSize = 0;
        form.setEnabled (false);
        form.setLists (std::move (lists));
        form.setRigForm (choice);
        form.setEnabled (true);
    }
    // The look placementCursor gives there. JUCE 7.0.5 draws its X11 dragging hand from a GIF its
    // own loader reads out of bounds, so the tests compare looks rather than make cursors.
    static auto lookAt (CaptureComponent& c, juce::Point<float> p) { return vesk::capture::pointerLook (c.hitsAt (p), c.selectedPlace); }
    // Mix menu, audition and analyser: the menus as built and their answers, the boxes, the
    // recording's end and the length check.
    static auto mixMenu (CaptureComponent& c) { return c.mixMenu(); }
    static void chooseFromMixMenu (CaptureComponent& c, int result) { c.mixMenuChosen (result); }
    static auto viewMenu (CaptureComponent& c) { return c.viewMenu(); }
    static void chooseFromViewMenu (CaptureComponent& c, int result) { c.viewMenuChosen (result); }
    static auto* mixDeleteWindow (CaptureComponent& c) { return c.mixDeleteBox.window(); }
    static auto* sampleDeleteWindow (CaptureComponent& c) { return c.sampleDeleteBox.window(); }
    static void finishRecording (CaptureComponent& c) { c.finishSampleRecording(); }
    static bool clipTooLong (CaptureComponent& c, std::size_t samples) { return c.clipTooLong (samples); }
    static auto* selectedStrip (CaptureComponent& c) { return c.selectedStrip; }
    static auto& inputNames (CaptureComponent& c) { return c.inputNames; }
    static auto& failures (CaptureComponent& c) { return c.failures; }
    static void fillInputPicker (CaptureComponent& c) { c.fillInputPicker(); }
};

// The start's sweep of remembered folders is left to end on its own by a window that closes
// while it runs; it works in the data folder until then. Whether every sweep has ended.
inline bool startSweepsEnded()
{
    return testwait::until ([] { return vesk::library::transfer::detail::sweepsRunning() == 0; });
}

// A main component in a data folder of its own (HALCYRA_DATA_DIR and HOME), whose settings
// switch the automatic update check off so no test reaches the network.
class MainComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (displayPresent());
        data = makeDataFolder ("halcyra-main");
        std::ofstream (data / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                              << "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n" << extraSettings()
                                              << "</PROPERTIES>\n";
        beforeComponent();
        main = std::make_unique<CaptureComponent> (libraryPath());
        // The upkeep's first tick, as 50 ms after a start: the device's inputs (none yet) reach
        // the cards before a test drives them, not in the middle of it.
        CaptureComponentProbe::tick (*main);
    }

    virtual std::filesystem::path libraryPath() const { return data / "library.db"; }
    // Further <VALUE> lines for settings.xml.
    virtual std::string extraSettings() const { return {}; }
    // Runs after the data folder is made and before the component is.
    virtual void beforeComponent() {}

    void TearDown() override
    {
        main.reset();
        EXPECT_TRUE (startSweepsEnded());
        if (! data.empty())
            std::filesystem::remove_all (data);
    }

    // Answers the box as its button would; the framework deletes a box once its answer has been
    // delivered, so its going proves the answer arrived.
    static void answer (juce::AlertWindow* box, int result)
    {
        ASSERT_NE (box, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> answered (box);
        box->exitModalState (result);
        ASSERT_TRUE (testwait::until ([&answered] { return answered == nullptr; })) << "the answer was not delivered";
    }

    static juce::AlertWindow* modalBox()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // Types into the text prompt that opens with that title and presses its OK.
    static void answerPrompt (const juce::String& title, const juce::String& typed)
    {
        ASSERT_TRUE (testwait::until ([] { return modalBox() != nullptr; }));
        auto* prompt = modalBox();
        ASSERT_EQ (prompt->getName(), title);
        prompt->getTextEditor ("text")->setText (typed);
        answer (prompt, korvell::appkit::kPromptOk);
    }

    // What the text prompt that opens holds, or "(no prompt)".
    static juce::String promptText()
    {
        if (! testwait::until ([] { return modalBox() != nullptr; }))
            return "(no prompt)";
        return modalBox()->getTextEditorContents ("text");
    }

    void answerQuit (int result)
    {
        auto* box = CaptureComponentProbe::quitWindow (*main);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), main.get()); // shown inside the main window
        answer (box, result);
    }

    std::filesystem::path data;
    std::unique_ptr<CaptureComponent> main;
};
