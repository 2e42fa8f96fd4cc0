/*
 * Builds the mix popup, turns the chosen item into an action and carries it out on the library, on
 * mixList and on the mixer. Picking a mix acts at once, while making, cloning, renaming and
 * deleting ask first and finish in a separate answer method. Those answers arrive later, so they
 * check again that a take is open and carry ids instead of list positions. The library is written
 * before mixList takes the change. Unsaved mixer settings are saved before a picked or fresh mix
 * replaces them.
 */
#include "app/shell/CaptureComponent.h"

#include "audio/MixRender.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/MixOps.h"
#include "persist/MixSave.h"
#include "persist/NameLimit.h"

// The Mix page's mix menu: picking another mix of the take, making a new mix or a clone, giving
// the mix in view another name and deleting it.

namespace
{
// Commands stay below kFirstMix, since an id from there up is read as a mix: the third mix has
// index 2 and id 102, and 102 - 100 gives 2 again. Id 0 stays unused because a dismissed JUCE menu
// answers 0.
constexpr int kNewMix = 1, kRenameMix = 2, kDeleteMix = 3, kCloneMix = 4, kFirstMix = 100;
constexpr const char* kMixNotMade = "The mix was not made";
constexpr const char* kMixNotSaved = "The mix was not saved";
}

// The answer methods and makeMix call this before they index takes with takeIndex, which can be
// negative or past the end.
bool CaptureComponent::takeOpen() const
{
    return hasLibrary() && takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
}

juce::PopupMenu CaptureComponent::mixMenu() const
{
    juce::PopupMenu menu;
    for (std::size_t i = 0; i < mixList.mixes.size(); ++i)
        menu.addItem (kFirstMix + static_cast<int> (i), korvell::appkit::fromUtf8 (mixDisplayName (static_cast<int> (i))), true,
                      static_cast<int> (i) == mixList.selected);
    if (! mixList.mixes.empty())
        menu.addSeparator();
    const auto* selected = mixList.selectedEntry();
    // A mix from a pack can be neither renamed nor deleted, so both items are greyed for it and
    // when nothing is selected. renameMix and deleteMix test the same again.
    const bool ownInView = selected != nullptr && ! selected->fromPack;
    menu.addItem (kNewMix, vesk::tr ("New mix..."));
    menu.addItem (kCloneMix, vesk::tr ("Clone mix..."));
    menu.addItem (kRenameMix, vesk::tr ("Rename the mix..."), ownInView);
    menu.addItem (kDeleteMix, vesk::tr ("Delete the mix..."), ownInView);
    return menu;
}

void CaptureComponent::showMixMenu (juce::Component* parent)
{
    if (! takeOpen())
        return;
    auto options = juce::PopupMenu::Options().withTargetComponent (&reviewTab.mixButton);
    if (parent != nullptr)
        options = options.withParentComponent (parent);
    // The menu answers after this method has returned, when the component may be gone; the weak
    // reference then gives null and the choice is dropped.
    juce::WeakReference<CaptureComponent> weak (this);
    mixMenu().showMenuAsync (options, [weak] (int result)
    {
        if (auto* self = weak.get())
            self->mixMenuChosen (result);
    });
}

void CaptureComponent::mixMenuChosen (int result)
{
    // A dismissed menu gives 0, which matches no branch, so nothing happens.
    if (result >= kFirstMix)
        pickMix (result - kFirstMix);
    else if (result == kNewMix)
        newMix();
    else if (result == kCloneMix)
        cloneMix();
    else if (result == kRenameMix)
        renameMix();
    else if (result == kDeleteMix)
        deleteMix();
}

void CaptureComponent::pickMix (int index)
{
    // The size is read at each call, so the second check sees the list as saveMix left it.
    const auto valid = [this, index] { return index >= 0 && index < static_cast<int> (mixList.mixes.size()); };
    if (! takeOpen() || ! valid() || index == mixList.selected)
        return;
    // A failed save keeps the mix in view, so its unsaved settings are not lost; a saved copy of
    // the author's mix goes to the end of the list, so the index is looked at again.
    if (mixUnsaved && saveMix (true))
        return;
    if (! valid())
        return;
    // The selection moves first, because applyMix below is given the entry it points to.
    mixList.selected = index;
    rememberMixChoice();
    refreshMixButton();
    applyMix (mixList.selectedEntry());
}

