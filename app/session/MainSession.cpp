/*
 * Connects the Session page, the header and the Deleted sessions panel to the component's session
 * methods, and carries out listing, renaming, cloning, trashing, restoring and forgetting. The
 * library is the source: loadSessions and fillDeletedSessions copy it into sessions and
 * deletedSessions, refreshSessions pushes the copies and currentSession into the controls, and a
 * clicked row comes back as an index into a copy. Library calls go through guard, which hands back
 * a result or a failure to show. Questions are answered later through a callback, so the callbacks
 * hold ids instead of rows and check the state again before they write.
 */
#include "app/shell/CaptureComponent.h"

#include "app/session/SessionRules.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "model/Tr.h"
#include "persist/DeletedSessions.h"
#include "persist/SessionOps.h"
#include "persist/NameLimit.h"

// The Session page's wiring, the session lists, Deleted sessions and the session actions of the
// page: renaming by the label, cloning, deleting from the list and the notes.

namespace
{
using korvell::appkit::i18n::fill;
using vesk::tr;

// The confirmations' answers: only the first button acts.
constexpr int kConfirmed = 1, kCancelled = 0;

// Only the c_str pointer is passed on, so the text ends at the first zero byte.
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

// The day is the one in the computer's local time zone: 0 gives 1970-01-01 in UTC but 1969-12-31
// in a zone west of it.
juce::String dayOf (std::int64_t unixMs)
{
    return juce::Time (unixMs).formatted ("%Y-%m-%d");
}

// Builds the question without showing it and hands the box to the caller, which passes it to
// deletedBox or sessionBox. Return answers kConfirmed and Escape answers kCancelled; the callbacks
// take any answer other than kConfirmed as a no.
std::unique_ptr<juce::AlertWindow> confirmation (const juce::String& title, const juce::String& message,
                                                 const juce::String& confirm, juce::MessageBoxIconType icon,
                                                 juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, icon, associated);
    box->addButton (confirm, kConfirmed, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (tr ("Cancel"), kCancelled, juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}
}

void CaptureComponent::wireSessionPage()
{
    auto& tab = sessionTab;
    tab.setUnitChooser (distanceUnit);
    distanceUnit.onChange = [this] { setDistanceUnit(); };
    tab.onRename = [this] (const juce::String& text) { renameSessionTo (text); };
    tab.onNotes = [this] (const juce::String& text) { saveNotes (text); };
    tab.newButton.onClick = [this] { newSession(); };
    tab.cloneButton.onClick = [this] { cloneSession(); };
    tab.packButton.onClick = [this] { openPackChooser(); };
    tab.importButton.onClick = [this]
    {
        pages.show (mixPage);
        addIrFiles();
    };
    tab.deletedLink.onClick = [this] { showDeletedSessions(); };
    // The list and the header's chooser hold the sessions in the same order.
    tab.sessionList.onOpen = [this] (int row)
    {
        // The handler is looked up at the click, so it does not matter that it is assigned further
        // down. Going through it gives a row of the list the same path as a choice in the header,
        // ending in openSessionAt.
        if (header.onSessionChosen)
            header.onSessionChosen (row);
    };
    tab.sessionList.onDelete = [this] (int row) { deleteSessionAt (row); };
    tab.footer.setPages ({}, tr ("Capture"));
    tab.footer.next.onClick = [this] { pages.show (capturePage); };
    tab.setImportVisible (irImportOn);

    auto& form = tab.cabForm;
    form.onChanged = [this] { saveFormRig(); };
    form.onAddEntry = [this] (CabForm::Gear gear, juce::String name) { addGearEntry (gear, name); };
    form.onRenameEntry = [this] (CabForm::Gear gear, std::int64_t id, juce::String name) { renameGearEntry (gear, id, name); };
    form.onRemoveEntry = [this] (CabForm::Gear gear, std::int64_t id) { removeGearEntry (gear, id); };

    // The rows reported here are positions in deletedSessions, so the panel and that vector must
    // be filled together, as fillDeletedSessions does.
    deletedPanel.onRestore = [this] (int row) { restoreSession (row); };
    deletedPanel.onForget = [this] (int row) { forgetDeleted (row); };
    deletedPanel.onEmpty = [this] { emptyDeleted(); };

    header.onNewSession = [this] { newSession(); };
    header.onRenameSession = [this] { renameSession(); };
    header.onDeleteSession = [this] { deleteSession(); };
    header.onDeletedSessions = [this] { showDeletedSessions(); };
    header.onOpenPack = [this] { openPackChooser(); };
    // openSessionAt looks the chosen row up in sessions, so the header's names and that vector are
    // brought in step with the library first.
    header.onBeforeSessionMenu = [this] { refreshSessions (true); };
    header.onSessionChosen = [this] (int row) { openSessionAt (row); };

    auto& author = exportTab.authorEditor;
    // Return and the loss of focus can both follow one edit. After a successful save the second
    // call finds the text unchanged and does nothing. The failure commitAuthor returns can be
    // dropped here because it has already reported it.
    author.onReturnKey = [this] { commitAuthor(); };
    author.onFocusLost = [this] { commitAuthor(); };
}

//==============================================================================
void CaptureComponent::loadSessions()
{
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    auto read = library.guard ("The sessions could not be read", [&library] { return vesk::library::readLiveSessions (library); });
    if (! read)
    {
        // On a failure the previous list stays, and the deleted sessions are not read either.
        reportFailure (tr ("The sessions could not be read"), read.failure());
        return;
    }
    sessions = std::move (read.value());
    // Both lists are read together, so a session that was trashed or restored leaves one and
    // appears in the other.
    fillDeletedSessions();
}

// Redraws what shows the sessions from currentSession and sessions. Pass true when the library's
// rows may have changed; false is enough when the copies in memory are already up to date, as
// after a rename.
void CaptureComponent::refreshSessions (bool reload)
{
    if (reload)
        loadSessions();

    showSessionsInHeader();

    auto& tab = sessionTab;
    // No notification goes out, so filling the label is not taken for a rename by the user.
    tab.nameLabel.setText (currentSession ? utf8 (currentSession->name) : juce::String(), juce::dontSendNotification);
    // An editor that already holds the notes keeps its caret and selection.
    const auto notes = currentSession && currentSession->notes ? utf8 (*currentSession->notes) : juce::String();
    if (notes != tab.notes.getText())
        tab.notes.setText (notes, false);
    tab.resized();

    // The rows keep the order of sessions, because onOpen and onDelete report a position in that
    // vector. The last value marks the open session; with none open, no row is marked.
    std::vector<SessionList::Row> rows;
    for (const auto& session : sessions)
        rows.push_back ({ utf8 (session.name), dayOf (session.createdAt), currentSession && currentSession->id == session.id });
    tab.sessionList.setRows (std::move (rows));

    // Runs whatever reload was, so even a redraw after a rename drops the captured mark, the
    // capture status and the responses.
    clearCaptureReadout();
}

void CaptureComponent::clearCaptureReadout()
{
    capturedMark = false;
    captureStatus = {};
    forgetCaptureResponses();
    clearPlaceNotes();
    // The cards show their meters again in place of the forgotten curves.
    refreshLevelMeters();
    refreshCapturePage();
}

//==============================================================================
void CaptureComponent::fillDeletedSessions()
{
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    auto read = library.guard ("The deleted sessions could not be read",
                               [&library] { return vesk::library::readDeletedSessions (library); });
    if (! read)
    {
        // The old vector and the panel's old rows both stay, so they still match each other.
        reportFailure (tr ("The deleted sessions could not be read"), read.failure());
        return;
    }
    deletedSessions = std::move (read.value());

    std::vector<DeletedSessionsPanel::Row> rows;
    for (const auto& deleted : deletedSessions)
        rows.push_back ({ utf8 (deleted.name), utf8 (vesk::sessions::deletedInfo (deleted.deletedAt, deleted.takes, deleted.bytes)) });
    deletedPanel.setRows (std::move (rows));
    sessionTab.setDeletedCount (static_cast<int> (deletedSessions.size()));
}

void CaptureComponent::showDeletedSessions()
{
    if (! hasLibrary())
        return;
    // The rows are read before the window is looked for, which serves a first opening, a hidden
    // window and one already in view alike.
    fillDeletedSessions();
    // The window is made larger than its content: a panel of 660 by 420 asks for 680 by 460.
    const int width = deletedPanel.getWidth() + 20, height = deletedPanel.getHeight() + 40;

    // Closing the dialog only hides it: the same window comes back, and a second request while it
    // shows only refreshed its rows.
    if (auto* window = deletedPanel.findParentComponentOfClass<juce::DialogWindow>())
    {
        if (! window->isVisible())
        {
            // Only a hidden window is centred again; one in view stays where the user has put it.
            window->centreAroundComponent (this, width, height);
            window->setVisible (true);
        }
        window->toFront (true);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = tr ("Deleted sessions");
    options.dialogBackgroundColour = DeletedSessionsPanel::kBackground;
    // Non-owned, because the panel belongs to this component: a dialog that owned its content
    // would delete it along with itself.
    options.content.setNonOwned (&deletedPanel);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    // Not modal: the main window stays usable beside it.
    auto* window = options.create();
    // create builds the window without showing it, so it can be placed before it becomes visible.
    window->centreAroundComponent (this, width, height);
    window->setVisible (true);
    window->toFront (true);
}

void CaptureComponent::restoreSession (int row)
{
    if (! hasLibrary() || row < 0 || row >= static_cast<int> (deletedSessions.size()))
        return;
    auto& library = libraryHold.store()->library;
    const auto id = deletedSessions[static_cast<std::size_t> (row)].id;
    const auto restored = library.guard ("The session was not restored", [&library, id] { vesk::library::restoreSession (library, id); });
    if (! restored)
    {
        reportFailure (tr ("The session was not restored"), restored.failure());
        // The failure may mean that the row no longer matches the library, so the deleted list is
        // read again.
        fillDeletedSessions();
        return;
    }
    // A full reload, since the session has to leave the deleted rows and enter the live ones.
    refreshSessions (true);
}

void CaptureComponent::forgetDeleted (int row)
{
    if (! hasLibrary() || row < 0 || row >= static_cast<int> (deletedSessions.size()))
        return;
    const auto& deleted = deletedSessions[static_cast<std::size_t> (row)];
    const auto message = fill (tr ("Delete \"{name}\" forever: every take, mix and recording? This cannot be undone."),
                               { { "name", utf8 (deleted.name) } });
    // The id is copied into the callback. The reference points into a vector that
    // fillDeletedSessions replaces, so neither it nor the row may be used once the question is up.
    deletedBox.show (confirmation (tr ("Delete forever"), message, tr ("Delete forever"), juce::MessageBoxIconType::WarningIcon, &deletedPanel),
                     [this, id = deleted.id] (int answer)
    {
        if (answer != kConfirmed || ! hasLibrary())
            return;
        FailureBatch batch (*this);
        auto& library = libraryHold.store()->library;
        const auto forgotten = library.guard ("The session was not deleted", [&library, id] { vesk::library::forgetSession (library, id); });
        // Set after a success only: a session that was not removed has freed nothing.
        if (forgotten)
            freeSpace.mayGiveBack = true;
        else
            reportFailure (tr ("The session was not deleted"), forgotten.failure());
        fillDeletedSessions();
    });
}

void CaptureComponent::emptyDeleted()
{
    if (! hasLibrary() || deletedSessions.empty())
        return;
    // The ids are fixed before the question is asked, so the number in the message is the number
    // that will be tried. A session trashed while the box is open is not among them.
    std::vector<vesk::library::Id<vesk::library::SessionTag>> ids;
    for (const auto& deleted : deletedSessions)
        ids.push_back (deleted.id);
    const auto message = fill (tr ("Delete all {n} deleted sessions forever: every take, mix and recording in them? This cannot be undone."),
                               { { "n", juce::String (static_cast<int> (ids.size())) } });
    deletedBox.show (confirmation (tr ("Empty"), message, tr ("Delete forever"), juce::MessageBoxIconType::WarningIcon, &deletedPanel),
                     [this, ids = std::move (ids)] (int answer)
    {
        if (answer != kConfirmed || ! hasLibrary())
            return;
        FailureBatch batch (*this);
        auto& library = libraryHold.store()->library;
        bool anyGone = false;
        for (const auto id : ids)
        {
            const auto forgotten = library.guard ("The session was not deleted", [&library, id] { vesk::library::forgetSession (library, id); });
            // The first failure ends the run, and the sessions already forgotten stay gone. With
            // three ids and a failure on the second, the first is gone, the third is not tried,
            // anyGone is true and the rows are read again below.
            if (! forgotten)
            {
                reportFailure (tr ("The session was not deleted"), forgotten.failure());
                break;
            }
            anyGone = true;
        }
        if (anyGone)
            freeSpace.mayGiveBack = true;
        fillDeletedSessions();
    });
}

//==============================================================================
void CaptureComponent::renameSessionTo (const juce::String& text)
{
    const auto name = text.trim();
    // The label may already show the typed text, so each way out without a rename writes the
    // stored name back.
    const auto putBack = [this]
    {
        sessionTab.nameLabel.setText (currentSession ? utf8 (currentSession->name) : juce::String(), juce::dontSendNotification);
        sessionTab.resized();
    };
    // Comparing the trimmed text means that adding spaces around the same name writes nothing to
    // the library and only puts the label back.
    if (refuseWhileCapturing() || ! hasLibrary() || ! currentSession || name.isEmpty() || name.toStdString() == currentSession->name)
    {
        putBack();
        return;
    }

    FailureBatch batch (*this);
    auto& library = libraryHold.store()->library;
    const auto id = currentSession->id;
    const auto stored = name.toStdString();
    const auto renamed = library.guard ("The session was not renamed", [&library, id, &stored] { vesk::library::renameSession (library, id, stored); });
    if (! renamed)
    {
        putBack();
        reportNameFailure (tr ("The session was not renamed"), renamed.failure(), name, vesk::library::NameOf::session);
        return;
    }
    // The open session's name is held both in currentSession and in sessions. Both copies must
    // change, because refreshSessions (false) redraws from them without reading the library.
    currentSession->name = stored;
    for (auto& session : sessions)
        if (session.id == id)
            session.name = stored;
    refreshSessions (false);
    sessionTab.clearFailureOf (tr ("The session was not renamed"));
}

void CaptureComponent::cloneSession()
{
    if (refuseWhileCapturing() || ! hasLibrary())
        return;
    // A typed author goes to the open session first. If the library's rules refuse it, the field
    // returns to the stored author, and createSession later takes the author from that field.
    commitAuthor();
    // "Blues" proposes "Blues 2", and cloning that one proposes "Blues 2 2"; nothing here looks
    // for a free number.
    const auto proposed = (currentSession ? utf8 (currentSession->name) : juce::String()) + " 2";
    // The new, clone and rename prompts share sessionPrompt, so one still open is deleted before
    // another takes its place.
    if (auto* open = sessionPrompt.getComponent())
        delete open;
    juce::Component::SafePointer<CaptureComponent> safe (this);
    sessionPrompt = korvell::appkit::textPrompt (tr ("Clone the session"), proposed, [safe] (const juce::String& name)
    {
        // The answer comes later: the component may be gone by then, or a capture may have begun.
        // The true asks createSession to save the form's rig with the new session; takes and notes
        // are not passed along.
        if (auto* self = safe.getComponent(); self != nullptr && ! self->refuseWhileCapturing())
            self->createSession (name, true);
    }, this);
}

void CaptureComponent::deleteSessionAt (int row)
{
    if (refuseWhileCapturing() || row < 0 || ! hasLibrary() || row >= static_cast<int> (sessions.size()))
        return;
    const auto& session = sessions[static_cast<std::size_t> (row)];
    // The open session needs a successor, which deleteSession finds and opens; the path below only
    // removes a row.
    if (currentSession && session.id == currentSession->id)
    {
        deleteSession();
        return;
    }

    const auto message = fill (tr ("Move \"{name}\" to Deleted sessions? You can restore it there, or delete it forever."),
                               { { "name", utf8 (session.name) } });
    sessionBox.show (confirmation (tr ("Delete the session"), message, tr ("Delete"), juce::MessageBoxIconType::QuestionIcon, this),
                     [this, id = session.id] (int answer)
    {
        // If the session was opened while the question was up, nothing is trashed, since this path
        // would leave currentSession pointing at a deleted session.
        if (answer != kConfirmed || ! hasLibrary() || refuseWhileCapturing() || (currentSession && currentSession->id == id))
            return;
        FailureBatch batch (*this);
        auto& library = libraryHold.store()->library;
        const auto trashed = library.guard ("The session was not deleted", [&library, id] { vesk::library::trashSession (library, id); });
        if (! trashed)
        {
            reportFailure (tr ("The session was not deleted"), trashed.failure());
            return;
        }
        // The reload normally replaces the list anyway. Erasing first matters when that read
        // fails, because loadSessions then keeps the old list, which would still offer the trashed
        // session.
        std::erase_if (sessions, [id] (const vesk::library::Session& s) { return s.id == id; });
        refreshSessions (true);
    }, this);
}

void CaptureComponent::saveNotes (const juce::String& text)
{
    if (! hasLibrary() || ! currentSession)
        return;
    auto& library = libraryHold.store()->library;
    const auto id = currentSession->id;
    const auto notes = text.toStdString();
    const auto saved = library.guard ("The notes were not saved", [&library, id, &notes] { vesk::library::setSessionNotes (library, id, notes); });
    if (! saved)
    {
        // The library's log keeps the reason; the line only says what did not happen.
        sessionTab.showStatus (tr ("The notes were not saved"));
        return;
    }
    // The copy in memory is what trimmedNotes returns, and an empty result is held as no notes at
    // all. The editor is not touched here, so the caret stays put while the user types.
    const auto kept = vesk::library::detail::trimmedNotes (notes);
    currentSession->notes = kept.empty() ? std::nullopt : std::optional<std::string> (kept);
}
