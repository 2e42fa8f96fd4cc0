/*
 * Reads the session's takes, keeps one of them in view and removes takes or single imported IRs.
 * loadTakeList fills takes and picks takeIndex but opens nothing; loadTake then reads that take's
 * channels, audio and mixes and rebuilds the names and the mixer. The channel lists share one
 * index, so they are refilled or cleared together. Removals ask first and act in the box's
 * callback on an id or a copy taken beforehand, then reload what is shown.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/ChannelNames.h"
#include "app/capture/TakeTexts.h"
#include "export/MicPlacement.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/ChannelQueries.h"
#include "persist/RigQueries.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"

// The session's takes and the take in view: its channels, names, colours and speaker size, the
// Mix page's take chooser and the removal of one IR of an IR mix.

void CaptureComponent::loadTakeList (std::optional<vesk::library::Id<vesk::library::TakeTag>> keep, bool keepFlag)
{
    takes.clear();
    if (hasLibrary() && currentSession)
    {
        auto& library = libraryHold.store()->library;
        const auto session = currentSession->id;
        auto read = library.guard ("The takes could not be read", [&library, session] { return vesk::library::readTakes (library, session); });
        if (read)
            takes = std::move (read.value());
        else
        {
            reportFailure (vesk::tr ("The takes could not be read"), read.failure());
            clearTakeView();
        }
    }

    // The last take is the default: three takes give index 2, and an empty list gives -1, which
    // the range checks elsewhere treat as no take in view.
    takeIndex = static_cast<int> (takes.size()) - 1;
    // Both the flag and an id are needed to keep a take. If the id is no longer in the list, the
    // last take stays chosen.
    if (keepFlag && keep && ! takes.empty())
        for (std::size_t i = 0; i < takes.size(); ++i)
            if (takes[i].id == *keep)
                takeIndex = static_cast<int> (i);
    fillTakeSelector();
    refreshExportContext();
}

void CaptureComponent::loadTake (int index)
{
    if (! hasLibrary() || index < 0 || index >= static_cast<int> (takes.size()))
        return;
    // Set before the reads, so after a failed read the index names the take that was asked for
    // while the view is empty.
    takeIndex = index;
    const auto take = takes[static_cast<std::size_t> (index)];
    auto& library = libraryHold.store()->library;

    // Channels, audio and mixes are all read before any member takes them over. A failure at any
    // of the three clears the view, so channels of one take never stand beside the audio of
    // another.
    auto channels = library.guard ("The take's channels could not be read",
                                   [&library, &take] { return vesk::library::readChannels (library, take.id); });
    if (! channels)
    {
        reportFailure (vesk::tr ("The take could not be opened"), channels.failure());
        clearTakeView();
        return;
    }

    auto irs = library.guard ("The take's audio could not be loaded",
                              [&library, &take] { return vesk::library::loadTakeAudio (library, take.id, vesk::library::AudioRole::ir); });
    if (! irs)
    {
        reportFailure (vesk::tr ("The take could not be opened"), irs.failure());
        clearTakeView();
        return;
    }
    auto mixes = library.guard ("The mixes could not be read", [&library, &take] { return vesk::library::readMixes (library, take.id); });
    if (! mixes)
    {
        reportFailure (vesk::tr ("The take could not be opened"), mixes.failure());
        clearTakeView();
        return;
    }

    takeChannels = std::move (channels.value());
    channelIrs = irs.value().samples();
    // A take whose audio gives no rate leaves the earlier takeRate in place, so a rate of zero is
    // not passed on.
    if (irs.value().sampleRate > 0)
        takeRate = irs.value().sampleRate;
    const auto rig = readTakeRig (take);
    // Without a rig, or with a rig that states no size, 12 inches is assumed; imported takes go
    // this way because readTakeRig gives them no rig.
    takeSpeakerInches = rig && rig->speakerSizeIn ? *rig->speakerSizeIn : 12.0;
    // Needs the new channels and speaker size, and has to come before rebuildMixer, which builds
    // its strips from the names, descriptions and colours made here.
    nameChannels();

    rebuildMixer();
    // The last argument says whether a mix was remembered for this take; without one the id beside
    // it is just a default value.
    const auto remembered = rememberedMix.find (take.id.value);
    installMixes (std::move (mixes.value()), remembered != rememberedMix.end() ? remembered->second : vesk::library::Id<vesk::library::MixTag> {},
                  remembered != rememberedMix.end());
    applyMix (mixList.selectedEntry());
    mixStatus = {};
    reviewTab.refreshIrButton (true, take.source == "file_import");
    refreshExportContext();
    refreshExportPage();
}

void CaptureComponent::rebuildMixer()
{
    ReviewTab::TakeView view;
    // The index is tested against the list because it may be -1 or point past a list that has just
    // been emptied.
    view.inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    view.irMix = view.inView && takes[static_cast<std::size_t> (takeIndex)].source == "file_import";
    // The loop runs over the names and reads the other two lists at the same index, which holds
    // because nameChannels adds one entry to each list per channel.
    for (std::size_t i = 0; i < channelNames.size(); ++i)
        view.channels.push_back ({ channelNames[i], channelDescriptions[i], juce::Colour (channelColours[i]) });
    rebuildMixer (view);
}

// Empties all that was derived from the open take, the export page's mixes included, but leaves
// takes and takeIndex alone. It can therefore run in the middle of loadTakeList, which sets the
// index afterwards.
void CaptureComponent::clearTakeView()
{
    takeChannels.clear();
    channelNames.clear();
    channelDescriptions.clear();
    channelColours.clear();
    channelIrs.clear();
    mixList = {};
    appliedStrips.clear();
    mixUnsaved = false;
    rebuildMixer ({});
    refreshMixButton();
    reviewTab.refreshIrButton (false, false);
    exportContext.mixInView.reset();
    exportContext.mixes.clear();
    exportContext.currentMix = -1;
    refreshExportContext();
}

void CaptureComponent::fillTakeSelector()
{
    auto& picker = reviewTab.takePicker;
    // Clearing and selecting send no notification, so refilling the list is not mistaken for a
    // choice by the user.
    picker.clear (juce::dontSendNotification);
    // Item ids are the index plus one, because a combo box uses 0 for no selection. The take at
    // index 0 has id 1, and openTakeAt subtracts the one again.
    for (std::size_t i = 0; i < takes.size(); ++i)
        picker.addItem (korvell::appkit::fromUtf8 (vesk::ui::takeChoiceText (takes[i])), static_cast<int> (i) + 1);
    if (takeIndex >= 0 && takeIndex < static_cast<int> (takes.size()))
        picker.setSelectedId (takeIndex + 1, juce::dontSendNotification);
    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    reviewTab.refreshIrButton (inView, inView && takes[static_cast<std::size_t> (takeIndex)].source == "file_import");
}

std::optional<vesk::library::Rig> CaptureComponent::readTakeRig (const vesk::library::Take& take)
{
    // Imported takes and takes without a rig give no value quietly; only a read that fails is
    // reported.
    if (! take.rig || take.source != "capture" || ! hasLibrary())
        return std::nullopt;
    auto& library = libraryHold.store()->library;
    const auto rigId = *take.rig;
    auto read = library.guard ("The rig could not be read", [&library, rigId] { return vesk::library::readRig (library, rigId); });
    if (! read)
    {
        reportFailure (vesk::tr ("The take's rig could not be read"), read.failure());
        return std::nullopt;
    }
    return read.value();
}

// An unset model and an id missing from micModels both give an empty name, so a caller cannot tell
// them apart.
std::string CaptureComponent::modelNameOf (const std::optional<vesk::library::Id<vesk::library::MicModelTag>>& model) const
{
    if (! model)
        return {};
    for (const auto& entry : micModels)
        if (entry.id == model->value)
            return entry.name;
    return {};
}

void CaptureComponent::nameChannels()
{
    channelNames.clear();
    channelDescriptions.clear();
    channelColours.clear();
    // Names follow the unit chosen on the form, not the one stored with each channel.
    const bool inches = distanceUnit.getText() == "in";

    for (std::size_t i = 0; i < takeChannels.size(); ++i)
        channelDescriptions.push_back (vesk::channelLongName (takeChannels[i], modelNameOf (takeChannels[i].placement.micModel), inches,
                                                              static_cast<int> (i), takeSpeakerInches));
    for (std::size_t i = 0; i < takeChannels.size(); ++i)
    {
        const auto& channel = takeChannels[i];
        const auto model = modelNameOf (channel.placement.micModel);
        const auto placement = vesk::MicPlacement::fromChannel (channel, model, inches, takeSpeakerInches);
        // A channel with a slot is labelled by its placement; one without a slot has no place to
        // name and gets the label for imports.
        channelNames.push_back (channel.slot ? vesk::channelLabel (placement, static_cast<int> (i))
                                             : vesk::importedLabel (channel, model, static_cast<int> (i)));
        channelColours.push_back (vesk::channelColour (channel, placement));
    }
}

void CaptureComponent::confirmDeleteChannel (int index)
{
    if (takeIndex < 0 || takeIndex >= static_cast<int> (takes.size()) || index < 0)
        return;
    const auto& take = takes[static_cast<std::size_t> (takeIndex)];
    // Only a channel of an imported take can be removed alone. The index must fit both the
    // channels and the strips on screen, as it comes from the latter and is used on the former.
    if (take.source != "file_import" || index >= static_cast<int> (takeChannels.size())
        || index >= static_cast<int> (reviewTab.strips.size()))
        return;

    // The callback gets the channel's id, since the index could mean another channel by the time
    // the user answers.
    const auto channel = takeChannels[static_cast<std::size_t> (index)].id;
    const auto message = korvell::appkit::i18n::fill (
        vesk::tr ("Remove {channel} from {take}? Its IR goes with it - this cannot be undone."),
        { { "channel", korvell::appkit::fromUtf8 (channelNames[static_cast<std::size_t> (index)]) }, { "take", korvell::appkit::fromUtf8 (vesk::ui::takeLabel (take)) } });
    auto box = std::make_unique<juce::AlertWindow> (vesk::tr ("Remove the IR"), message, juce::MessageBoxIconType::WarningIcon, this);
    box->addButton (vesk::tr ("Remove"), 1);
    box->addButton (vesk::tr ("Cancel"), 0);
    removeBox.show (std::move (box), [this, channel] (int answer)
    {
        if (answer == 1)
            deleteChannelAnswer (channel);
    }, this);
}

void CaptureComponent::deleteChannelAnswer (vesk::library::Id<vesk::library::ChannelTag> channel)
{
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    auto removed = library.guard ("The IR was not removed", [&library, channel] { vesk::library::deleteChannel (library, channel); });
    if (! removed)
    {
        reportFailure (vesk::tr ("The IR was not removed"), removed.failure());
        return;
    }
    freeSpace.mayGiveBack = true;
    // Reads the take again in full, so names, strips and mixes match the channels that remain.
    loadTake (takeIndex);
    refreshExportReadiness();
}

// An id of 0 means that nothing is chosen and is ignored; otherwise take 1 in the list is index 0.
void CaptureComponent::openTakeAt()
{
    // Audio that plays goes on, through the opened take's mix.
    if (const int id = reviewTab.takePicker.getSelectedId(); id > 0)
        loadTake (id - 1);
}

void CaptureComponent::openTakeById (vesk::library::Id<vesk::library::TakeTag> take)
{
    // A take that is not in the current list is ignored. The picker is filled again after opening,
    // because the choice was not made there.
    for (std::size_t i = 0; i < takes.size(); ++i)
        if (takes[i].id == take)
        {
            loadTake (static_cast<int> (i));
            fillTakeSelector();
            return;
        }
}

void CaptureComponent::deleteTake()
{
    // refuseWhileCapturing is asked last, so it is not called when there is no take to delete.
    if (takeIndex < 0 || takeIndex >= static_cast<int> (takes.size()) || refuseWhileCapturing())
        return;
    // The answer acts on this take, whichever take is in view by then.
    const auto take = takes[static_cast<std::size_t> (takeIndex)];
    const auto message = korvell::appkit::i18n::fill (vesk::tr ("Delete {take} from the session? Its audio and its mixes go with it."),
                                                      { { "take", korvell::appkit::fromUtf8 (vesk::ui::takeLabel (take)) } });
    auto box = std::make_unique<juce::AlertWindow> (vesk::tr ("Delete take"), message, juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (vesk::tr ("Delete"), 1);
    box->addButton (vesk::tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The callback holds a copy of the take and the number of the library opening. If another
    // library is opened before the answer, the numbers differ and deleteTakeAnswer refuses.
    deleteTakeBox.show (std::move (box), [this, take, asked = libraryHold.opening()] (int answer)
    {
        if (answer == 1)
            deleteTakeAnswer (take, asked);
    }, this);
}

void CaptureComponent::deleteTakeAnswer (const vesk::library::Take& take, std::uint64_t askedIn)
{
    // Whatever is in view by now, the answer is about this take, and only the library it was
    // asked in may lose it.
    if (! hasLibrary() || libraryHold.opening() != askedIn)
    {
        // No library call has failed at this point, so the failure is made by hand to be reported
        // in the same way as a real one.
        vesk::library::Failure gone;
        gone.kind = vesk::library::FailureKind::gone;
        reportFailure (vesk::tr (vesk::library::kDeleteTakeAction.data()), gone);
        return;
    }
    const auto deleted = vesk::library::deleteTake (libraryHold.store()->library, take.id);
    if (! deleted)
    {
        reportFailure (vesk::tr (vesk::library::kDeleteTakeAction.data()), deleted.failure());
        return;
    }
    freeSpace.mayGiveBack = true;
    // The session's last take comes into view, whichever was in view before.
    loadTakeList (std::nullopt, false);
    // loadTakeList only sets the index, so the take still has to be opened here. An empty list has
    // no take to open, and the old one is cleared from view instead.
    if (takes.empty())
        clearTakeView();
    else
        loadTake (takeIndex);
    // Runs after the reload, so the deleted take is no longer among those checked.
    refreshExportReadiness();
    showAllowedPage();
}