void CaptureComponent::newMix()
{
    makeMix (vesk::tr ("New mix name"), vesk::tr ("My mix"), true);
}

void CaptureComponent::cloneMix()
{
    // A clone of "Main" is offered as "Main 2". That name may exist already; the check in
    // makeMixAnswer refuses it then.
    makeMix (vesk::tr ("Clone the mix"), korvell::appkit::fromUtf8 (currentMixName() + " 2"), false);
}

void CaptureComponent::makeMix (const juce::String& title, const juce::String& suggested, bool fresh)
{
    if (! takeOpen())
        return;
    // The id is kept, not the index: if another take is in view when the name is typed,
    // makeMixAnswer drops the answer instead of adding the mix there.
    const auto take = takes[static_cast<std::size_t> (takeIndex)].id;
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (title, suggested, [weak, fresh, take] (const juce::String& typed)
    {
        if (auto* self = weak.get())
            self->makeMixAnswer (typed.toStdString(), fresh, take);
    }, this);
}

// New and clone share this path, and both store what the mixer shows under the typed name. They
// differ in one step: a fresh mix resets the mixer first, so the strips read afterwards are the
// defaults. The name is checked before anything changes.
void CaptureComponent::makeMixAnswer (const std::string& typed, bool fresh, vesk::library::Id<vesk::library::TakeTag> take)
{
    if (! takeOpen() || takes[static_cast<std::size_t> (takeIndex)].id != take)
        return;
    // The mix has no place in the list yet, hence -1 as its own index.
    if (const auto reason = mixNameProblem (typed, -1); ! reason.empty())
    {
        showStatus (korvell::appkit::fromUtf8 (std::string (kMixNotMade) + ": " + reason + "."));
        return;
    }
    const auto name = vesk::library::trimmedMixName (typed);
    if (fresh)
    {
        // The mixer is reset only once what it showed is in the library.
        if (mixUnsaved && saveMix (true))
            return;
        applyMix (nullptr);
    }

    // Read after the reset above. The same values go to the library, the list entry and the
    // applied state, so the three agree.
    const auto strips = currentStrips();
    const auto master = reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterParams() : vesk::mixrender::kFlatMaster;
    auto& library = libraryHold.store()->library;
    const auto saved = library.guard (kMixNotSaved, [&] { return vesk::library::saveMix (library, take, name, strips, master); });
    if (! saved)
    {
        reportFailure (vesk::tr (kMixNotMade), saved.failure());
        // The mix in view stays selected: the mixer shows it again rather than the defaults.
        if (fresh)
            applyMix (mixList.selectedEntry());
        return;
    }
    mixList.mixes.push_back ({ saved.value(), name, false, strips, master });
    // The new entry is the last one: with three mixes before, the size is now 4 and the selection
    // 3.
    mixList.selected = static_cast<std::int32_t> (mixList.mixes.size()) - 1;
    // The mixer keeps what it shows: that is now the new mix's saved state.
    appliedStrips = strips;
    appliedMaster = master;
    mixUnsaved = false;
    rememberMixChoice();
    refreshMixButton();
}

// An empty answer means the name can be used. Otherwise it is a reason without capital or full
// stop, since callers place it inside a sentence: "The mix was not made: a mix needs a name."
std::string CaptureComponent::mixNameProblem (const std::string& typed, int ownIndex) const
{
    switch (vesk::library::checkMixName (mixList.nameEntries(), typed, ownIndex))
    {
        case vesk::library::MixNameCheck::empty: return vesk::tr ("a mix needs a name").toStdString();
        case vesk::library::MixNameCheck::tooLong:
            return (vesk::tr ("the name is too long") + " ("
                    + vesk::library::nameLimitReason (juce::String::fromUTF8 (vesk::library::trimmedMixName (typed).c_str()), vesk::library::NameOf::mix)
                    + ")")
                .toStdString();
        case vesk::library::MixNameCheck::taken: return vesk::tr ("the take already has a mix by that name").toStdString();
        case vesk::library::MixNameCheck::ok: break;
    }
    return {};
}

