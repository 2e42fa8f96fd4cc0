/*
 * Saves what the user edits about a session's rig, distance unit and author, and runs the cabinet
 * form's additions, renames and removals in the gear catalogue. Values on the form go to the
 * library through guard, and currentSession is changed only after the library has accepted them,
 * so it keeps matching what is stored. Catalogue edits reload the form's lists whether or not they
 * succeeded, then refresh the marks and readiness that depend on the form. The three helpers at
 * the top translate a kind of gear into its catalogue, its box and its list.
 */
#include "app/shell/CaptureComponent.h"

#include "export/LoadRigLists.h"
#include "model/Tr.h"
#include "persist/GearEdits.h"
#include "persist/RigSave.h"
#include "persist/SessionOps.h"
#include "persist/NameLimit.h"

// The session's rig, distance unit and author as the pages edit them, and the cabinet form's
// lists with the gear catalogue edits of its "..." menus.

namespace
{
using vesk::tr;

// addAction is the action text handed to guard. It points at a string literal, so it stays valid
// however long the table is kept.
struct GearTable
{
    vesk::library::Catalog catalog;
    const char* addAction;
};

std::optional<GearTable> tableOf (CabForm::Gear gear)
{
    using vesk::library::Catalog;
    switch (gear)
    {
        case CabForm::Gear::speaker: return GearTable { Catalog::speakerModel, "The speaker was not added" };
        case CabForm::Gear::cabinet: return GearTable { Catalog::cabModel, "The cabinet was not added" };
        case CabForm::Gear::amp: return GearTable { Catalog::ampModel, "The amp was not added" };
    }
    // Reached only by a value outside the three named kinds; callers then leave the catalogue
    // alone.
    return std::nullopt;
}

juce::ComboBox& boxOf (CabForm& form, CabForm::Gear gear)
{
    switch (gear)
    {
        case CabForm::Gear::speaker: return form.speakerModelBox;
        case CabForm::Gear::amp: return form.ampModelBox;
        case CabForm::Gear::cabinet: break;
    }
    // The cabinet leaves the switch and ends here, so a reference is returned for every value of
    // gear.
    return form.cabModelBox;
}

// The reference points into lists, so take it after loadRigLists has set them and do not keep it
// across another load.
const std::vector<vesk::library::CatalogEntry>& listOf (const RigLists& lists, CabForm::Gear gear)
{
    switch (gear)
    {
        case CabForm::Gear::speaker: return lists.speakerModels;
        case CabForm::Gear::amp: return lists.ampModels;
        case CabForm::Gear::cabinet: break;
    }
    return lists.cabModels;
}
}

void CaptureComponent::saveFormRig()
{
    FailureBatch batch (*this);
    saveCurrentRig();
    sessionTab.cabForm.markUnstated();
    refreshExportContext();
    refreshExportReadiness();
    refreshCapturePage();
    // A change of speaker can move places that no longer fit. For a moved place whose scan is on,
    // the scan is saved as well; the other moved places cause no save here.
    const auto moved = fitPlacesToSpeaker();
    for (int place = 0; place < 4; ++place)
        if (moved[static_cast<std::size_t> (place)] && places[static_cast<std::size_t> (place)].scan.on)
            saveScan (place);
}

void CaptureComponent::saveCurrentRig()
{
    if (! hasLibrary() || ! currentSession)
        return;
    auto& library = libraryHold.store()->library;
    const auto id = currentSession->id;
    // The whole form is saved each time, not just the field that changed.
    const auto rig = formRig();
    const auto saved = library.guard ("The rig was not saved", [&library, id, &rig] { return vesk::library::saveRig (library, id, rig); });
    // The record takes the value saveRig returns, and only on success; after a failure it still
    // refers to the rig stored before.
    if (saved)
        currentSession->rig = saved.value();
    else
        reportFailure (tr ("The rig was not saved"), saved.failure());
}

void CaptureComponent::setDistanceUnit()
{
    // The rows are redrawn before the check, so the chosen unit shows even with no session to save
    // it to.
    refreshPlaceRows();
    if (! hasLibrary() || ! currentSession)
        return;
    const std::string code = distanceUnit.getText() == "in" ? "in" : "cm";
    auto& library = libraryHold.store()->library;
    const auto id = currentSession->id;
    const auto saved = library.guard ("The distance unit was not saved", [&library, id, &code] { vesk::library::setSessionUnit (library, id, code); });
    if (saved)
        currentSession->distanceUnit = code;
    else
        reportFailure (tr ("The distance unit was not saved"), saved.failure());
}

