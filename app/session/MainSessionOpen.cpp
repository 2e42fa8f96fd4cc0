/*
 * Makes a session the current one and fills the pages from it, and creates, renames and deletes
 * sessions. openSession is the centre: it takes the record from the library, sets pack mode, reads
 * the rig, the setup and the takes, and then picks the page to show. createSession inserts a
 * session and opens it, and deleteSession trashes the open one and opens a neighbour or a fresh
 * one. currentSession, sessions and takes are shared with the rest of the component, so the order
 * in which they change matters. Prompts and questions answer later and check the state again.
 */
#include "app/shell/CaptureComponent.h"

#include "app/session/SessionRules.h"
#include "export/RigCheck.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "model/Tr.h"
#include "persist/RigQueries.h"
#include "persist/RigSave.h"
#include "persist/SessionOps.h"
#include "persist/SessionReads.h"
#include "persist/NameLimit.h"

// Opening a session, pack mode, the session's values into the pages, and new, rename and delete.

namespace
{
using korvell::appkit::i18n::fill;
using vesk::tr;

constexpr int kDeleteAnswer = 1, kCancelAnswer = 0;
constexpr float kPackAlpha = 0.72f; // a pack session's places and form: shown, not editable

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}
}

void CaptureComponent::openSessionAt (int row)
{
    // The guard speaks even for a row that is not there.
    if (refuseWhileCapturing() || row < 0 || row >= static_cast<int> (sessions.size()))
        return;
    // The id is taken from the row at once, because opening a session refreshes the lists.
    // Choosing the session already open does nothing, so its pages are not reset.
    const auto id = sessions[static_cast<std::size_t> (row)].id;
    if (currentSession && currentSession->id == id)
        return;
    openSession (id);
}

bool CaptureComponent::openSession (vesk::library::Id<vesk::library::SessionTag> session)
{
    if (! hasLibrary())
        return false;
    FailureBatch batch (*this);
    // An author typed for the session in use lands there, not in the one that opens.
    commitAuthor();

    auto& library = libraryHold.store()->library;
    // touchSession returns the session's record, which becomes currentSession. If it fails, the
    // session in use and its pages stay as they were.
    auto opened = library.guard ("The session could not be opened", [&library, session]
    {
        return vesk::library::touchSession (library, session);
    });
    if (! opened)
    {
        reportFailure (tr ("The session could not be opened"), opened.failure());
        return false;
    }
    if (currentSession)
        *currentSession = std::move (opened.value());
    else
        currentSession.emplace (std::move (opened.value()));
    sessionTab.status.setText ({}, juce::dontSendNotification);

    auto origin = library.guard ("Where the session came from could not be read",
                                 [&library, session] { return vesk::library::readPackOrigin (library, session); });
    // When the origin cannot be read the session opens as an ordinary one, with the failure
    // reported.
    bool fromPack = false;
    if (origin)
        fromPack = origin.value().has_value();
    else
        reportFailure (tr ("Where the session came from could not be read"), origin.failure());

    showPackMode (fromPack);
    readSessionRig();
    readSessionSetup();
    loadTakeList (std::nullopt, false);

    // Each take gives one entry, with nullopt for a take without a sweep, so the entries keep the
    // order of takes.
    std::vector<std::optional<double>> sweeps;
    for (const auto& take : takes)
        sweeps.push_back (take.sweep ? std::optional<double> (take.sweep->sweepSeconds) : std::nullopt);
    // The items of the sweep chooser have their seconds as ids, so a length of 10 selects id 10.
    // With no length found, the chooser keeps its selection.
    if (const auto seconds = vesk::sessions::lastSweepSeconds (sweeps))
        captureTab.sweepLength.setSelectedId (*seconds, juce::dontSendNotification);

    // The last take is the one shown: three takes load index 2. An empty list has to be split off,
    // as it would give index -1.
    if (takes.empty())
        clearTakeView();
    else
        loadTake (static_cast<int> (takes.size()) - 1);

    sessionTab.cabForm.markUnstated();
    refreshExportContext();
    refreshExportReadiness();
    refreshCapturePage();
    // The list is redrawn from memory, so a session just inserted is not in it yet; createSession
    // reloads after this returns.
    refreshSessions (false);

    // A pack session goes to the mix page, a session whose rig lacks fields to the session page,
    // and the others to the capture page. formRig reads the form, so this choice must come after
    // readSessionRig has filled it.
    const int page = fromPack ? mixPage : (vesk::missingRigFields (formRig()).empty() ? capturePage : sessionPage);
    pages.show (page);
    return true;
}

