/*
 * Copies the open library to a file and switches the window to another library, with the long file
 * work on other threads and each result brought back to the message thread. A switch goes from
 * askToSwitch through checkBeforeSwitch, askAfterCheck and switchLibrary to useLibrary, and each
 * of the window's steps asks refuseSwitch again, since the window's state can change while a
 * dialog or a check is waited for. switchChecked keeps the checked file open between the question
 * and the opening. An export goes from exportLibrary through exportChosen to endLibraryExport, and
 * counts as running while libraryExport is set.
 */
#include "app/shell/CaptureComponent.h"

#include "app/shell/LibraryWords.h"
#include "kit/appkit/Fill.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/Checked.h"
#include "persist/LaunchThread.h"
#include "persist/LibraryCopy.h"
#include "persist/RecentLibraries.h"
#include "model/UserFolder.h"

// Copies of the library, switching to another library file while the window runs, and the
// recent list the gear menu offers.

namespace
{
// The callers go on only for kGoOn; 0 is also what JUCE returns for a modal window dismissed
// without a button, so that counts as Cancel.
constexpr int kCancel = 0, kGoOn = 1;

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

// Runs on the check's own thread and touches nothing of the window. The checked file stays open
// and locked with the result, so the switch installs the very file that was checked, with the
// stamp that tells at Open whether it is still as the check read it; a file that changed during
// the check has none, so Open checks it again.
vesk::library::Result<std::shared_ptr<CaptureComponent::SwitchCheck>> checkBeforeSwitch (const std::string& path)
{
    using namespace vesk::library;
    std::error_code error;
    const auto canonical = std::filesystem::canonical (path, error);
    const auto before = error ? std::nullopt : transfer::stampOf (canonical.string());
    auto checked = transfer::check (path);
    if (! checked)
        return checked.failure();
    // A file can pass the check and still be refused here: with a journal beside it, its content
    // may be about to change or to be rolled back.
    if (checked.value().hotJournal)
    {
        auto failure = failureOf (FailureKind::busy, "The library was not opened",
                                  "a journal lies beside it: a write there is under way, or was cut short", checked.value().path);
        failure.placeCode = PlaceProblem::journalBeside;
        return failure;
    }
    auto made = std::make_shared<CaptureComponent::SwitchCheck> (CaptureComponent::SwitchCheck { std::move (checked).value(), std::nullopt });
    if (auto after = transfer::stampOf (made->file.path, made->file.handle.descriptor()); transfer::sameOutside (before, after))
        made->stamp = after;
    return made;
}

// The box's text for an export that did not happen, with what it could not tidy away.
juce::String notExported (const juce::File& target, const juce::String& why, const vesk::library::transfer::ExportReport& report)
{
    return korvell::appkit::i18n::fill (vesk::tr ("The library was not exported: {why}.\n\n{file}"),
                                        { { "why", why }, { "file", target.getFullPathName() } })
           + vesk::librarywords::leftoverNotes (report, "\n\n");
}

std::unique_ptr<juce::AlertWindow> question (const juce::String& message, juce::MessageBoxIconType icon,
                                             const juce::String& yes, juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> ("Halcyra", message, icon, associated);
    box->addButton (yes, kGoOn, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (vesk::tr ("Cancel"), kCancel, juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}
}

void CaptureComponent::showMessage (const juce::String& text)
{
    libraryBox.show (vesk::ui::makeAlert ("Halcyra", text, { { vesk::tr ("OK"), 0 } }, this), [] (int) {}, this);
}

void CaptureComponent::showStatusNow (const juce::String& text, bool success)
{
    showStatus (text, success);
    // The status line shows before the long step that follows holds the message thread.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

CaptureComponent::SavedStatus CaptureComponent::saveStatus() const
{
    SavedStatus saved;
    saved.page = pages.shownIndex() >= 4 ? sessionPage : pages.shownIndex();
    if (saved.page == capturePage)
    {
        saved.text = captureStatus;
        saved.warning = captureWarning;
    }
    else if (saved.page == mixPage)
        saved.text = mixStatus;
    else if (saved.page == exportPage)
        saved.text = exportTab.status.getText();
    else
        saved.text = sessionTab.status.getText();
    return saved;
}

// Writes to the page the status came from, not the one shown now, so a user who changed pages
// during an export finds the old text back in its place.
void CaptureComponent::restoreStatus (const SavedStatus& saved)
{
    if (saved.page == capturePage)
        setCaptureStatus (saved.text, saved.warning);
    else if (saved.page == mixPage)
    {
        mixStatus = saved.text;
        reviewTab.hintLabel.setText (saved.text, juce::dontSendNotification);
    }
    else if (saved.page == exportPage)
        exportTab.status.setText (saved.text, juce::dontSendNotification);
    else
        sessionTab.showStatus (saved.text);
}

//==============================================================================
bool CaptureComponent::refuseWhileCapturing()
{
    // An unsaved capture comes before a running one because it stays until the user acts on it,
    // while a running one ends by itself.
    if (keptCapture != nullptr || offeredCapture != nullptr)
        showMessage (vesk::tr ("The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page."));
    else if (captureBusy())
        showMessage (vesk::tr ("Wait for the capture to finish."));
    else
        return false;
    return true;
}

// Any one of the button, the engine link and the name prompt is enough to refuse, so the steps
// between pressing Rec and naming the riff leave no gap. forExport changes only the message.
bool CaptureComponent::refuseWhileRecordingDi (bool forExport)
{
    // A riff waiting for its name is not saved yet either.
    if (! reviewTab.recButton.getToggleState() && link.recording() == EngineLink::Recording::none && riffNamePrompt == nullptr)
        return false;
    showMessage (forExport ? vesk::tr ("A DI sample is being recorded: stop it with Rec and keep or drop it, then export the library.")
                           : vesk::tr ("A DI sample is being recorded: stop it with Rec and keep or drop it, then switch libraries."));
    return true;
}

bool CaptureComponent::refuseWhileDialogOpen()
{
    // Counts modal windows of the whole application, not just this one's. Hence the box answers
    // below go on through later instead of starting the next step inside their own callback, where
    // the answered box may still be counted.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        return false;
    showMessage (vesk::tr ("Close the open dialog first, then switch libraries."));
    return true;
}

bool CaptureComponent::refuseSwitch()
{
    // Stops at the first reason, so at most one message shows; having no library refuses without a
    // message.
    return ! hasLibrary() || refuseWhileCapturing() || refuseWhileExporting() || refuseWhileRecordingDi() || refuseWhileDialogOpen();
}

//==============================================================================
void CaptureComponent::exportLibrary()
{
    if (! hasLibrary() || refuseWhileCapturing() || refuseWhileExporting() || refuseWhileRecordingDi (true))
        return;

    const auto proposed = vesk::userFolder (juce::File::userDocumentsDirectory)
                              .getChildFile (vesk::librarywords::exportFileName (juce::Time::getCurrentTime()));
    // launchAsync returns at once, so the chooser is kept in a member: as a local it would be
    // destroyed while its dialog is open.
    libraryChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Export library"), proposed, "*.cablibrary", true, false);
    juce::WeakReference<CaptureComponent> weak (this);
    libraryChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting,
                                 [weak] (const juce::FileChooser& chooser)
    {
        if (auto* self = weak.get())
            self->exportChosen (chooser.getResult());
    });
}

bool CaptureComponent::refuseWhileExporting()
{
    if (libraryExport == nullptr)
        return false;
    showMessage (vesk::tr (vesk::librarywords::kExportRuns));
    return true;
}

void CaptureComponent::exportChosen (const juce::File& chosen)
{
    // Asked again because the chooser can stay open for any length of time; an empty File means it
    // was cancelled.
    if (chosen == juce::File() || ! hasLibrary() || refuseWhileCapturing() || refuseWhileExporting() || refuseWhileRecordingDi (true))
        return;

    // Only a name the chooser confirmed may replace a file: one the program extended never was.
    const bool known = chosen.hasFileExtension (".cablibrary;db");
    // The ending is added to the whole name: backup.db stays, v1.2 becomes v1.2.cablibrary. In the
    // second case known is false, so an existing v1.2.cablibrary may not be replaced, as the
    // chooser asked only about v1.2.
    const auto target = known ? chosen : chosen.getSiblingFile (chosen.getFileName() + ".cablibrary");
    const auto path = target.getFullPathName().toStdString();
    std::error_code error;
    const bool replaceAllowed = known && std::filesystem::exists (std::filesystem::symlink_status (path, error));

    const auto refused = [this, &target] (const juce::String& why, const vesk::library::transfer::ExportReport& report)
    {
        showMessage (notExported (target, why, report));
    };
    // The copy holds the author as typed and the mixer as it is set; a change that cannot be saved
    // says so itself and does not stop the copy.
    commitAuthor();
    flushMix();

    auto running = std::make_unique<RunningExport>();
    running->target = target;
    // Taken after the two saves above, so that any words they put in the status return with it
    // when the export fails or is cancelled.
    running->saved = saveStatus();
    vesk::library::transfer::ExportReport report;
    auto started = vesk::library::transfer::LibraryExport::start (libraryHold.store()->library, path, replaceAllowed, nullptr, &report);
    if (! started)
    {
        refused (vesk::librarywords::exportFailureReason (started.failure()), report);
        return;
    }
    running->job = std::move (started).value();

    // The copy runs on a thread of its own; the window goes on, its writes refused at once
    // until the copy no longer reads the library.
    juce::WeakReference<CaptureComponent> weak (this);
    try
    {
        // The thread gets a plain pointer to the job; it stays valid because both endLibraryExport
        // and the destructor join the thread before the job goes.
        running->worker = std::thread ([weak, job = running->job.get()]
        {
            job->copy();
            // This message cannot be handled before exportChosen returns, because that still holds
            // the message thread; so even an instant copy finds libraryExport set.
            juce::MessageManager::callAsync ([weak]
            {
                if (auto* self = weak.get())
                    self->endLibraryExport();
            });
        });
    }
    catch (const std::system_error&)
    {
        // No thread: the export ends here, its partial and its hold on writes let go.
        running->job->progress()->cancel = true;
        (void) running->job->finish (libraryHold.store()->library);
        refused (vesk::library::failureReason (vesk::library::FailureKind::internal), {});
        return;
    }

    showStatusNow (vesk::tr ("Exporting the library..."));
    if (exportPanel.getParentComponent() == nullptr)
        addChildComponent (exportPanel);
    // Looks at the member rather than the job itself, so a late click after the end does nothing.
    // It only sets a flag; the worker's message still brings the export to its end.
    exportPanel.onCancel = [this]
    {
        if (libraryExport != nullptr)
            libraryExport->job->progress()->cancel = true;
    };
    placeExportPanel();
    exportPanel.begin (target.getFileName());
    running->onTick = [this] { followLibraryExport(); };
    running->startTicking();
    libraryExport = std::move (running);
}

CaptureComponent::RunningExport::~RunningExport()
{
    // Ticks stop first, then cancel is set before the join, which would otherwise wait for the
    // whole copy. After endLibraryExport there is nothing left to join.
    stopTimer();
    if (job != nullptr)
        job->progress()->cancel = true;
    if (worker.joinable())
        worker.join();
}

void CaptureComponent::placeExportPanel()
{
    using Panel = vesk::ui::ExportPanel;
    constexpr int kMargin = 16;
    // Keeps the card 16 pixels from the right edge. In a window 10 pixels too narrow for card and
    // margin the left edge would be -10 and is raised to 0, which leaves a right margin of 6.
    exportPanel.setBounds (std::max (0, getWidth() - Panel::kCardWidth - kMargin), std::min (getHeight(), kHeaderHeight) + kMargin,
                           Panel::kCardWidth, Panel::kCardHeight);
    rollBackPanel.setBounds (exportPanel.getBounds());
}

void CaptureComponent::followLibraryExport()
{
    if (libraryExport == nullptr)
        return;
    exportPanel.setFraction (libraryExport->job->progress()->fraction.load());
    // Polled on each tick, so writes can come back soon after the copy has done reading the
    // library, not only when the whole export ends.
    if (hasLibrary())
        libraryExport->job->letWritesIn (libraryHold.store()->library);
}

void CaptureComponent::endLibraryExport()
{
    if (libraryExport == nullptr)
        return;
    // Emptied first, so that no tick or refusal sees an export that is being closed; the local
    // keeps the job alive until the end.
    auto running = std::exchange (libraryExport, nullptr);
    // The message was posted as the worker's last step, so this waits only briefly; finish must
    // not run while copy still does.
    if (running->worker.joinable())
        running->worker.join();
    exportPanel.setVisible (false);

    vesk::library::transfer::ExportReport report;
    const auto done = hasLibrary() ? running->job->finish (libraryHold.store()->library, &report)
                                   : vesk::library::Result<void> (vesk::library::failureOf (vesk::library::FailureKind::gone,
                                                                                            "The library was not exported", "no library is open"));
    const auto& target = running->target;
    using korvell::appkit::i18n::fill;
    // A cancelled export is also not done, so it has to be told apart before the general failure,
    // which opens a box.
    if (! done && report.cancelled)
    {
        restoreStatus (running->saved);
        showStatusNow (vesk::tr ("The export was cancelled: nothing was left of it.") + vesk::librarywords::leftoverNotes (report, " "));
        return;
    }
    if (! done)
    {
        restoreStatus (running->saved);
        showMessage (notExported (target, vesk::librarywords::exportFailureReason (done.failure()), report));
        return;
    }
    const auto text = report.confirmed
                          ? vesk::tr ("The library was exported to {file}.")
                          : vesk::tr ("The library was exported to {file}, but the drive did not confirm it was written: "
                                      "check the copy before you rely on it.");
    showStatusNow (fill (text, { { "file", target.getFullPathName() } }) + vesk::librarywords::leftoverNotes (report, " "), report.confirmed);
}

//==============================================================================
void CaptureComponent::openAnotherLibrary()
{
    if (refuseSwitch())
        return;
    chooseLibraryFile ([this] (const juce::File& chosen)
    {
        if (chosen != juce::File())
            askToSwitch (chosen.getFullPathName().toStdString());
    });
}

// The callback also gets an empty File when the user cancels, so each caller must handle that: the
// fault box asks its question again, a switch does nothing.
void CaptureComponent::chooseLibraryFile (std::function<void (const juce::File&)> then)
{
    libraryChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Open another library"),
                                                          vesk::userFolder (juce::File::userDocumentsDirectory),
                                                          "*.cablibrary;*.db", true, false);
    juce::WeakReference<CaptureComponent> weak (this);
    libraryChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [weak, then = std::move (then)] (const juce::FileChooser& chooser)
    {
        // The callback belongs to the chooser itself, and the continuation may open a new one,
        // which would destroy the old while it is still calling; hence later.
        if (auto* self = weak.get())
            self->later ([then, chosen = chooser.getResult()] { then (chosen); });
    });
}

