/*
 * Rebuilds the list of takes held back from export and, on confirmation, writes the session's rig
 * to one of them. Such a write is followed by a reload of the take list and a new check of all
 * takes, so the rows come from fresh checks and are not edited in place.
 */
#include "app/shell/CaptureComponent.h"

#include "export/ExportWords.h"
#include "model/Tr.h"
#include "persist/RigQueries.h"

// What the Export page says of the session's takes, and giving a held-back take the session's
// rig when the user confirms it was shot with it.

void CaptureComponent::applySessionRigToTake (long long takeId)
{
    if (! hasLibrary() || ! currentSession)
        return;

    FailureBatch batch (*this);
    auto& library = libraryHold.store()->library;
    const auto session = currentSession->id;
    const vesk::library::Id<vesk::library::TakeTag> take { takeId };

    auto rig = library.guard ("The session's rig could not be read",
                              [&library, session] { return vesk::library::sessionRig (library, session); });
    if (! rig)
        reportFailure (vesk::tr ("The session's rig could not be read"), rig.failure());
    else if (rig.value())
    {
        const auto rigId = rig.value()->first;
        auto set = library.guard ("The take's rig was not changed",
                                  [&library, take, rigId] { vesk::library::setTakeRig (library, take, rigId); });
        if (! set)
            reportFailure (vesk::tr ("The take's rig was not changed"), set.failure());
    }

    // Noted before the reload replaces takes and takeIndex; the id finds the take again even if
    // its index changes.
    const bool hadTake = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    const auto current = hadTake ? std::optional (takes[static_cast<std::size_t> (takeIndex)].id) : std::nullopt;
    loadTakeList (current, hadTake);
    // The open take is read again because its rig sets the speaker size used in the channel names.
    if (current && *current == take && takeIndex >= 0)
        loadTake (takeIndex);
    refreshExportReadiness();
}

void CaptureComponent::refreshExportReadiness()
{
    const auto checks = checkAllTakes();
    const auto split = vesk::splitHeldBack (checks);
    std::vector<ExportGateList::Row> rows;
    for (const auto i : split.heldBack)
    {
        const auto& take = exportContext.sessionTakes[i];
        const auto label = i < exportContext.takeLabels.size() ? exportContext.takeLabels[i] : juce::String();
        rows.push_back ({ vesk::heldBackLine (label, checks[i]), checks[i].canConfirm, take.id.value });
    }

    // The row count is taken here, before the rows are moved away.
    showExportStatus (vesk::readinessText (static_cast<int> (rows.size()), unstatedFields()));
    exportTab.gateList.setRows (std::move (rows));
    exportTab.resized();
    refreshExportPage();
}
