#include "app/shell/CaptureComponent.h"

#include "app/shell/LibraryFault.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/LaunchThread.h"
#include "persist/Opened.h"
#include "persist/RecentLibraries.h"

// The library's life cycle: the start library, the recent list, the fault box, the first session,
// and the failure lines every library operation reports.

namespace
{
// The library fault box's answers.
constexpr int kQuit = 0, kChooseAnother = 1, kUseDefault = 2;
}

bool CaptureComponent::hasLibrary() const noexcept
{
    return libraryHold.store() != nullptr;
}

void CaptureComponent::openStartLibrary()
{
    juce::WeakReference<CaptureComponent> weak (this);
    libraryHold.onSamplesRead = [weak]
    {
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* self = weak.get())
                self->samplesCheckDone();
        });
    };
    const auto start = vesk::library::LibraryInUse::startLibrary (update.settings, defaultLibraryPath.string());
    if (! rollBackAtStart (start))
        libraryHold.openAtStartUp (start.path, start.mode);
}

bool CaptureComponent::rollBackAtStart (const vesk::library::LibraryInUse::Start& start)
{
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::symlink_status (start.path, error))
        || ! std::filesystem::exists (std::filesystem::symlink_status (start.path + "-journal", error)))
        return false;

    auto progress = std::make_shared<vesk::library::transfer::RollBackRehearsal::Progress>();
    auto ended = std::make_shared<std::promise<void>>();
    auto endedFuture = ended->get_future();
    juce::WeakReference<CaptureComponent> weak (this);
    const bool launched = vesk::launchThread ([weak, progress, start, ended]
    {
        auto rolled = vesk::library::transfer::recoverJournal (start.path, progress.get());
        juce::MessageManager::callAsync ([weak, start, rolled = std::move (rolled)]
        {
            if (auto* self = weak.get())
                self->startRollBackDone (rolled, start);
        });
        ended->set_value();
    });
    if (! launched)
        return false;
    startRollBack = progress;
    startRollBackEnded = std::move (endedFuture);
    addChildComponent (rollBackPanel);
    rollBackPanel.onCancel = [progress] { progress->cancel = true; };
    rollBackPanel.begin (juce::File (juce::String::fromUTF8 (start.path.c_str())).getFileName());
    rollBackPanel.title.setText (vesk::tr ("Checking the library"), juce::dontSendNotification);
    placeExportPanel();
    return true;
}

void CaptureComponent::startRollBackDone (vesk::library::Result<vesk::library::transfer::ReadWhole> rolled,
                                          const vesk::library::LibraryInUse::Start& start)
{
    startRollBack.reset();
    rollBackPanel.setVisible (false);
    // The thread's rollback settled the journal: what SQLite left of it is not rehearsed again,
    // and a file its whole check read owes no second read.
    const bool opened = rolled ? libraryHold.openAtStartUp (start.path, start.mode, vesk::library::transfer::JournalBeside::settled,
                                                            rolled.value())
                               : (libraryHold.refuse (rolled.failure(), start.path), false);
    if (! opened)
    {
        // The library's box says why; the packs were for the library that was refused.
        heldPacks.clear();
        if (firstShown)
            showLibraryFault();
        return;
    }
    rememberLibrary();
    if (firstShown)
        resumeWithLibrary();
    else
    {
        header.setEnabled (true);
        pages.setEnabled (true);
        navChain.setEnabled (true);
        reloadLibraryView();
        checkRecents();
    }
    if (! heldPacks.empty())
        later ([this] { openNextHeldPack(); });
}

void CaptureComponent::openGivenPack (const juce::File& file)
{
    // Behind the packs still held, so that they open in the order given.
    if (startRollBack != nullptr || ! heldPacks.empty())
        heldPacks.push_back (file);
    else
        openPackFile (file);
}

void CaptureComponent::openNextHeldPack()
{
    if (heldPacks.empty() || packOpening != nullptr)
        return;
    const auto file = heldPacks.front();
    heldPacks.pop_front();
    openPackFile (file);
    // Refused before it began (no library, a capture to save): the rest would meet the same words.
    if (packOpening == nullptr)
        heldPacks.clear();
}

void CaptureComponent::samplesCheckDone()
{
    // A verdict that arrives before the window shows is shown with it (afterFirstShow).
    if (libraryHold.settleSamplesCheck() == vesk::library::LibraryInUse::SamplesCheck::failed && firstShown)
        showLibraryFault();
}

void CaptureComponent::rememberLibrary()
{
    auto& settings = update.settings;
    libraryHold.rememberPath (settings, defaultLibraryPath.string());

    vesk::settings::writeRecent (settings, vesk::library::pushRecent (recentLibraries(), libraryHold.path()));
    settings.saveIfNeeded();
}