// Returns the failure, already reported, or nullopt when the author was saved or there was nothing
// to save. Callers may call it freely: openSession, newSession and cloneSession do so before they
// move on.
std::optional<vesk::library::Failure> CaptureComponent::commitAuthor()
{
    if (! hasLibrary() || ! currentSession)
        return std::nullopt;
    const auto text = exportTab.authorEditor.getText().trim().toStdString();
    if (text == currentSession->author)
        return std::nullopt;
    auto& library = libraryHold.store()->library;
    const auto id = currentSession->id;
    const auto saved = library.guard ("The author was not saved", [&library, id, &text] { vesk::library::setSessionAuthor (library, id, text); });
    if (! saved)
    {
        reportNameFailure (tr ("The author was not saved"), saved.failure(), juce::String::fromUTF8 (text.c_str()),
                           vesk::library::NameOf::author);
        // A name the library refuses is never kept: the field shows the author it holds. Another
        // failure leaves the text typed, to be saved when the library takes it.
        if (const auto kind = saved.failure().kind; kind == vesk::library::FailureKind::rule || kind == vesk::library::FailureKind::invalid)
            exportTab.authorEditor.setText (juce::String::fromUTF8 (currentSession->author.c_str()), true);
        return saved.failure();
    }
    currentSession->author = text;
    return std::nullopt;
}

//==============================================================================
void CaptureComponent::loadRigLists()
{
    if (! hasLibrary())
        return;
    auto loaded = vesk::loadRigLists (libraryHold.store()->library);
    // Whatever lists were read are shown even if one of them failed; the first failure is reported
    // after the form is filled.
    sessionTab.cabForm.setLists (std::move (loaded.lists));
    loadMicModels();
    if (loaded.firstFailure)
        reportFailure (tr ("The cabinet's lists could not be read"), *loaded.firstFailure);
}

void CaptureComponent::addGearEntry (CabForm::Gear gear, const juce::String& name)
{
    if (! hasLibrary())
        return;
    FailureBatch batch (*this);
    const auto table = tableOf (gear);
    if (! table)
        return;
    auto& library = libraryHold.store()->library;
    const auto text = name.toStdString();
    const auto added = library.guard (table->addAction, [&library, &table, &text] { return vesk::library::addGear (library, table->catalog, text); });
    // Reloaded before the result is looked at, because the search below needs the new entry in the
    // form's lists.
    loadRigLists();
    if (! added)
    {
        reportNameFailure (tr ("The model was not added"), added.failure(), name, vesk::library::NameOf::model);
        return;
    }
    sessionTab.clearFailureOf (tr ("The model was not added"));

    auto& form = sessionTab.cabForm;
    const auto& list = listOf (form.lists, gear);
    // Item ids in the box start at 1, so the entry at index 2 has id 3. If the new entry is not in
    // the list, 0 stays and clears the selection.
    int item = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == added.value())
            item = static_cast<int> (i) + 1;
    // The selection is made silently, so the form does not report a change and the rig has to be
    // saved by the next call.
    boxOf (form, gear).setSelectedId (item, juce::dontSendNotification);
    saveCurrentRig();
    form.markUnstated();
    refreshExportReadiness();
    refreshCapturePage();
}

void CaptureComponent::renameGearEntry (CabForm::Gear gear, std::int64_t id, const juce::String& name)
{
    const auto table = tableOf (gear);
    if (! hasLibrary() || ! table)
        return;
    auto& library = libraryHold.store()->library;
    const auto text = name.toStdString();
    const auto renamed = library.guard ("The name was not changed", [&library, &table, id, &text]
    {
        vesk::library::renameGear (library, table->catalog, id, text);
    });
    // The lists are read again after a refusal too, so the form shows the names the library holds.
    // The rig is not saved here, since a rename keeps the entry's id.
    loadRigLists();
    sessionTab.cabForm.markUnstated();
    refreshExportReadiness();
    refreshCapturePage();
    if (! renamed)
        reportNameFailure (tr ("The name was not changed"), renamed.failure(), name, vesk::library::NameOf::model);
    else
        sessionTab.clearFailureOf (tr ("The name was not changed"));
}

void CaptureComponent::removeGearEntry (CabForm::Gear gear, std::int64_t id)
{
    const auto table = tableOf (gear);
    if (! hasLibrary() || ! table)
        return;
    auto& library = libraryHold.store()->library;
    const auto removed = library.guard ("The entry was not removed", [&library, &table, id]
    {
        vesk::library::removeGear (library, table->catalog, id);
    });
    // Removal can take away the entry the form has selected, so the missing fields, the export
    // readiness and the capture page are worked out again after the reload.
    loadRigLists();
    sessionTab.cabForm.markUnstated();
    refreshExportReadiness();
    refreshCapturePage();
    if (! removed)
        reportFailure (tr ("The entry was not removed"), removed.failure());
}