// Sets every control that depends on the mode in both directions, so that opening an ordinary
// session after a pack session undoes the dimming and the locks.
void CaptureComponent::showPackMode (bool fromPack)
{
    // Noise is stopped before its button is disabled below; otherwise it would play on with no
    // button to end it.
    if (fromPack && captureTab.noiseButton.getToggleState())
        stopNoise();

    packSession = fromPack;
    header.fromPack = fromPack;

    captureTab.help.setText (fromPack ? tr ("The placement is the author's, as the pack brought it: shown, not changed. Click a mic to see its place.")
                                      : tr ("Click a mic to select it; a second click on the same spot takes the one beneath it, Esc lets go. "
                                            "Drag it across the cone for the zone and the radius, in the side view for the distance to the grille, "
                                            "and turn it by its handle for the angle."),
                             juce::dontSendNotification);

    const bool enabled = ! fromPack;
    const float alpha = fromPack ? kPackAlpha : 1.0f;
    captureTab.cardList.setEnabled (enabled);
    captureTab.cardList.setAlpha (alpha);
    // The scan rows are drawn as the cards are: nothing of a pack session is captured.
    for (auto& row : captureTab.scanRows)
    {
        row.setEnabled (enabled);
        row.setAlpha (alpha);
    }
    captureTab.sweepLength.setEnabled (enabled);
    captureTab.noiseButton.setEnabled (enabled);
    // The page's refresh keeps the Capture button disabled here; it is dimmed as the cards are.
    captureTab.captureButton.setAlpha (alpha);
    sessionTab.cabForm.setEnabled (enabled);
    sessionTab.cabForm.setAlpha (alpha);

    auto& raw = exportTab.raw;
    raw.setEnabled (enabled);
    // The choice is cleared for a pack session and not ticked again on the way back; the user has
    // to turn it on.
    if (fromPack)
        raw.setToggleState (false, juce::dontSendNotification);
    raw.setTooltip (fromPack ? tr ("A pack carries no recordings: the author's IRs only.") : juce::String());

    refreshNavChain();
    layoutHeaderStrip();
}

void CaptureComponent::readSessionRig()
{
    // The empty rig is shown when there is no session, when none is stored or when the read fails,
    // so the form does not keep the values of the session before.
    vesk::library::Rig rig;
    if (hasLibrary() && currentSession)
    {
        auto& library = libraryHold.store()->library;
        const auto id = currentSession->id;
        auto read = library.guard ("The session's rig could not be read", [&library, id] { return vesk::library::sessionRig (library, id); });
        if (! read)
            reportFailure (tr ("The session's rig could not be read"), read.failure());
        else if (read.value())
            rig = read.value()->second;
    }
    sessionTab.cabForm.showRig (rig);

    if (currentSession)
    {
        // The chooser's item must match the stored unit letter for letter; without a match it
        // keeps its selection.
        for (int i = 0; i < distanceUnit.getNumItems(); ++i)
            if (distanceUnit.getItemText (i).toStdString() == currentSession->distanceUnit)
            {
                distanceUnit.setSelectedItemIndex (i, juce::dontSendNotification);
                break;
            }
        // The false keeps the editors from announcing a change, since this text comes from the
        // library and not from the user.
        exportTab.authorEditor.setText (utf8 (currentSession->author), false);
        exportTab.cabEditor.setText (currentSession->exportCab ? utf8 (*currentSession->exportCab) : juce::String(), false);
    }
    refreshExportCode();
    fitPlacesToSpeaker();
}

//==============================================================================
void CaptureComponent::newSession()
{
    if (refuseWhileCapturing() || ! hasLibrary())
        return;
    // Saved to the session in use before the prompt opens, so the author field holds a settled
    // value when createSession reads it.
    commitAuthor();
    if (auto* open = sessionPrompt.getComponent())
        delete open;
    juce::Component::SafePointer<CaptureComponent> safe (this);
    sessionPrompt = korvell::appkit::textPrompt (tr ("New session name"), {}, [safe] (const juce::String& name)
    {
        // A capture may have started while the prompt was open.
        if (auto* self = safe.getComponent(); self != nullptr && ! self->refuseWhileCapturing())
            self->createSession (name, false);
    }, this);
}

// Inserts a session with the author and unit shown on the pages, stores the form's rig if withRig
// is set, and opens it. Returns false if the insert or the opening fails; after a failed opening
// the session still exists in the library.
bool CaptureComponent::createSession (const juce::String& name, bool withRig)
{
    // The form's rig before anything changes it.
    const auto rig = formRig();
    if (! hasLibrary())
        return false;
    FailureBatch batch (*this);

    const auto trimmed = name.trim();
    // A name of spaces only counts as empty, which is also how deleteSession asks for the default
    // name by passing an empty string.
    const auto sessionName = (trimmed.isEmpty() ? tr ("Untitled session") : trimmed).toStdString();
    const auto typedAuthor = exportTab.authorEditor.getText().trim();
    const auto author = (typedAuthor.isEmpty() ? juce::String ("Marrowfen") : typedAuthor).toStdString();
    // Any text other than "in" is stored as "cm", so an empty chooser gives centimetres.
    const std::string unit = distanceUnit.getText() == "in" ? "in" : "cm";

    auto& library = libraryHold.store()->library;
    auto made = library.guard ("The session was not created", [&library, &sessionName, &author, &unit]
    {
        return vesk::library::insertSession (library, sessionName, author, unit);
    });
    if (! made)
    {
        // Either text may be the one the library's rule refused: the limit named is the one passed.
        const bool nameOver = trimmed.length() > vesk::library::kNameChars;
        // A name of exactly kNameChars characters is not over the limit, so the author is then
        // named. If both are too long, the session's name is the one reported.
        reportNameFailure (tr ("The session was not created"), made.failure(), nameOver ? trimmed : typedAuthor,
                           nameOver ? vesk::library::NameOf::session : vesk::library::NameOf::author);
        return false;
    }
    const auto id = made.value();
    if (withRig)
    {
        // The rig is stored before the session opens because openSession fills the form from the
        // library. Stored afterwards, it would leave the form empty. A failure is reported, and
        // the session opens without its rig.
        const auto saved = library.guard ("The rig was not saved", [&library, id, &rig] { return vesk::library::saveRig (library, id, rig); });
        if (! saved)
            reportFailure (tr ("The rig was not saved"), saved.failure());
    }
    const bool opened = openSession (id);
    // Reloaded even if the opening failed, so the new session appears in the list and can be
    // chosen there.
    refreshSessions (true);
    return opened;
}

