/*
 * Takes a pack file to an open session in two steps: a worker thread reads it, then the message
 * thread imports the result into the library and opens its session. A non-null packOpening marks
 * an opening in progress; openPackFile() sets it once the worker runs. The worker posts its
 * outcome to endPackOpening(), which joins the thread, clears packOpening and passes the outcome
 * to packOpened(). packsNoticePending carries the news that packs were switched on to whichever
 * message comes next.
 */
#include "app/shell/CaptureComponent.h"

#include "app/packs/PackMaker.h"
#include "app/packs/PackOpenWords.h"
#include "app/widgets/ProgressCard.h"
#include "model/PrivateTemp.h"
#include "export/OneLine.h"
#include "kit/appkit/Fill.h"
#include "model/DataFolder.h"
#include "model/Tr.h"
#include "persist/PackImport.h"
#include "report/PackPage.h"
#include "model/UserFolder.h"

#include <system_error>

// Opening a pack: the chooser, the one opening at a time behind its panel, the worker, the
// outcome applied on the message thread, and the opened pack's report.

namespace
{
using korvell::appkit::i18n::fill;
using vesk::tr;

constexpr const char* kReportFolder = "halcyra-reports";

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

// The reader's allowance for one opening; the cancel flag is the opening's own.
vesk::pack::ReadLimits openingLimits (const std::atomic<bool>* cancel)
{
    vesk::pack::ReadLimits limits;
    // This is 256 MiB.
    limits.maxBytes = 268435456;
    limits.workTicks = 300000;
    limits.openTicksPerObject = 8;
    limits.schemaTicksPerObject = 48;
    limits.openMillis = 5000;
    // The limits hold a pointer to the flag, not a copy. The flag lives in PackOpening, which
    // endPackOpening() frees only after the worker has been joined.
    limits.cancel = cancel;
    limits.log = CaptureComponent::packLog;
    return limits;
}

// Private folders of an opening go under the per-user root, where stale ones are swept; the
// system's temporary folder only when that root cannot be had (each folder is still 0700).
std::filesystem::path openingBase()
{
    if (const auto root = vesk::tmp::userRoot())
        return *root;
    // The overload with an error code doesn't throw; a failure becomes an empty path.
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path (error);
    return error ? std::filesystem::path {} : temp;
}
}

void CaptureComponent::setUpPackOpening()
{
    packOpenPanel.onCancel = [this]
    {
        // Cancelling only raises the flag. The panel stays up until the worker returns and its
        // outcome comes through endPackOpening() like any other.
        if (packOpening != nullptr)
            packOpening->cancel.store (true);
    };
    addChildComponent (packOpenPanel);
    header.onOpenPackReport = [this]
    {
        if (const auto problem = showPackReport(); problem.isNotEmpty())
            showStatus (problem);
    };
}

void CaptureComponent::openPackChooser()
{
    if (! hasLibrary() || refuseWhileCapturing())
        return;
    // The chooser is kept in a member because launchAsync() returns at once, and destroying the
    // object would take the dialog down with it.
    packChooser = std::make_unique<juce::FileChooser> (tr ("Open a pack"),
                                                       vesk::userFolder (juce::File::userDocumentsDirectory),
                                                       "*.cabpack;*.zip", true, false, nullptr);
    packChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();
        if (chosen == juce::File())
            return;
        later ([this, chosen] { openPackFile (chosen); });
    });
}