void CaptureComponent::checkRecents()
{
    if (recentCheckRunning)
    {
        recentCheckAgain = true;
        return;
    }
    recentCheckRunning = true;

    juce::WeakReference<CaptureComponent> weak (this);
    auto remembered = recentLibraries();
    const auto probed = [weak] (std::vector<std::string> looked, std::vector<std::string> found)
    {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        self->recentPaths = std::move (looked);
        self->recentExisting = std::move (found);
        self->recentCheckRunning = false;
        if (std::exchange (self->recentCheckAgain, false))
            self->checkRecents();
    };
    const bool launched = vesk::launchThread ([probed, remembered]
    {
        auto existing = vesk::library::existingRecents (remembered);
        juce::MessageManager::callAsync ([probed, remembered, existing = std::move (existing)] { probed (remembered, existing); });
    });
    // A check that could not start decides nothing: the menu offers the list as it was, and the
    // next check may run.
    if (! launched)
        recentCheckRunning = false;
}

void CaptureComponent::showLibraryFault()
{
    header.setEnabled (false);
    pages.setEnabled (false);
    navChain.setEnabled (false);

    const auto& fault = libraryHold.fault();
    const auto named = libraryHold.faultPath().empty() ? libraryHold.path() : libraryHold.faultPath();
    // A damaged library read while in use stays open; the box speaks of the fault it shows, the
    // read's of that library or the latest failed opening's of the file it names.
    const bool damagedInUse = hasLibrary() && libraryHold.samplesCheck() == vesk::library::LibraryInUse::SamplesCheck::failed;
    const bool foundInUse = damagedInUse && libraryHold.faultFoundInUse();
    auto box = std::make_unique<juce::AlertWindow> (
        "Halcyra", foundInUse ? vesk::libraryfault::foundText (fault, named) : vesk::libraryfault::text (fault, named),
        juce::MessageBoxIconType::WarningIcon, this);
    box->addButton (vesk::tr ("Choose another..."), kChooseAnother);
    // The damaged library in use failed as well: when it is the default one, that is no way out.
    if (vesk::libraryfault::offersDefault (fault, named, defaultLibraryPath)
        && ! (damagedInUse && vesk::libraryfault::isDefaultLibrary (libraryHold.path(), defaultLibraryPath)))
        box->addButton (vesk::tr ("Use the default library"), kUseDefault);
    box->addButton (vesk::tr ("Quit"), kQuit);

    libraryBox.show (std::move (box), [this] (int answer) { later ([this, answer] { libraryFaultAnswer (answer); }); }, this);
}

void CaptureComponent::libraryFaultAnswer (int answer)
{
    if (answer == kChooseAnother)
        chooseLibraryFile ([this] (const juce::File& chosen) { faultFileChosen (chosen); });
    else if (answer == kUseDefault)
    {
        if (libraryHold.openLibraryAt (defaultLibraryPath.string(), vesk::library::transfer::OpenMode::defaultPath))
        {
            rememberLibrary();
            resumeWithLibrary();
        }
        else
            showLibraryFault();
    }
    else if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

void CaptureComponent::faultFileChosen (const juce::File& chosen)
{
    // Without a library the window has nothing to offer: the question comes back until one opens.
    if (chosen != juce::File()
        && libraryHold.openLibraryAt (chosen.getFullPathName().toStdString(), vesk::library::transfer::OpenMode::chosen))
    {
        rememberLibrary();
        resumeWithLibrary();
    }
    else
        showLibraryFault();
}

void CaptureComponent::resumeWithLibrary()
{
    libraryHold.forgetFaultPath();
    header.setEnabled (true);
    pages.setEnabled (true);
    navChain.setEnabled (true);
    reloadLibraryView();
    checkRecents();
    afterFirstShow();
}

void CaptureComponent::afterFirstShow()
{
    firstShown = true;
    // The start's rollback answers once it is over.
    if (startRollBack != nullptr)
        return;
    if (! hasLibrary() || libraryHold.samplesCheck() == vesk::library::LibraryInUse::SamplesCheck::failed)
    {
        showLibraryFault();
        return;
    }
    update.checker.autoCheck ({});
    openAudioDevice();
}

void CaptureComponent::openFirstSession()
{
    // The most recently opened session, or a first one for an empty library.
    currentSession.reset();
    loadSessions();
    if (! sessions.empty() && openSession (sessions.front().id))
        return;
    createSession ({}, false);
}

void CaptureComponent::reportFailure (const juce::String& action, const vesk::library::Failure& failure, const juce::String& note)
{
    if (const auto sentence = failures.report (action, failure))
        showStatus (note.isEmpty() ? *sentence : *sentence + " " + note);
}

void CaptureComponent::showStatus (const juce::String& text, bool success)
{
    switch (pages.shownIndex())
    {
        case capturePage: setCaptureStatus (text, false); break;
        case mixPage:
            mixStatus = text;
            reviewTab.hintLabel.setText (text, juce::dontSendNotification);
            break;
        case exportPage: exportTab.status.setText (text, juce::dontSendNotification); break;
        // The Session page, also for an index outside the four pages.
        default: sessionTab.showStatus (text, success); break;
    }
}

void CaptureComponent::flushStatus()
{
    if (const auto text = failures.flush())
        showStatus (*text);
}
