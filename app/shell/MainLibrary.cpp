#include "app/shell/CaptureComponent.h"

#include "app/shell/LibraryFault.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/RecentLibraries.h"
#include "model/UserFolder.h"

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
    const auto start = vesk::library::LibraryInUse::startLibrary (update.settings, defaultLibraryPath.string());
    libraryHold.openAtStartUp (start.path, start.mode);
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
    juce::Thread::launch ([weak, remembered = std::move (remembered)]
    {
        auto existing = vesk::library::existingRecents (remembered);
        juce::MessageManager::callAsync ([weak, remembered, existing = std::move (existing)]
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            self->recentPaths = remembered;
            self->recentExisting = existing;
            self->recentCheckRunning = false;
            if (std::exchange (self->recentCheckAgain, false))
                self->checkRecents();
        });
    });
}

void CaptureComponent::showLibraryFault()
{
    header.setEnabled (false);
    pages.setEnabled (false);
    navChain.setEnabled (false);

    const auto& fault = libraryHold.fault();
    auto box = std::make_unique<juce::AlertWindow> ("Halcyra", vesk::libraryfault::text (fault, libraryHold.faultPath()),
                                                    juce::MessageBoxIconType::WarningIcon, this);
    box->addButton (vesk::tr ("Choose another..."), kChooseAnother);
    if (vesk::libraryfault::offersDefault (fault, libraryHold.faultPath(), defaultLibraryPath))
        box->addButton (vesk::tr ("Use the default library"), kUseDefault);
    box->addButton (vesk::tr ("Quit"), kQuit);

    libraryBox.show (std::move (box), [this] (int answer)
    {
        if (answer == kChooseAnother)
            chooseAnotherLibrary();
        else if (answer == kUseDefault)
        {
            if (libraryHold.openLibraryAt (defaultLibraryPath.string(), vesk::library::transfer::OpenMode::defaultPath))
                libraryOpenedAfterFault();
            else
                showLibraryFault();
        }
        else if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::JUCEApplicationBase::quit();
    }, this);
}

void CaptureComponent::chooseAnotherLibrary()
{
    libraryChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Open another library"),
                                                          vesk::userFolder (juce::File::userDocumentsDirectory),
                                                          "*.cablibrary;*.db");
    juce::Component::SafePointer<CaptureComponent> safe (this);
    libraryChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe] (const juce::FileChooser& chooser)
    {
        auto* self = safe.getComponent();
        if (self == nullptr)
            return;
        const auto chosen = chooser.getResult();
        // Without a library the window has nothing to offer: the question comes back until one opens.
        if (chosen != juce::File() && self->libraryHold.openLibraryAt (chosen.getFullPathName().toStdString(),
                                                                       vesk::library::transfer::OpenMode::chosen))
            self->libraryOpenedAfterFault();
        else
            self->showLibraryFault();
    });
}

void CaptureComponent::libraryOpenedAfterFault()
{
    rememberLibrary();
    openFirstSession();
    showSessionsInHeader();
    loadDiSamples();
    fillSamplePicker ({});
    checkRecents();
    header.setEnabled (true);
    pages.setEnabled (true);
    navChain.setEnabled (true);
    afterFirstShow();
}

void CaptureComponent::afterFirstShow()
{
    if (! hasLibrary())
    {
        showLibraryFault();
        return;
    }

    // The start-up library's pages are read on a thread of their own; it takes no write meanwhile,
    // and none at all when the check fails.
    if (auto due = libraryHold.startContentCheck())
    {
        juce::WeakReference<CaptureComponent> weak (this);
        juce::Thread::launch ([weak, due = *due]
        {
            auto verdict = vesk::library::LibraryInUse::runContentCheck (due);
            juce::MessageManager::callAsync ([weak, due, verdict = std::move (verdict)]
            {
                if (auto* self = weak.get(); self != nullptr && ! self->libraryHold.finishContentCheck (due, verdict))
                    self->showLibraryFault();
            });
        });
    }

    update.checker.autoCheck ({});
    openAudioDevice();
}

void CaptureComponent::openFirstSession()
{
    // The most recently opened session, or a first one for an empty library.
    currentSession.reset();
    loadSessions();
    if (sessions.empty() || ! openSession (sessions.front().id))
        createSession ({}, false);
}

void CaptureComponent::reportFailure (const juce::String& action, const vesk::library::Failure& failure)
{
    if (const auto sentence = failures.report (action, failure))
        showStatus (*sentence);
}

void CaptureComponent::showStatus (const juce::String& text)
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
        default: sessionTab.status.setText (text, juce::dontSendNotification); break;
    }
}

void CaptureComponent::flushStatus()
{
    if (const auto text = failures.flush())
        showStatus (*text);
}