void CaptureComponent::openPackFile (const juce::File& file)
{
    // Asked again although the chooser asked before: a capture may have started, or the library
    // gone, while the dialog was up.
    if (! hasLibrary() || refuseWhileCapturing())
        return;
    if (packOpening != nullptr)
    {
        showMessage (tr ("A pack is being opened: wait for it, then open the next one."));
        return;
    }
    if (! packsOn)
    {
        setPacksEnabled (true);
        // Set only when packs were off until now, so the notice isn't given to a user who already
        // had them on.
        packsNoticePending = true;
    }

    auto opening = std::make_unique<PackOpening>();
    packOpenPanel.setBounds (getLocalBounds());
    showPackOpenPanel (file.getFileName());

    // The weak reference is made here on the message thread; the worker just carries it, and it is
    // tested back on the message thread, where the component is used.
    juce::WeakReference<CaptureComponent> weak (this);
    auto path = vesk::appdata::pathString (file);
    try
    {
        // The worker gets a bare pointer to the opening. Moving the unique_ptr into packOpening
        // later doesn't move the object, so the pointer stays valid.
        opening->worker = std::thread (runPackWorker, weak, opening.get(), std::move (path));
    }
    catch (const std::system_error& e)
    {
        // No thread, no outcome: the panel would stay up and hold the window.
        packOpenPanel.setVisible (false);
        showPacksNotice();
        packLog ("pack: " + file.getFileName().toStdString() + " not opened: the opening could not start: " + e.what());
        vesk::pack::Refusal refusal;
        showPackRefusal (vesk::packopen::whyText (static_cast<int> (vesk::packopen::Stage::refused), refusal),
                         file.getFileName().toStdString());
        return;
    }
    // Stored only once the thread runs, so a failed start doesn't block the next opening. The
    // outcome can't arrive before this line, since it waits for the message thread, which is busy
    // here.
    packOpening = std::move (opening);
}

void CaptureComponent::showPackOpenPanel (const juce::String& name)
{
    packOpenPanel.fileName.setText (name, juce::dontSendNotification);
    vesk::ui::progresscard::showReady (packOpenPanel.cancelButton);
    packOpenPanel.setVisible (true);
    packOpenPanel.toFront (true);
    if (isShowing())
        packOpenPanel.grabKeyboardFocus();
}

void CaptureComponent::runPackWorker (juce::WeakReference<CaptureComponent> weak, PackOpening* opening, std::string path)
{
    const auto limits = openingLimits (&opening->cancel);
    // callAsync() stores its callable in a std::function, which must be copyable. The shared
    // pointer lets the outcome be carried without copying it and moved out at the end.
    auto outcome = std::make_shared<vesk::packopen::Outcome> (vesk::packopen::open (path, openingBase(), limits));
    juce::MessageManager::callAsync ([weak, outcome]
    {
        if (auto* component = weak.get())
            component->endPackOpening (std::move (*outcome));
    });
}

void CaptureComponent::endPackOpening (vesk::packopen::Outcome outcome)
{
    if (packOpening != nullptr)
    {
        // The join comes before the reset, because destroying a std::thread that is still joinable
        // ends the program. The wait is short: posting the outcome is the worker's last act.
        if (packOpening->worker.joinable())
            packOpening->worker.join();
        packOpening.reset();
    }
    packOpened (std::move (outcome));
    // A refusal's box is answered first: the next pack held for the start opens after it.
    if (! heldPacks.empty() && packAlertBox.window() == nullptr)
        later ([this] { openNextHeldPack(); });
}

