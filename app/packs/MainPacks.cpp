/*
 * Ties the capture window to the pack maker and the dialog it shows. setUpPacks builds the maker
 * once with a set of callbacks, and must run before openPackMaker, which uses the maker unchecked.
 * Opening brings an existing window forward, or else keeps the maker's contents if they still fit
 * the current session, or else reads that session from the library and fills the dialog anew. The
 * preparedFor record decides between the last two, so whatever makes the contents stale has to
 * clear it.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/TakeTexts.h"
#include "app/packs/PackMaker.h"
#include "export/SourceOf.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace
{
constexpr juce::uint32 kPackWindowBackground = 0xff23252b;
constexpr int kTitleBarHeight = 30;
}

// PackMaker.h is included here, so the type is complete and the delete runs its destructor; a
// forward declaration alone would not be enough.
void CaptureComponent::PackMakerGone::operator() (vesk::ui::PackMaker* maker) const noexcept
{
    delete maker;
}

void CaptureComponent::setUpPacks()
{
    packMaker.reset (new vesk::ui::PackMaker (packHost()));
}

// The pointer reads null once the window has deleted itself. Deleting it takes the dialog out of
// its parent, which makes PackDialog call onClosed.
void CaptureComponent::closePackWindow()
{
    if (auto* window = packWindow.getComponent())
        delete window;
}

vesk::ui::PackMakerHost CaptureComponent::packHost()
{
    // The callbacks capture this and read the state when called, so the maker sees the session,
    // ticks and code of that moment, not those of set-up.
    vesk::ui::PackMakerHost host;
    host.library = [this] { return libraryHold.store(); };
    host.sessionId = [this]() -> std::optional<vesk::library::Id<vesk::library::SessionTag>>
    {
        if (! currentSession)
            return std::nullopt;
        return currentSession->id;
    };
    host.takeLabel = [] (const vesk::library::Take& take) { return juce::String::fromUTF8 (vesk::ui::takeLabel (take).c_str()); };
    host.micModelName = [this] (const std::optional<vesk::library::Id<vesk::library::MicModelTag>>& model) { return modelNameOf (model); };
    host.selection = [this] { return exportSelection(); };
    host.ratesLine = [this] { return ratesLine(); };
    host.busy = [this] { return captureRunning || engine.sweepRunning.load() || isUpdatePending(); };
    host.useSessionRig = [this] (long long takeId)
    {
        if (exportContext.applySessionRigToTake)
            exportContext.applySessionRigToTake (takeId);
    };
    host.authorSaved = [this] (const std::string& author)
    {
        // The session held in memory and the Export page both take the new author, or they would
        // go on showing the old one.
        if (currentSession)
            currentSession->author = author;
        exportTab.authorEditor.setText (juce::String::fromUTF8 (author.c_str()), juce::dontSendNotification);
    };
    host.exportCode = [this] { return exportContext.typedExportCode; };
    host.appVersion = std::string (kTakeAppVersion);
    return host;
}

juce::String CaptureComponent::ratesLine() const
{
    // Joins the texts of the ticked buttons. With two rates and no length ticked, the sentence
    // names both rates with a comma between and gives "none" for the lengths.
    const auto listOf = [] (std::initializer_list<const juce::ToggleButton*> toggles)
    {
        juce::StringArray ticked;
        for (const auto* t : toggles)
            if (t->getToggleState())
                ticked.add (t->getButtonText());
        return ticked.isEmpty() ? vesk::tr ("none") : ticked.joinIntoString (", ");
    };
    const auto rates = listOf ({ &exportTab.rate44k1, &exportTab.rate48k, &exportTab.rate96k });
    const auto lengths = listOf ({ &exportTab.length1024, &exportTab.length2048, &exportTab.length4096,
                                   &exportTab.length200ms, &exportTab.length500ms });
    return korvell::appkit::i18n::fill (vesk::tr ("Rates: {rates}. Lengths: {lengths}. As ticked on the Export page."),
                                        { { "rates", rates }, { "lengths", lengths } });
}

void CaptureComponent::openPackMaker()
{
    if (auto* window = packWindow.getComponent())
    {
        window->toFront (true);
        return;
    }
    if (! keepPackMaker())
        preparePackMaker();

    auto& dialog = packMaker->dialog;
    // The size is set before launch because the window fits itself to its content.
    dialog.setSize (vesk::ui::PackDialog::kWidth, vesk::ui::PackDialog::kHeight);
    juce::DialogWindow::LaunchOptions options;
    // The dialog is a member of the maker, so the window must not own it; closing the window
    // leaves the dialog and its fields in place.
    options.content.setNonOwned (&dialog);
    options.dialogTitle = vesk::tr ("Make pack");
    options.dialogBackgroundColour = juce::Colour (kPackWindowBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = this;
    packWindow = options.launchAsync();
    if (auto* window = packWindow.getComponent())
        window->centreAroundComponent (this, dialog.getWidth(), dialog.getHeight() + kTitleBarHeight);
}

bool CaptureComponent::keepPackMaker()
{
    auto& maker = *packMaker;
    // The order matters: preparedFor and currentSession are each tested before they are read
    // through. Both the library opening and the session id must match, so the same id under
    // another opening does not count.
    if (! maker.preparedFor || ! hasLibrary() || maker.preparedFor->libraryOpening != libraryHold.opening() || ! currentSession
        || currentSession->id != maker.preparedFor->session)
        return false;
    maker.dropRun();
    maker.dialog.setStatus ({}, true);
    maker.refresh();
    return true;
}

void CaptureComponent::forgetPackMaker()
{
    // The maker may not have been built yet. An open window stays as it is; only the next opening
    // prepares again.
    if (packMaker != nullptr)
        packMaker->preparedFor.reset();
}

void CaptureComponent::preparePackMaker()
{
    auto& maker = *packMaker;
    auto& dialog = maker.dialog;
    maker.dropRun();
    dialog.setStatus ({}, true);
    maker.source = {};
    dialog.setTakes ({});
    // Cleared before the first possible failure, so an early return leaves nothing to keep and the
    // next opening reads the session again.
    maker.preparedFor.reset();

    auto* store = libraryHold.store();
    if (store == nullptr || ! currentSession)
    {
        packMakerFailure (vesk::tr ("No session is open."));
        return;
    }
    auto read = vesk::packexport::sourceOf (store->library, currentSession->id);
    if (! read)
    {
        packMakerFailure (vesk::library::failureSentence (vesk::tr ("The session could not be read"), read.failure()));
        return;
    }
    maker.source = std::move (read.value());
    maker.applyExportCode (maker.source);
    maker.preparedFor = vesk::ui::PackMaker::Prepared { libraryHold.opening(), currentSession->id };

    const auto utf8 = [] (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); };
    const auto& card = maker.source.card;
    // The fields are filled without change messages, so the single validate at the end judges the
    // finished form instead of a half-filled one.
    dialog.title.setText (utf8 (vesk::ui::PackMaker::offeredTitle (maker.source)), false);
    dialog.author.setText (utf8 (maker.source.author), false);
    showPackLicence (card ? card->licence : std::string());
    dialog.credits.setText (card && card->credits ? utf8 (*card->credits) : juce::String(), false);
    dialog.notes.setText (card && card->notes ? utf8 (*card->notes) : juce::String(), false);
    maker.showTakes();
    maker.validate();
}

void CaptureComponent::packMakerFailure (const juce::String& sentence)
{
    auto& dialog = packMaker->dialog;
    packMaker->showTakes();
    dialog.setProblems ({});
    // Must follow setProblems, which enables the button when the list is empty, as it is here.
    dialog.button.setEnabled (false);
    dialog.setStatus (sentence, false);
}

void CaptureComponent::showPackLicence (const std::string& text)
{
    auto& dialog = packMaker->dialog;
    const auto licence = juce::String::fromUTF8 (text.c_str());
    dialog.licence.setText (licence, false);
    // Only an exact match selects a preset; one changed character gives 3, own words. Blank text
    // gives 0, nothing selected. The choice is set silently, so applyLicenceChoice does not run.
    int choice = 0;
    if (licence == vesk::ui::PackDialog::licenceText (2))
        choice = 2;
    else if (licence == vesk::ui::PackDialog::licenceText (1))
        choice = 1;
    else if (licence.trim().isNotEmpty())
        choice = 3;
    dialog.licenceChoice.setSelectedId (choice, juce::dontSendNotification);
}