void CaptureComponent::renameSession()
{
    if (refuseWhileCapturing() || ! hasLibrary() || ! currentSession)
        return;
    if (auto* open = sessionPrompt.getComponent())
        delete open;
    juce::Component::SafePointer<CaptureComponent> safe (this);
    sessionPrompt = korvell::appkit::textPrompt (tr ("Rename the session"), utf8 (currentSession->name),
                                                 [safe, id = currentSession->id] (const juce::String& text)
    {
        auto* self = safe.getComponent();
        const auto name = text.trim().toStdString();
        // The id is compared because another session may have been opened while the prompt was up;
        // the typed name must not land on that one. An empty or unchanged name writes nothing.
        if (self == nullptr || ! self->hasLibrary() || ! self->currentSession || self->currentSession->id != id || name.empty()
            || name == self->currentSession->name)
            return;
        FailureBatch batch (*self);
        auto& library = self->libraryHold.store()->library;
        const auto renamed = library.guard ("The session was not renamed", [&library, id, &name] { vesk::library::renameSession (library, id, name); });
        if (! renamed)
        {
            self->reportNameFailure (tr ("The session was not renamed"), renamed.failure(), text, vesk::library::NameOf::session);
            return;
        }
        self->currentSession->name = name;
        for (auto& session : self->sessions)
            if (session.id == id)
                session.name = name;
        self->refreshSessions (false);
        self->sessionTab.clearFailureOf (tr ("The session was not renamed"));
    }, this);
}

void CaptureComponent::deleteSession()
{
    if (refuseWhileCapturing() || ! hasLibrary() || ! currentSession)
        return;
    const auto message = fill (tr ("Move \"{name}\" to Deleted sessions? You can restore it there, or delete it forever."),
                               { { "name", utf8 (currentSession->name) } });
    auto box = std::make_unique<juce::AlertWindow> (tr ("Delete the session"), message, juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (tr ("Delete"), kDeleteAnswer, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (tr ("Cancel"), kCancelAnswer, juce::KeyPress (juce::KeyPress::escapeKey));
    sessionBox.show (std::move (box), [this, id = currentSession->id] (int answer)
    {
        // The question was about one particular session. If it is no longer the open one, or a
        // capture has started, the answer is dropped.
        if (answer != kDeleteAnswer || ! hasLibrary() || ! currentSession || currentSession->id != id || refuseWhileCapturing())
            return;
        FailureBatch batch (*this);
        // Brings the header's list in line with sessions, so that the row worked out from the
        // header below can be used as an index into sessions.
        refreshSessions (false);

        const auto& list = header.sessionList();
        const auto row = vesk::sessions::rowAfterDelete (static_cast<int> (list.names.size()), list.current);
        std::optional<vesk::library::Id<vesk::library::SessionTag>> next;
        // The successor is kept by id, since the erase further down shifts the rows. With A, B and
        // C, deleting B and choosing row 2 keeps C's id, although C then sits in row 1.
        if (row && *row < static_cast<int> (sessions.size()))
            next = sessions[static_cast<std::size_t> (*row)].id;

        auto& library = libraryHold.store()->library;
        const auto trashed = library.guard ("The session was not deleted", [&library, id] { vesk::library::trashSession (library, id); });
        if (! trashed)
        {
            reportFailure (tr ("The session was not deleted"), trashed.failure());
            return;
        }
        // Cleared before the next session opens: openSession calls commitAuthor, which would
        // otherwise write a typed author to the session just trashed.
        currentSession.reset();
        std::erase_if (sessions, [id] (const vesk::library::Session& s) { return s.id == id; });
        // A new untitled session is made when there is no neighbour or when it cannot be opened,
        // so the pages are left without a session only if that fails as well.
        if (! next || *next == id || ! openSession (*next))
            createSession ({}, false);
        refreshSessions (true);
    }, this);
}