void CaptureComponent::askToSwitch (const std::string& path)
{
    if (refuseSwitch())
        return;
    // One check at a time, and the last choice wins: with A under way, choosing B and then C
    // leaves only C waiting, and A's result is dropped when it arrives.
    if (switchChecking)
    {
        nextSwitchPath = path;
        return;
    }

    switchChecking = true;
    // Lets go of the file and lock of an earlier check before the new one starts.
    switchChecked.reset();
    juce::WeakReference<CaptureComponent> weak (this);
    const auto checked = [weak, path] (vesk::library::Result<std::shared_ptr<SwitchCheck>> result)
    {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        // Must be false before askToSwitch runs again, which would otherwise just queue the path
        // once more with no check left to pick it up.
        self->switchChecking = false;
        if (auto next = std::exchange (self->nextSwitchPath, std::nullopt))
            self->askToSwitch (*next);
        else
            self->askAfterCheck (path, std::move (result));
    };
    const bool launched = vesk::launchThread ([checked, path]
    {
        auto result = checkBeforeSwitch (path);
        juce::MessageManager::callAsync ([checked, result = std::move (result)] { checked (result); });
    });
    // Without a thread the check runs here: it must end for the next one to run.
    if (! launched)
        checked (checkBeforeSwitch (path));
}