void CaptureComponent::packOpened (vesk::packopen::Outcome outcome)
{
    using vesk::pack::RefusalKind;
    packOpenPanel.setVisible (false);

    if (outcome.pack)
    {
        // The state may have changed during the read. The outcome is then dropped, and the pending
        // notice with it, so it doesn't turn up beside a later, unrelated message.
        if (! hasLibrary() || refuseWhileCapturing())
        {
            packsNoticePending = false;
            return;
        }
        auto& library = libraryHold.store()->library;
        const auto& verified = *outcome.pack;
        auto imported = library.guard (vesk::library::kOpenPackAction, [&]
        {
            return vesk::library::importPack (library, verified.contents, verified.seal, outcome.fileName);
        });
        if (! imported)
        {
            showPacksNotice();
            const auto& failure = imported.failure();
            packLog (vesk::packopen::notTakenLine (outcome, failure));
            const bool rule = failure.kind == vesk::library::FailureKind::invalid || failure.kind == vesk::library::FailureKind::rule;
            showPackRefusal (rule ? tr ("the pack breaks one of the library's rules") : vesk::library::failureReason (failure.kind),
                             outcome.fileName);
            return;
        }

        const auto [session, openedBefore] = imported.value();
        if (! openedBefore)
            loadRigLists();
        loadSessions();
        if (! openSession (session))
        {
            // The loaded list holds the pack's session now: the rows must show it, or a click on
            // a row would open another session than the one it names.
            refreshSessions (false);
            return;
        }
        pages.show (mixPage);

        const char* line = "The pack is open as the session \"{name}\".";
        // The opened session's takes are compared with the pack's: 3 left of 5 gives the text
        // about deleted takes, 5 of 5 the plain one.
        if (openedBefore)
            line = takes.size() < verified.contents.takes.size()
                       ? "This pack was opened before: its session \"{name}\" is open, without the takes deleted from it. "
                         "To bring the pack in afresh, delete that session first."
                       : "This pack was opened before: its session \"{name}\" is open.";
        const auto name = currentSession ? utf8 (currentSession->name) : juce::String();
        showStatus (packsOnNotice (fill (tr (line), { { "name", name } })));
        return;
    }

    // A cancelled opening gets a status line and no alert box. A pack that was read before the
    // flag took effect has been handled above and opens as usual.
    if (outcome.stage == static_cast<int> (vesk::packopen::Stage::refused) && outcome.refusal.kind == RefusalKind::cancelled)
    {
        showStatus (packsOnNotice (tr ("The pack was not opened: the opening was cancelled.")));
        return;
    }

    showPacksNotice();
    packLog (vesk::packopen::notOpenedLine (outcome));
    showPackRefusal (vesk::packopen::whyText (outcome.stage, outcome.refusal), outcome.fileName);
}

juce::String CaptureComponent::packsOnNotice (const juce::String& text)
{
    // Reading the flag also clears it, so the notice is given once, by whichever message comes
    // first.
    const bool pending = std::exchange (packsNoticePending, false);
    if (! pending)
        return text;
    const auto notice = tr ("Guitarist's packs are on now (Setup): Make pack... is on the Export page.");
    return text.isEmpty() ? notice : text + " " + notice;
}

void CaptureComponent::showPacksNotice()
{
    // With nothing pending the text comes back empty, and the status line keeps what it shows.
    if (const auto notice = packsOnNotice ({}); notice.isNotEmpty())
        showStatus (notice);
}

void CaptureComponent::showPackRefusal (const juce::String& words, const std::string& fileName)
{
    // The full stop is added here, so the words passed in must come without one.
    packAlertBox.show (vesk::ui::makeAlert (tr ("The pack was not opened"), words + ".\n\n" + utf8 (fileName),
                                            { { tr ("OK"), 0 } }, this),
                       [this] (int) { later ([this] { openNextHeldPack(); }); }, this);
}

juce::String CaptureComponent::showPackReport()
{
    if (! hasLibrary() || ! currentSession)
        return tr ("No session is open.");
    auto model = vesk::library::packReportSource (libraryHold.store()->library, currentSession->id);
    if (! model)
        return vesk::library::failureSentence (tr (vesk::library::kPackReportAction.data()), model.failure());

    const auto html = vesk::report::packHtml (model.value(), packMaker->reportLook());
    // The report goes under the per-user root, never to a predictable path in the shared folder.
    const auto root = vesk::tmp::userRoot();
    const auto notWritten = tr ("The pack's report could not be written to the temp folder.");
    if (! root)
        return notWritten;
    const juce::File folder (utf8 ((*root / kReportFolder).string()));
    if (! folder.createDirectory())
        return notWritten;
    const auto file = folder.getChildFile (utf8 (vesk::oneLine (model.value().card.title) + " report.html"));
    // The two false arguments give UTF-8 without a byte order mark, and the null line ending
    // leaves the line breaks as they are. A report with the same title is overwritten.
    if (! file.replaceWithText (utf8 (html), false, false, nullptr))
        return notWritten;
    // openInBrowser, when set, takes the place of the system's own way of opening the file.
    if (! (openInBrowser ? openInBrowser (file) : file.startAsProcess()))
        return tr ("The pack's report could not be opened in the browser.");
    return {};
}
