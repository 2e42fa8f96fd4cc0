/*
 * Drives the Export page: it wires the widgets, decides which exports are open and runs them.
 * refreshExportContext() copies the take in view and the session's takes into exportContext, and
 * the checks, texts and exports read that copy, so it has to be up to date before them.
 * exportState() gates the buttons, and the clicks ask it again. Both the folder export and the
 * bundle write their files through exportTake(), which leaves the sentence for a failed read in
 * exportReadFailure. The outcome goes to the status line, with the reveal button when there is
 * something to open.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/TakeTexts.h"
#include "model/PrivateTemp.h"
#include "app/widgets/CaptureUi.h"
#include "export/CabFormRig.h"
#include "export/ExportCab.h"
#include "export/ExportWords.h"
#include "export/FolderItems.h"
#include "export/TakeExport.h"
#include "export/TakeRig.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/ChannelQueries.h"
#include "persist/RigQueries.h"
#include "report/SessionBundle.h"
#include "model/UserFolder.h"

using korvell::appkit::i18n::fill;

// The click handlers for the three kinds ask exportState() again, because things may have changed
// since the buttons were last enabled. Any state but 0 redraws the page, which then shows the
// reason, and starts nothing.
void CaptureComponent::wireExportPage()
{
    exportTab.kindButtons[vesk::irFiles].setButtonText (vesk::tr ("Export to folder..."));
    exportTab.kindButtons[vesk::bundle].setButtonText (vesk::tr ("Export bundle..."));
    exportTab.kindButtons[vesk::pack].setButtonText (vesk::tr ("Make pack..."));
    exportTab.kindButtons[vesk::irFiles].onClick = [this] { startTakeExport(); };
    exportTab.kindButtons[vesk::pack].onClick = [this]
    {
        if (exportState (vesk::pack) != 0)
            refreshExportPage();
        else
        {
            // A cab name still being typed names the pack's files as the preview showed them.
            saveCabName();
            openPackMaker();
        }
    };
    exportTab.kindButtons[vesk::bundle].onClick = [this]
    {
        if (exportState (vesk::bundle) != 0)
            refreshExportPage();
        else
            exportBundle();
    };
    auto& packButton = exportTab.kindButtons[vesk::pack];
    packButton.setColour (juce::TextButton::buttonColourId, korvell::appkit::brand::violet.darker (0.2f));
    packButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    packButton.setTooltip (vesk::tr ("The session's captured takes as a guitarist's pack: one zip with the IRs, the report, the "
                                     "licence and a .cabpack the app opens to mix them."));
    exportTab.prevNext.setPages (vesk::tr ("Mix"), {});
    exportTab.prevNext.prev.onClick = [this] { pages.show (mixPage); };
    exportTab.gateList.onUseCurrentRig = [this] (long long takeId) { applySessionRigToTake (takeId); };

    exportTab.authorEditor.onTextChange = [this] { authorChanged(); };
    exportTab.codeEditor.onTextChange = [this] { saveExportCode(); };
    // Typing only redraws the preview. The name goes to the library on Return or when the focus
    // leaves, not at each key.
    exportTab.cabEditor.onTextChange = [this] { refreshNamesPreview(); };
    exportTab.cabEditor.onReturnKey = [this] { saveCabName(); };
    exportTab.cabEditor.onFocusLost = [this] { saveCabName(); };
    // Fills the code field from the settings. The field is set without a notification, so this
    // stores nothing.
    refreshExportCode();
}

// The label reacts only to a text that differs from the one it shows. A new line updates the
// tooltip and lays the page out again before this returns.
void CaptureComponent::showExportStatus (const juce::String& text)
{
    exportTab.status.setText (text, juce::sendNotificationSync);
}

// Gathers what can be read and leaves the verdict to vesk::checkRig(). A failed read sets
// readFailed and the rest is still gathered; a missing library counts as a failed read. A take
// that names no rig leaves read.rig empty without setting readFailed, so "none stated" and "could
// not be read" stay apart.
vesk::RigCheck CaptureComponent::checkTakeRig (const vesk::library::Take& take, const std::optional<vesk::library::Rig>& formRig)
{
    vesk::TakeRig read;
    read.notCapture = ! vesk::isCapture (take);
    if (! hasLibrary())
    {
        read.readFailed = true;
        return vesk::checkRig (read, formRig);
    }

    auto& library = libraryHold.store()->library;
    auto channels = library.guard ("The take's channels could not be read",
                                   [&library, &take] { return vesk::library::readChannels (library, take.id); });
    if (channels)
        read.channels = std::move (channels.value());
    else
        read.readFailed = true;

    if (take.rig)
    {
        auto rig = vesk::library::guardedReadRig (library, *take.rig, "The rig could not be read");
        if (rig)
            read.rig = std::move (rig.value());
        else
            read.readFailed = true;
    }
    return vesk::checkRig (read, formRig);
}

// Gives nothing when there is no library or session, when the read fails and when the session has
// no rig. Callers cannot tell these cases apart, and the failure is not reported.
std::optional<vesk::library::Rig> CaptureComponent::sessionRig()
{
    if (! hasLibrary() || ! currentSession)
        return std::nullopt;
    auto& library = libraryHold.store()->library;
    const auto session = currentSession->id;
    auto read = library.guard ("The session's rig could not be read",
                               [&library, session] { return vesk::library::sessionRig (library, session); });
    // Two layers are tested: whether the read worked, and whether it found a rig.
    if (! read || ! read.value())
        return std::nullopt;
    return read.value()->second;
}

// The result runs parallel to exportContext.sessionTakes: checks[i] belongs to sessionTakes[i],
// and exportBundle() relies on that. It is empty without a library or session. The session's rig
// is read once, before the loop, as it is the same for each take.
std::vector<vesk::RigCheck> CaptureComponent::checkAllTakes()
{
    std::vector<vesk::RigCheck> checks;
    if (! hasLibrary() || ! currentSession)
        return checks;
    const auto form = sessionRig();
    for (const auto& take : exportContext.sessionTakes)
        checks.push_back (checkTakeRig (take, form));
    return checks;
}

// An empty string means that nothing holds the take back. It is also empty when no IRs are loaded,
// so that case needs its own test, as in exportDeliverables(). A take that cannot be identified
// counts as held back.
juce::String CaptureComponent::heldBackReason()
{
    if (! exportContext.irsLoaded)
        return {};
    if (! hasLibrary() || ! exportContext.takeInView)
        return vesk::tr ("the take in view could not be identified - open it again");
    const auto check = checkTakeRig (*exportContext.takeInView, sessionRig());
    return vesk::isHeldBack (check) ? vesk::heldBackLine (exportContext.takeLabel, check) : juce::String();
}

// Returns 0 when the kind can be exported, otherwise the number of the reason that
// refreshExportPage() puts into words. It only collects the inputs; vesk::exportState() chooses
// between them.
unsigned CaptureComponent::exportState (int kind)
{
    vesk::ExportStateInputs in;
    in.takeIdentified = hasLibrary() && exportContext.takeInView.has_value();
    in.nothingLoaded = ! exportContext.irsLoaded;
    in.noTakes = ! currentSession || exportContext.sessionTakes.empty();
    // Takes imported from a file do not count as captured: five takes, two of them with the source
    // "file_import", give 3.
    for (const auto& take : exportContext.sessionTakes)
        in.capturedTakes += take.source != "file_import" ? 1 : 0;
    // The reason reads the library: only the kinds that can be held back ask for it.
    if ((kind == vesk::irFiles && ! in.nothingLoaded && in.takeIdentified)
        || (kind == vesk::bundle && ! in.noTakes && ! in.nothingLoaded && in.takeIdentified))
        in.heldBack = heldBackReason().isNotEmpty();
    return vesk::exportState (kind, in);
}

void CaptureComponent::refreshExportPage()
{
    // Indexed by kind, so the order has to match the values of irFiles, bundle and pack, as it
    // does for kindButtons and kindLabels.
    static constexpr std::array<const char*, 3> readyLines {
        "IR files: every mic and the mix, at each rate and length ticked above",
        "one zip: the same files plus the report of where every mic stood",
        "a .cabpack for a guitarist: the takes and mixes to open in Halcyra",
    };
    for (int kind = vesk::irFiles; kind <= vesk::pack; ++kind)
    {
        const auto state = exportState (kind);
        auto& button = exportTab.kindButtons[static_cast<std::size_t> (kind)];
        auto& label = exportTab.kindLabels[static_cast<std::size_t> (kind)];
        button.setEnabled (state == 0);

        juce::String text;
        switch (state)
        {
            case 0: text = vesk::tr (readyLines[static_cast<std::size_t> (kind)]); break;
            case 1: text = vesk::tr ("Nothing captured yet."); break;
            case 2: text = vesk::tr ("Nothing to bundle - capture some takes first."); break;
            // The only reason whose words depend on the take, so it is read again here;
            // exportState() kept only whether there was one.
            case 3: text = heldBackReason(); break;
            default: text = vesk::tr ("No captured take in this session to put in a pack."); break;
        }
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, state == 0 ? juce::Colours::grey : captureui::kAmber);
        label.setTooltip (text);
    }

    juce::String rigText = vesk::tr ("No take in view.");
    if (exportContext.takeInView)
    {
        std::optional<vesk::library::Rig> rig;
        const auto& take = *exportContext.takeInView;
        // A rig is looked up only for a captured take that names one. An imported take keeps rig
        // empty and gets the line about stating no rig of its own.
        if (hasLibrary() && take.rig && vesk::isCapture (take))
        {
            auto read = vesk::library::guardedReadRig (libraryHold.store()->library, *take.rig, "The take's rig could not be read");
            if (read)
                rig = std::move (read.value());
            else
                reportFailure (vesk::tr ("The take's rig could not be read"), read.failure());
        }
        if (rig)
        {
            CabFormRig words;
            words.lists = exportContext.rigLists;
            const auto meta = words.metaOf (*rig);
            juce::StringArray pieces;
            // Empty fields are left out, so a rig with only a cab and an amp reads "cab / amp",
            // without a gap for the missing speaker.
            for (const auto* piece : { &meta.cabModel, &meta.speaker, &meta.amp, &meta.ampType, &meta.room })
                if (! piece->empty())
                    pieces.add (juce::String::fromUTF8 (piece->c_str()));
            rigText = fill (vesk::tr ("This take was shot with: {rig}. The Session rig applies to future captures."),
                            { { "rig", pieces.joinIntoString (" / ") } });
        }
        else
        {
            rigText = vesk::tr ("This take states no rig of its own. The Session rig applies to future captures.");
        }
    }
    exportTab.rigLine.setText (rigText, juce::dontSendNotification);
    exportTab.rigLine.setTooltip (rigText);

    // Comes last because it also lays the page out again.
    refreshNamesPreview();
}

vesk::exportplan::Selection CaptureComponent::exportSelection() const
{
    vesk::exportplan::Selection s;
    s.length1024 = exportTab.length1024.getToggleState();
    s.length2048 = exportTab.length2048.getToggleState();
    s.length4096 = exportTab.length4096.getToggleState();
    s.length200ms = exportTab.length200ms.getToggleState();
    s.length500ms = exportTab.length500ms.getToggleState();
    s.rate44k1 = exportTab.rate44k1.getToggleState();
    s.rate48k = exportTab.rate48k.getToggleState();
    s.rate96k = exportTab.rate96k.getToggleState();
    s.perMic = exportTab.perMic.getToggleState();
    s.mix = exportTab.blend.getToggleState();
    s.raw = exportTab.raw.getToggleState();
    return s;
}

// Writes the take in view into the folder, for exportDeliverables() directly and for the bundle
// through exportInto. With nothing loaded, no library or no take it returns an empty tally. If the
// take cannot be opened, the tally has failed = 1 and exportReadFailure holds the sentence, so
// callers read that member only after this call.
vesk::DeliverableTally CaptureComponent::exportTake (const juce::File& folder)
{
    // Cleared first, so a failure from an earlier export cannot show up in this one's outcome.
    exportReadFailure = {};
    if (! exportContext.irsLoaded || ! hasLibrary() || ! exportContext.takeInView)
        return {};
    // A cab name still being typed names the files as the preview showed them.
    saveCabName();

    const auto words = sessionMeta();
    vesk::takeexport::Request request;
    request.selection = exportSelection();
    request.author = words.author;
    request.inches = words.unit == "in";
    // Raw recordings are not allowed for a pack session, whatever the raw toggle says.
    request.rawAllowed = ! packSession;
    request.typedCode = exportContext.typedExportCode;
    // Relies on saveCabName() having run above, since that is what brings
    // currentSession->exportCab up to date. When the session keeps no name, the field stays unset.
    if (currentSession && currentSession->exportCab)
        request.fileCabName = *currentSession->exportCab;

    auto& library = libraryHold.store()->library;
    auto written = vesk::takeexport::write (library, *exportContext.takeInView, exportContext.mixInView, request, folder);
    if (! written)
    {
        const auto action = vesk::tr ("The take could not be opened");
        reportFailure (action, written.failure());
        exportReadFailure = vesk::library::failureSentence (action, written.failure());
        // One failure stands for the whole take, so the outcome differs from a tally in which
        // nothing was tried.
        vesk::DeliverableTally notMade;
        notMade.failed = 1;
        return notMade;
    }
    return std::move (written.value());
}

void CaptureComponent::startTakeExport()
{
    if (exportState (vesk::irFiles) != 0)
    {
        refreshExportPage();
        return;
    }
    chooseExportFolder (vesk::userFolder (juce::File::userDesktopDirectory));
}

void CaptureComponent::chooseExportFolder (const juce::File& start)
{
    // Kept in a member because launchAsync() returns at once and the chooser has to outlive the
    // open dialog.
    exportChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Export deliverables into an empty folder"), start,
                                                         juce::String(), true, false, this);
    // The answer may come after this component is gone, so the callback goes through a weak
    // reference.
    juce::WeakReference<CaptureComponent> weak (this);
    // The desktop's pickers (zenity, kdialog) choose a folder in their folder mode, which offers
    // a new folder; in their save mode kdialog would pick a file and enter a folder instead. The
    // framework's own picker is opened as a save: a typed name that is not there yet is taken and
    // it offers "New Folder"; the export makes a folder that does not exist yet.
    const int mode = juce::FileChooser::isPlatformDialogAvailable() ? juce::FileBrowserComponent::openMode
                                                                    : juce::FileBrowserComponent::saveMode;
    exportChooser->launchAsync (mode | juce::FileBrowserComponent::canSelectDirectories,
                                [weak] (const juce::FileChooser& chooser)
    {
        // A cancelled dialog gives an empty File, which ends the export without a word.
        const auto folder = chooser.getResult();
        if (weak.get() != nullptr && folder != juce::File())
            weak->exportDeliverables (folder);
    });
}

// Repeats the checks made at the click, because the state may have changed while the dialog was
// open. Everything that can refuse the export comes before makeExportFolder(), so a refused export
// leaves no new folder behind.
void CaptureComponent::exportDeliverables (const juce::File& folder)
{
    // Forgets the previous result first, so that after a refusal the button cannot open an older
    // export.
    exportTab.revealTarget = juce::File();
    exportTab.revealButton.setVisible (false);
    exportTab.resized();

    if (const auto items = vesk::countFolderItems (folder); items > 0)
    {
        refuseFullFolder (folder, items);
        return;
    }
    if (! exportContext.irsLoaded)
    {
        showExportStatus (vesk::tr ("Nothing captured yet."));
        return;
    }
    if (const auto reason = heldBackReason(); reason.isNotEmpty())
    {
        showExportStatus (fill (vesk::tr ("Nothing was exported - {row}"), { { "row", reason } }));
        return;
    }
    // flushMix may be unset. An empty line from it means go on; any other line stops the export
    // and is shown as the reason. It has to run before exportTake(), which hands the mix in view
    // to the writer.
    if (exportContext.flushMix)
        if (const auto line = exportContext.flushMix(); line.isNotEmpty())
        {
            showExportStatus (fill (vesk::tr ("Nothing was exported - {row}"), { { "row", line } }));
            return;
        }

    if (const auto blocked = vesk::makeExportFolder (folder); blocked.isNotEmpty())
    {
        showExportStatus (fill (vesk::tr ("Nothing was exported: {why}"), { { "why", blocked } }));
        return;
    }

    const auto tally = exportTake (folder);
    const auto outcome = vesk::exportOutcome (tally, folder.getFullPathName(), exportReadFailure);
    if (outcome.reveal)
        showRevealButton (folder);
    showExportStatus (outcome.line);
}

// The status line is set before the box opens, so it is already right if the user cancels. Only
// button 1 leads on: it opens the chooser again, starting at the refused folder, which the
// callback holds as its own copy.
void CaptureComponent::refuseFullFolder (const juce::File& folder, int items)
{
    showExportStatus (vesk::tr ("Nothing was exported: the folder was not empty."));

    auto box = std::make_unique<juce::AlertWindow> (
        vesk::tr ("This folder is not empty"),
        vesk::fullFolderText (folder.getFullPathName(), items),
        juce::MessageBoxIconType::WarningIcon, this);
    box->addButton (vesk::tr ("Choose another folder..."), 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (vesk::tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::WeakReference<CaptureComponent> weak (this);
    exportBox.show (std::move (box), [weak, folder] (int result)
    {
        if (result == 1 && weak.get() != nullptr)
            weak->chooseExportFolder (folder);
    });
}

// Takes the export folder or the bundle's zip. The button has to be visible before resized() runs,
// because a hidden one is given no place.
void CaptureComponent::showRevealButton (const juce::File& target)
{
    exportTab.revealTarget = target;
    exportTab.revealButton.setButtonText (vesk::revealCaption());
    exportTab.revealButton.setVisible (true);
    exportTab.resized();
}

// The words of the Session form plus the author typed on this page. A unit text other than "in"
// counts as "cm".
vesk::SessionMeta CaptureComponent::sessionMeta() const
{
    vesk::SessionMeta meta;
    formMeta (meta);
    meta.author = exportTab.authorEditor.getText().toStdString();
    meta.unit = distanceUnit.getText() == "in" ? "in" : "cm";
    return meta;
}

// metaOf() builds a whole new set of words, so the author and unit already in out are carried over
// by hand. All its other fields are replaced.
void CaptureComponent::formMeta (vesk::SessionMeta& out) const
{
    const auto& form = sessionTab.cabForm;
    auto words = form.metaOf (formRig());
    words.author = std::move (out.author);
    words.unit = std::move (out.unit);
    out = std::move (words);
}

// The indexes point into exportContext.sessionTakes, and one out of range is skipped, so there can
// be fewer rows than indexes. If a take's channels cannot be read, the failure is reported and the
// take still gets a row, with no channels in it.
std::vector<vesk::report::TakeReport> CaptureComponent::reportRows (const std::vector<std::size_t>& takeIndexes)
{
    std::vector<vesk::report::TakeReport> reports;
    if (! hasLibrary())
        return reports;
    auto& library = libraryHold.store()->library;
    for (const auto i : takeIndexes)
    {
        if (i >= exportContext.sessionTakes.size())
            continue;
        const auto& take = exportContext.sessionTakes[i];
        std::vector<vesk::library::Channel> channels;
        const auto action = vesk::tr ("The take's channels could not be read");
        auto read = library.guard (action.toStdString(), [&library, &take] { return vesk::library::readChannels (library, take.id); });
        if (read)
            channels = std::move (read.value());
        else
            reportFailure (action, read.failure());

        std::optional<vesk::SessionMeta> meta;
        const auto rig = readTakeRig (take);
        if (rig)
        {
            CabFormRig words;
            words.lists = exportContext.rigLists;
            meta = words.metaOf (*rig);
        }
        // 12 inches stand in when there is no rig or the rig states no speaker size.
        const double speakerInches = rig && rig->speakerSizeIn ? *rig->speakerSizeIn : 12.0;
        reports.push_back (vesk::report::takeReport (juce::String::fromUTF8 (vesk::ui::takeLabel (take).c_str()), take, channels,
                                                     [this] (const auto& model) { return modelNameOf (model); },
                                                     exportContext.inches, speakerInches, std::move (meta)));
    }
    return reports;
}

// Only the take in view can stop the bundle by being held back, because its files go into the zip.
// Other held-back takes are named in leftOut, and the passing ones get report rows. If split holds
// back indexes 1 and 3 of five takes, leftOut gets two lines and the reports cover 0, 2 and 4.
void CaptureComponent::exportBundle()
{
    exportTab.revealTarget = juce::File();
    exportTab.revealButton.setVisible (false);
    exportTab.resized();

    if (! currentSession || exportContext.sessionTakes.empty())
    {
        showExportStatus (vesk::tr ("Nothing to bundle - capture some takes first."));
        return;
    }
    const auto checks = checkAllTakes();
    const auto split = vesk::splitHeldBack (checks);
    if (const auto reason = heldBackReason(); reason.isNotEmpty())
    {
        showExportStatus (fill (vesk::tr ("The bundle was not made - {row}"), { { "row", reason } }));
        return;
    }
    if (exportContext.flushMix)
        if (const auto line = exportContext.flushMix(); line.isNotEmpty())
        {
            showExportStatus (fill (vesk::tr ("The bundle was not made - {row}"), { { "row", line } }));
            return;
        }

    vesk::report::BundleRequest request;
    for (const auto i : split.heldBack)
        if (i < exportContext.sessionTakes.size() && i < checks.size())
            request.leftOut.add (vesk::heldBackLine (juce::String::fromUTF8 (vesk::ui::takeLabel (exportContext.sessionTakes[i]).c_str()), checks[i]));
    request.reports = reportRows (split.passing);
    request.sessionName = juce::String::fromUTF8 (currentSession->name.c_str());
    request.sessionWords = sessionMeta();
    request.interfaceName = deviceName;
    request.tempRoot = vesk::tmp::userRoot();
    request.desktop = vesk::userFolder (juce::File::userDesktopDirectory);
    // exportTake() runs inside writeBundle(), so exportReadFailure says something about this
    // bundle only after that call.
    request.exportInto = [this] (const juce::File& folder) { return exportTake (folder); };

    auto outcome = vesk::report::writeBundle (request);
    // A take that could not be read fails before any file: its sentence is the only problem to name.
    if (outcome.zip == juce::File() && exportReadFailure.isNotEmpty())
        outcome.line += " " + exportReadFailure;
    if (outcome.zip != juce::File())
        showRevealButton (outcome.zip);
    showExportStatus (outcome.line);
}

// Takes a fresh copy of what the page works from. A takeIndex that is negative or past the end
// means no take in view: the label is then empty and irsLoaded false. irsLoaded needs both a take
// and at least one channel. takeLabels is built in the order of sessionTakes, so the same index
// fits both.
void CaptureComponent::refreshExportContext()
{
    auto& context = exportContext;
    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    const auto take = inView ? std::optional (takes[static_cast<std::size_t> (takeIndex)]) : std::nullopt;
    context.takeInView = take;
    context.takeLabel = take ? korvell::appkit::fromUtf8 (vesk::ui::takeLabel (*take)) : juce::String();
    context.irsLoaded = take.has_value() && ! takeChannels.empty();
    context.sessionTakes = takes;
    context.takeLabels.clear();
    for (const auto& t : takes)
        context.takeLabels.push_back (korvell::appkit::fromUtf8 (vesk::ui::takeLabel (t)));
    context.inches = distanceUnit.getText() == "in";
    context.typedExportCode = typedExportCode();
    context.rigLists = sessionTab.cabForm.lists;
    context.applySessionRigToTake = [this] (long long takeId) { applySessionRigToTake (takeId); };

    // A session coming into view shows the cab name it keeps for its files; without one the
    // preview fills the automatic name in.
    const auto session = currentSession ? std::optional (currentSession->id) : std::nullopt;
    // The cab field is filled only when the session changes. Doing it on each refresh would
    // overwrite a name that is still being typed.
    if (session != contextSession)
    {
        contextSession = session;
        if (currentSession && currentSession->exportCab)
            exportTab.cabEditor.setText (korvell::appkit::fromUtf8 (*currentSession->exportCab), false);
    }
}

// Nothing means that no code was ever stored, while an empty string means that the user cleared
// it. containsKey() keeps the two apart; getValue() alone would give an empty text for both.
std::optional<std::string> CaptureComponent::typedExportCode() const
{
    if (! update.settings.containsKey (vesk::settings::kExportCode))
        return std::nullopt;
    return update.settings.getValue (vesk::settings::kExportCode).toStdString();
}

// The automatic name, made from the rig of the take in view, if there is one, and the Session
// form. refreshNamesPreview() works it out from the same inputs; the two have to agree, or files
// would be saved under another name than the preview showed.
std::string CaptureComponent::cabNameForFiles()
{
    CabFormRig words;
    words.lists = exportContext.rigLists;
    const auto rig = exportContext.takeInView ? readTakeRig (*exportContext.takeInView) : std::nullopt;
    return vesk::exportplan::cabNameForFiles (words, rig, sessionTab.cabForm.rigForm());
}

std::string CaptureComponent::mixDisplayName (int index) const
{
    return vesk::exportplan::mixDisplayName (exportContext.mixes, index);
}

std::string CaptureComponent::currentMixName() const
{
    std::vector<std::string> names;
    for (const auto& mix : exportContext.mixes)
        names.push_back (mix.name);
    return vesk::exportplan::currentMixName (names, exportContext.currentMix, packSession);
}

// Looks at the rig in the Session form, not at the one of the take in view. The list is empty when
// no field is missing.
juce::StringArray CaptureComponent::unstatedFields() const
{
    juce::StringArray words;
    for (const auto field : vesk::missingRigFields (formRig()))
        words.add (vesk::rigFieldName (static_cast<int> (field)));
    return words;
}

// Reads the cab field as it stands, so the preview shows a name before it is saved. Without a take
// or its channels the text stays empty and the strip closes up.
void CaptureComponent::refreshNamesPreview()
{
    auto& tab = exportTab;
    CabFormRig words;
    words.lists = exportContext.rigLists;
    const auto& take = exportContext.takeInView;
    const auto rig = take ? readTakeRig (*take) : std::nullopt;
    const auto takeCabWord = rig ? words.metaOf (*rig).cabModel : std::string();
    const auto automaticName = vesk::exportplan::cabNameForFiles (words, rig, sessionTab.cabForm.rigForm());

    // The field follows the automatic name until the session keeps one of its own, but never
    // under the user's fingers.
    const auto automatic = korvell::appkit::fromUtf8 (vesk::exportplan::compactName (automaticName));
    // Set without a notification: onTextChange calls this method, which would otherwise run again
    // from inside itself.
    if (! tab.cabEditor.hasKeyboardFocus (true) && currentSession && ! currentSession->exportCab
        && tab.cabEditor.getText() != automatic)
        tab.cabEditor.setText (automatic, false);

    juce::String text;
    if (take && ! takeChannels.empty())
    {
        vesk::exportplan::NameParts parts;
        parts.author = tab.authorEditor.getText().toStdString();
        parts.cabName = takeCabWord;
        parts.mics = vesk::exportplan::micNames (
            takeChannels, [this] (const auto& model) { return modelNameOf (model); }, exportContext.inches, take->number,
            takeSpeakerInches);
        parts.typedCode = typedExportCode();
        parts.fileCabName = vesk::exportplan::cleanCabName (tab.cabEditor.getText().toStdString(), automaticName);
        text = korvell::appkit::fromUtf8 (vesk::exportplan::namesPreview (parts, currentMixName()));
    }
    tab.namesPreview.setText (text, juce::dontSendNotification);
    tab.namesPreview.setTooltip (text);
    // The number of lines may have changed, and this label, unlike the status line, does not ask
    // for a new layout itself.
    tab.resized();
}

void CaptureComponent::authorChanged()
{
    refreshExportCode();
    refreshNamesPreview();
}

// Shows the code that codeOf() makes from the author and the stored code, so a change of author
// can change it. The field is left alone when it already shows that code, as it does while the
// user types there.
void CaptureComponent::refreshExportCode()
{
    vesk::exportplan::NameParts parts;
    parts.author = exportTab.authorEditor.getText().toStdString();
    parts.typedCode = typedExportCode();
    const auto code = korvell::appkit::fromUtf8 (vesk::exportplan::codeOf (parts));
    // Without a notification: only the user's own typing stores a code.
    if (exportTab.codeEditor.getText() != code)
        exportTab.codeEditor.setText (code, false);
}

// Runs at each change the user makes in the field and saves at once. Clearing the field stores an
// empty value, which typedExportCode() tells apart from no value.
void CaptureComponent::saveExportCode()
{
    auto& settings = update.settings;
    const auto code = exportTab.codeEditor.getText();
    settings.setValue (vesk::settings::kExportCode, code);
    settings.saveIfNeeded();
    // Keeps the copy in step, because exportTake() takes the code from exportContext and not from
    // the settings.
    exportContext.typedExportCode = code.toStdString();
    refreshNamesPreview();
}

// Runs on Return, on loss of focus and before a pack or an export. Without a library or session it
// does nothing. The typed text is cleaned with the automatic name at hand, and an empty result
// means that the session keeps no name of its own, so the field follows the automatic one again.
void CaptureComponent::saveCabName()
{
    if (! hasLibrary() || ! currentSession)
        return;
    const auto name = vesk::exportplan::cleanCabName (exportTab.cabEditor.getText().toStdString(), cabNameForFiles());
    // No kept name counts as an empty one here, so an empty result for a session without a name
    // writes nothing.
    if (name != currentSession->exportCab.value_or (std::string()))
    {
        static constexpr const char* kAction = "The cab's name for the files was not saved";
        auto saved = vesk::library::setExportCab (libraryHold.store()->library, currentSession->id, name, kAction);
        // The copy in memory changes only after the library has taken the name. After a failure
        // the two still differ, so the next call tries again.
        if (saved)
            currentSession->exportCab = name.empty() ? std::nullopt : std::optional (name);
        else
            reportFailure (vesk::tr (kAction), saved.failure());
    }
    refreshNamesPreview();
}