void CaptureComponent::askAfterCheck (const std::string& chosen, vesk::library::Result<std::shared_ptr<SwitchCheck>> checked)
{
    if (refuseSwitch())
        return;
    if (! checked)
    {
        reportOpenFailure (chosen, checked.failure());
        return;
    }

    switchChecked = checked.value();
    // The path as the check has it, not as it was chosen: useLibrary compares against it to tell
    // that the held file is the one to open.
    const auto path = switchChecked->file.path;
    const auto message = korvell::appkit::i18n::fill (
        vesk::tr ("Switch to {name}? The library you use now stays where it is:\n{path}"),
        { { "name", juce::File (utf8 (path)).getFileName() }, { "path", utf8 (libraryHold.path()) } });
    libraryBox.show (question (message, juce::MessageBoxIconType::QuestionIcon, vesk::tr ("Open"), this), [this, path] (int answer)
    {
        // On Cancel the check is dropped, since it would keep the other library open and locked.
        if (answer == kGoOn)
            later ([this, path] { switchLibrary (path); });
        else
            switchChecked.reset();
    }, this);
}

void CaptureComponent::switchLibrary (const std::string& path)
{
    if (refuseSwitch())
        return;
    // A text field being edited hands its text over before the library it belongs to goes; the
    // author is saved at once, since the field tells of its focus loss only later.
    juce::Component::unfocusAllComponents();
    auto failure = commitAuthor();
    if (! failure && mixUnsaved)
        failure = saveMix (true);
    if (! failure)
    {
        useLibrary (path);
        return;
    }

    const auto message = korvell::appkit::i18n::fill (
        vesk::tr ("A change could not be saved first: {why}.\n\nSwitch anyway? The unsaved change is lost."),
        { { "why", vesk::library::failureReason (failure->kind) } });
    libraryBox.show (question (message, juce::MessageBoxIconType::WarningIcon, vesk::tr ("Switch anyway"), this), [this, path] (int answer)
    {
        if (answer == kGoOn)
            later ([this, path] { useLibrary (path); });
    }, this);
}

