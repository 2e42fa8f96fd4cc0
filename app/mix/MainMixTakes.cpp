/*
 * Connects the take row's controls and runs what they start: bringing IR files into the take in
 * view or a new one, making an empty IR mix, and renaming or cloning a take. The prompts and the
 * file chooser answer later, so their callbacks hold a weak reference, and the library is checked
 * again before it is written. After a successful write the take or the take list is loaded again
 * from the library instead of being edited in place. A refused write is reported and ends the
 * action there.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/TakeTexts.h"
#include "app/shell/Navigation.h"
#include "audio/IrImport.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "kit/appkit/Utf8Text.h"
#include "model/PageRule.h"
#include "model/Tr.h"
#include "persist/CloneName.h"
#include "persist/ImportedTake.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"
#include "persist/NameLimit.h"

// The Mix page's take row: the chooser, the bin, "Rename", "Clone take...", the new IR mix and
// "+ IRs" with the IR files they bring in.

namespace
{

// Milliseconds since the start of 1970, UTC, as stored in capturedAt.
std::int64_t nowMs()
{
    return juce::Time::currentTimeMillis();
}

// The source text alone decides this. It settles whether imported files join the take in view or
// make a new one, and it shapes the name offered for a clone.
bool isIrMix (const vesk::library::Take& take)
{
    return take.source == "file_import";
}
}

void CaptureComponent::wireTakeRow()
{
    reviewTab.takePicker.onChange = [this] { openTakeAt(); };
    reviewTab.deleteTakeButton.onClick = [this] { deleteTake(); };
    reviewTab.renameTakeButton.onClick = [this] { renameTake(); };
    reviewTab.cloneTakeButton.onClick = [this] { cloneTake(); };
    reviewTab.newIrMixButton.onClick = [this] { newIrMix(); };
    reviewTab.addIrsButton.onClick = [this] { addIrFiles(); };
    reviewTab.addIrButton.onClick = [this] { addIrFiles(); };
    reviewTab.onTypedNote = [this] (const juce::String& note) { showMixStatus (note); };
}

// The text is kept in mixStatus besides the label, because a later successful rename looks at how
// it begins to decide whether to clear it. An empty text clears both.
void CaptureComponent::showMixStatus (const juce::String& text)
{
    mixStatus = text;
    reviewTab.hintLabel.setText (text, juce::dontSendNotification);
}

// Moves to another page when the one shown is not allowed in the present state. A page that may
// stay is not shown again.
void CaptureComponent::showAllowedPage()
{
    const int state = navState();
    const int shown = pages.shownIndex();
    const int allowed = vesk::pagerule::allowedPage (shown, (state & vesk::nav::kRigBit) != 0, (state & vesk::nav::kTakesBit) != 0);
    if (allowed != shown)
        pages.show (allowed);
}

void CaptureComponent::addIrFiles()
{
    if (! irImportOn || ! hasLibrary() || ! currentSession)
        return;
    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    const bool irMix = inView && isIrMix (takes[static_cast<std::size_t> (takeIndex)]);
    // The limit is tested here for an IR mix alone, before the chooser opens. With another kind of
    // take in view the files go to a new mix, so its channel count does not matter.
    if (irMix && static_cast<std::int64_t> (takeChannels.size()) >= vesk::library::kMostImportedIrs)
    {
        showMixStatus (korvell::appkit::fromUtf8 (vesk::irimport::fullMixStatus()));
        return;
    }

    const auto title = vesk::irimport::chooserTitle (vesk::irimport::importModeFor (irMix));
    // Held in a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    irChooser = std::make_unique<juce::FileChooser> (korvell::appkit::fromUtf8 (title), juce::File(),
                                                     vesk::irimport::kChooserPatterns, true, false, nullptr);
    juce::WeakReference<CaptureComponent> weak (this);
    irChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::canSelectMultipleItems,
                            [weak] (const juce::FileChooser& chooser)
    {
        if (weak.get() == nullptr)
            return;
        weak->importIrs (chooser.getResults());
        // Runs after the import, which may have changed the takes the page rule depends on.
        weak->showAllowedPage();
    });
}

// Files are first planned against a starting point, then copied into the library's own form, and
// written in one call: either added to the IR mix in view or stored as a new take.
void CaptureComponent::importIrs (const juce::Array<juce::File>& files)
{
    // A cancelled chooser gives an empty list and leaves the status as it was. Library and session
    // are tested again because they may have closed while it was open.
    if (files.isEmpty() || ! hasLibrary() || ! currentSession)
        return;
    auto& library = libraryHold.store()->library;

    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    // Decided from the take in view now, which need not be the one that set the chooser's title.
    const auto mode = vesk::irimport::importModeFor (inView && isIrMix (takes[static_cast<std::size_t> (takeIndex)]));
    auto start = vesk::irimport::newMixStart();
    if (mode == vesk::irimport::ImportMode::addToMix)
    {
        // New files are aligned onto the IR mix's first IR, as the take in view holds it.
        start = vesk::irimport::addStart (takeChannels.size(), channelIrs, takeRate);
    }

    // The planner gets the known microphone models by id and name, and may answer with one of
    // these ids for a file.
    std::vector<vesk::irimport::CatalogueModel> catalogue;
    for (const auto& model : micModels)
        catalogue.push_back ({ model.id, model.name });
    const std::vector<juce::File> chosen (files.begin(), files.end());
    const auto plan = vesk::irimport::planImport (formats, chosen, start, catalogue);

    std::vector<vesk::library::ImportedIr> irs;
    for (const auto& planned : plan.irs)
    {
        vesk::library::ImportedIr ir;
        ir.fileName = planned.fileName;
        // Without a model from the plan, the placement keeps its default.
        if (planned.micModel)
            ir.placement.micModel = vesk::library::Id<vesk::library::MicModelTag> { *planned.micModel };
        ir.samples = planned.samples;
        irs.push_back (std::move (ir));
    }
    // The library takes a whole number, so the planned rate is rounded, not cut: 47999.6 becomes
    // 48000.
    const auto rate = static_cast<std::int32_t> (std::lround (plan.targetRate));

    // When no file could be used, neither branch runs: no take is made or changed, and the status
    // below still reports what was skipped.
    if (! irs.empty() && mode == vesk::irimport::ImportMode::addToMix)
    {
        const auto take = takes[static_cast<std::size_t> (takeIndex)].id;
        const auto added = vesk::library::addIrsToTake (library, irs, take, rate);
        if (! added)
        {
            reportFailure (vesk::tr (vesk::library::kAddIrsAction.data()), added.failure());
            return;
        }
        // Loads the same take again, so that the channels in memory include the added IRs.
        loadTake (takeIndex);
    }
    else if (! irs.empty())
    {
        vesk::library::ImportedTake imported;
        imported.capturedAt = nowMs();
        imported.appVersion = kTakeAppVersion;
        imported.sampleRate = rate;
        imported.irs = std::move (irs);
        const auto made = vesk::library::insertImportedTake (library, imported, currentSession->id);
        if (! made)
        {
            reportFailure (vesk::tr (vesk::library::kImportIrsAction.data()), made.failure());
            return;
        }
        // The list is loaded first, so that the new take is in it when openTakeById looks for its
        // id.
        loadTakeList (std::nullopt, false);
        openTakeById (made.value().id);
    }

    refreshExportReadiness();
    // Counts plan.irs and not irs, which has been moved from when a new take was made.
    showMixStatus (korvell::appkit::fromUtf8 (vesk::irimport::importStatus (mode, plan.irs.size(), plan.skipped)));
}

// Shared by making, renaming and cloning takes. A rule failure gets the name limit in words,
// worked out from the trimmed name; other kinds of failure pass an empty text.
void CaptureComponent::reportNameFailure (const juce::String& action, const vesk::library::Failure& failure, const juce::String& name,
                                          vesk::library::NameOf what, const juce::String& note)
{
    // The library's rule refuses the name; the limit in words tells which rule, and what to do.
    const auto limit = failure.kind == vesk::library::FailureKind::rule ? vesk::library::nameLimitReason (name.trim(), what) : juce::String {};
    // The report may give no sentence, and then the status stays as it is. A note, if there is
    // one, follows after a space.
    if (const auto sentence = failures.report (action, failure, limit))
        showStatus (note.isEmpty() ? *sentence : *sentence + " " + note);
}

void CaptureComponent::newIrMix()
{
    if (! hasLibrary() || ! currentSession)
        return;
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (vesk::tr ("New IR mix name"), {}, [weak] (const juce::String& typed)
    {
        auto* self = weak.get();
        if (self == nullptr || ! self->hasLibrary() || ! self->currentSession)
            return;
        // The list of IRs and the sample rate keep their defaults: the take starts without files,
        // and addIrFiles can fill it later.
        vesk::library::ImportedTake imported;
        imported.capturedAt = nowMs();
        imported.appVersion = kTakeAppVersion;
        // Trimmed before it is stored, so spaces around the name are not kept.
        imported.name = typed.trim().toStdString();
        auto& library = self->libraryHold.store()->library;
        const auto made = vesk::library::insertImportedTake (library, imported, self->currentSession->id);
        if (! made)
        {
            self->reportNameFailure (vesk::tr ("The IR mix was not made"), made.failure(), typed, vesk::library::NameOf::take);
            return;
        }
        self->loadTakeList (std::nullopt, false);
        self->openTakeById (made.value().id);
        self->refreshExportReadiness();
        self->showMixStatus (korvell::appkit::fromUtf8 (vesk::irimport::emptyMixStatus (self->irImportOn)));
    }, this, true);
}

void CaptureComponent::renameTake()
{
    if (takeIndex < 0 || takeIndex >= static_cast<int> (takes.size()) || ! hasLibrary())
        return;
    // A copy, not a reference: the callback needs the id after takes may have been loaded anew. A
    // take without a name opens the prompt empty.
    const auto take = takes[static_cast<std::size_t> (takeIndex)];
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (vesk::tr ("Take name"), korvell::appkit::fromUtf8 (take.name.value_or ("")),
                                              [weak, take] (const juce::String& typed)
    {
        auto* self = weak.get();
        if (self == nullptr || ! self->hasLibrary())
            return;
        auto& library = self->libraryHold.store()->library;
        const auto renamed = vesk::library::renameTake (library, take.id, typed.toStdString());
        if (! renamed)
        {
            self->reportNameFailure (vesk::tr (vesk::library::kRenameTakeAction.data()), renamed.failure(), typed, vesk::library::NameOf::take);
            return;
        }
        // The rename went in: an earlier refusal of one no longer holds.
        if (self->mixStatus.startsWith (vesk::tr (vesk::library::kRenameTakeAction.data()) + ":"))
            self->showMixStatus ({});
        // The chooser shows the new name; the mixer keeps what it shows.
        self->loadTakeList (take.id, true);
        self->refreshExportReadiness();
    }, this, true);
}

void CaptureComponent::cloneTake()
{
    if (takeIndex < 0 || takeIndex >= static_cast<int> (takes.size()) || ! hasLibrary())
        return;
    const auto take = takes[static_cast<std::size_t> (takeIndex)];
    // The patterns are translated here with {name} and {n} still in them, for defaultCloneName to
    // fill from the take. The result is a suggestion the user can type over.
    const auto proposed = vesk::library::defaultCloneName (take.name, isIrMix (take), take.number,
                                                           vesk::tr ("{name} (copy of {n})").toStdString(),
                                                           vesk::tr ("Copy of {n}").toStdString(), vesk::tr ("IR mix").toStdString());
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (vesk::tr ("Clone the take"), korvell::appkit::fromUtf8 (proposed),
                                              [weak, take] (const juce::String& typed)
    {
        auto* self = weak.get();
        if (self == nullptr || ! self->hasLibrary())
            return;
        // The clone carries what the mixer shows: an unsaved change of the source is saved first,
        // and the clone goes on whether that save worked or not.
        const bool sourceInView = self->takeIndex >= 0 && self->takeIndex < static_cast<int> (self->takes.size())
                                  && self->takes[static_cast<std::size_t> (self->takeIndex)].id == take.id;
        // flushMix may be unset, so it is tested before the call. An empty answer means there is
        // nothing to report; other text is shown as the status.
        if (sourceInView && self->exportContext.flushMix)
            if (const auto unsaved = self->exportContext.flushMix(); unsaved.isNotEmpty())
                self->showStatus (unsaved);

        auto& library = self->libraryHold.store()->library;
        const auto cloned = vesk::library::cloneTake (library, take.id, typed.toStdString());
        if (! cloned)
        {
            self->reportNameFailure (vesk::tr (vesk::library::kCloneTakeAction.data()), cloned.failure(), typed, vesk::library::NameOf::take);
            return;
        }
        // The order counts: loadTake uses takeIndex as the list load leaves it. Unlike a rename,
        // which keeps the mixer as it is, a clone is loaded into view.
        self->loadTakeList (cloned.value().id, true);
        self->loadTake (self->takeIndex);
        self->fillTakeSelector();
        self->refreshExportReadiness();
    }, this, true);
}