void CaptureComponent::renameMix()
{
    const auto* selected = mixList.selectedEntry();
    if (! takeOpen() || selected == nullptr || selected->fromPack)
        return;
    // Id and name are copied because selected points into mixList, which may change while the
    // prompt is open.
    const auto id = selected->id;
    const auto name = selected->name;
    juce::WeakReference<CaptureComponent> weak (this);
    korvell::appkit::textPrompt (vesk::tr ("Rename the mix"), korvell::appkit::fromUtf8 (name), [weak, id, name] (const juce::String& typed)
    {
        if (auto* self = weak.get())
            self->renameMixAnswer (typed.toStdString(), id, name);
    }, this);
}

void CaptureComponent::renameMixAnswer (const std::string& typed, vesk::library::Id<vesk::library::MixTag> mix, const std::string& oldName)
{
    if (! takeOpen())
        return;
    // Found again by id; a mix that has left the list meanwhile ends the rename without a message.
    const auto at = std::find_if (mixList.mixes.begin(), mixList.mixes.end(), [mix] (const auto& e) { return e.id == mix; });
    if (at == mixList.mixes.end())
        return;
    const auto name = vesk::library::trimmedMixName (typed);
    if (name == oldName)
        return;
    // The mix's own position goes along, so that its present name can be told from another mix's.
    if (const auto reason = mixNameProblem (typed, static_cast<int> (at - mixList.mixes.begin())); ! reason.empty())
    {
        showStatus (korvell::appkit::fromUtf8 (std::string (vesk::library::kRenameMixAction) + ": " + reason + "."));
        return;
    }
    const auto renamed = vesk::library::renameMix (libraryHold.store()->library, mix, name);
    if (! renamed)
    {
        reportFailure (vesk::tr (vesk::library::kRenameMixAction.data()), renamed.failure());
        return;
    }
    mixList.rename (mix, name);
    // The rename went in: an earlier refusal of one no longer holds.
    if (mixStatus.startsWith (vesk::tr (vesk::library::kRenameMixAction.data()) + ":"))
        showMixStatus ({});
    refreshMixButton();
    refreshExportReadiness();
}

void CaptureComponent::deleteMix()
{
    const auto* selected = mixList.selectedEntry();
    if (! takeOpen() || selected == nullptr || selected->fromPack)
        return;
    const auto id = selected->id;
    const auto message = korvell::appkit::i18n::fill (vesk::tr ("Delete the mix \"{name}\"? The take and its other mixes stay."),
                                                      { { "name", korvell::appkit::fromUtf8 (selected->name) } });
    auto box = std::make_unique<juce::AlertWindow> (vesk::tr ("Delete the mix"), message, juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (vesk::tr ("Delete"), 1);
    // Escape counts as Cancel and answers 0; the deletion needs a 1.
    box->addButton (vesk::tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    mixDeleteBox.show (std::move (box), [this, id] (int answer)
    {
        if (answer == 1)
            deleteMixAnswer (id);
    }, this);
}

void CaptureComponent::deleteMixAnswer (vesk::library::Id<vesk::library::MixTag> mix)
{
    if (! takeOpen())
        return;
    const auto deleted = vesk::library::deleteMix (libraryHold.store()->library, mix);
    if (! deleted)
    {
        reportFailure (vesk::tr (vesk::library::kDeleteMixAction.data()), deleted.failure());
        return;
    }
    // The take's remembered choice is dropped before rememberMixChoice stores the new one, and
    // mixUnsaved is cleared so that the next pick does not try to save settings of the deleted
    // mix.
    rememberedMix.erase (takes[static_cast<std::size_t> (takeIndex)].id.value);
    mixUnsaved = false;
    const auto* next = mixList.remove (mix, "Main");
    rememberMixChoice();
    refreshMixButton();
    applyMix (next);
}