void CaptureComponent::useLibrary (const std::string& path)
{
    if (refuseSwitch())
        return;
    // A check begun since the question has already dropped the file checked for this path, so the
    // user is asked to try again.
    if (switchChecking)
    {
        showMessage (vesk::tr ("Another library is still being checked: try again in a moment."));
        return;
    }

    const auto saved = saveStatus();
    showStatusNow (korvell::appkit::i18n::fill (vesk::tr ("Opening {file}..."), { { "file", juce::File (utf8 (path)).getFileName() } }));
    juce::MouseCursor::showWaitCursor();
    // The file its check passed is installed as it was checked, while it is still as the check
    // read it, however long the question stood; a file changed since, or any other, is checked now.
    auto checked = std::exchange (switchChecked, nullptr);
    const bool asChecked = checked != nullptr && checked->file.path == path
                           && vesk::library::transfer::sameStamp (checked->stamp,
                                                                  vesk::library::transfer::stampOf (path, checked->file.handle.descriptor()));
    if (! asChecked)
        checked.reset(); // its lock goes before the file is opened again
    const bool opened = asChecked ? libraryHold.openChecked (std::move (checked->file), vesk::library::transfer::OpenMode::chosen)
                                  : libraryHold.openLibraryAt (path, vesk::library::transfer::OpenMode::chosen);
    juce::MouseCursor::hideWaitCursor();
    if (! opened)
    {
        // The library in use stays as it was.
        restoreStatus (saved);
        reportOpenFailure (path, libraryHold.fault());
        return;
    }

    // Only after a successful opening, so a file that fails to open does not interrupt what is
    // playing.
    stopAllSound();
    // A change the old library could not take is not carried into the new one, nor what the
    // pack dialog was filled with.
    mixUnsaved = false;
    forgetPackMaker();
    // Clears the Opening line before the reload, whose failures may write their own; the closing
    // message is left out if there was one, so as not to cover it.
    showStatusNow ({});
    const auto failed = reloadLibraryView();
    rememberLibrary();
    checkRecents();
    if (! failed)
        showStatusNow (korvell::appkit::i18n::fill (vesk::tr ("The library in use is now {file}."), { { "file", utf8 (libraryHold.path()) } }));
}

std::optional<vesk::library::Failure> CaptureComponent::reloadLibraryView()
{
    std::optional<vesk::library::Failure> first;
    {
        FailureBatch batch (*this);
        // An older failure left here would be returned as if this reload had caused it.
        failures.kept.reset();
        // The new file may hold free pages to give back.
        freeSpace = {};
        // What belongs to the old file is cleared before anything is loaded, since its ids mean
        // nothing in the new one; openFirstSession then fills the sessions the header lists.
        currentSession.reset();
        showPackMode (false);
        sessions.clear();
        clearTakeView();
        loadRigLists();
        loadMicModels();
        loadDiSamples();
        fillSamplePicker ({});
        openFirstSession();
        showSessionsInHeader();
        refreshCapturePage();
        first = std::exchange (failures.kept, std::nullopt);
    }
    return first;
}

void CaptureComponent::reportOpenFailure (const std::string& path, const vesk::library::Failure& failure)
{
    showMessage (korvell::appkit::i18n::fill (
        vesk::tr ("The library was not opened: {why}.\n\n{file}\n\nThe library open now stays as it is."),
        { { "why", vesk::librarywords::checkFailureReason (failure) }, { "file", juce::File (utf8 (path)).getFullPathName() } }));
}

//==============================================================================
std::vector<std::string> CaptureComponent::recentLibraries() const
{
    return vesk::settings::readRecent (update.settings);
}

void CaptureComponent::openRecentLibrary (int index)
{
    // The index counts the menu's entries, not the remembered list: with A, B and C remembered and
    // B missing on disk, the menu shows A and C, and index 1 means C.
    if (index < 0 || index >= static_cast<int> (recentInMenu.size()))
        return;
    // The path is copied because the next menu rebuilds recentInMenu.
    later ([this, path = recentInMenu[static_cast<std::size_t> (index)]] { askToSwitch (path); });
}
