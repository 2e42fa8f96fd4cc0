/*
 * Lets the user change one recorded channel's microphone model, placement radius, aim and
 * distance, and fills the model lists used here and on the place cards. showChannelEditor builds a
 * panel from the stored placement and launches it in a modal dialog. On Save its handler parses
 * the typed texts against a fresh starting placement, and either keeps the dialog open with a
 * message or closes it and hands the result to applyChannelEdit. That method finds or adds the
 * model, writes the channel, reads the take's channels back and relabels the strips. Library reads
 * and writes go through library.guard, and the results are tested before anything depends on them.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/ChannelEdit.h"
#include "export/MicPlacement.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/ChannelQueries.h"

// The channel editor "Edit channel {n}" and the list of microphone models the place cards share.

namespace
{
constexpr int kPanelWidth = 340, kPanelHeight = 250, kDialogHeight = 280;

// A channel without a slot is not a grille slot. The answer decides whether radius and aim can be
// edited at all.
bool isGrilleSlot (const std::optional<std::string>& slot)
{
    return slot && (*slot == "grille_a" || *slot == "grille_b" || *slot == "grille_c" || *slot == "grille_d");
}

// The framework prints a double with up to six significant digits and no trailing zeros.
juce::String defaultNumber (double value)
{
    // The text starts with six decimals, so there is always a point to stop the trimming of zeros:
    // 45 gives "45.000000", then "45.", then "45", and 100 keeps its own zeros. Trimming the point
    // first would do nothing, as it is not yet the last character.
    return juce::String (value, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Holds the widgets and their layout only. Texts, values and button handlers are set by
// showChannelEditor, and the handlers reach the fields through a raw pointer to this panel.
struct Panel final : juce::Component
{
    Panel()
    {
        for (auto* child : std::initializer_list<juce::Component*> { &modelLabel, &radiusLabel, &aimLabel, &distanceLabel, &model,
                                                                     &radius, &aim, &distance, &note, &save, &cancel })
            addAndMakeVisible (child);
        note.setColour (juce::Label::textColourId, juce::Colour (0xffffb74du));
        note.setFont (juce::Font (12.0f));
        // A scale of 1 keeps long notes from being squeezed sideways. The 34 pixel strip given in
        // resized leaves room for two lines of the 12 point font.
        note.setMinimumHorizontalScale (1.0f);
    }
    ~Panel() override = default;

    void resized() override
    {
        // At the full height of 250 the inset leaves 226: four rows of 26 plus 7 take 132, the
        // note 34, a gap 6 and the buttons 28, which makes 200. The order of the take calls is the
        // order from top to bottom.
        auto area = getLocalBounds().reduced (12);
        const auto take = [&area] (int n) { return area.removeFromTop (std::min (n, area.getHeight())); };
        const std::array<std::pair<juce::Label*, juce::Component*>, 4> rows {
            { { &modelLabel, &model }, { &radiusLabel, &radius }, { &aimLabel, &aim }, { &distanceLabel, &distance } }
        };
        for (const auto& [label, field] : rows)
        {
            auto row = take (26);
            label->setBounds (row.removeFromLeft (std::min (110, row.getWidth())));
            field->setBounds (row);
            take (7);
        }
        note.setBounds (take (34));
        take (6);
        auto buttons = take (28);
        // Buttons are cut from the right, so Save ends up outermost and Cancel stands 8 pixels to
        // its left.
        save.setBounds (buttons.removeFromRight (std::min (84, buttons.getWidth())));
        buttons.removeFromRight (std::min (8, buttons.getWidth()));
        cancel.setBounds (buttons.removeFromRight (std::min (84, buttons.getWidth())));
    }

    juce::Label modelLabel, radiusLabel, aimLabel, distanceLabel;
    juce::Label note; // why Save did nothing
    juce::ComboBox model;
    juce::TextEditor radius, aim, distance;
    juce::TextButton save, cancel;
};

// Ending the modal state does not delete the dialog at once: that happens on a later message, so a
// click handler may finish its work after this call. Does nothing if the component is in no
// dialog.
void closeDialogOf (juce::Component& component)
{
    if (auto* window = component.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}
}

void CaptureComponent::loadMicModels()
{
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    auto read = library.guard ("The mic models could not be read",
                               [&library] { return vesk::library::listCatalog (library, vesk::library::Catalog::micModel); });
    // The list is replaced only after a good read; on failure the former models stay usable.
    if (read)
        micModels = std::move (read.value());
    else
        reportFailure (vesk::tr ("The mic models could not be read"), read.failure());
}

// Rebuilds the list with factory models first and added ones under their own heading. An empty
// name means keep what the box shows now.
void CaptureComponent::fillModelList (juce::ComboBox& box, const juce::String& name)
{
    // Must be read before clear, which wipes the box's text.
    const auto wanted = name.isNotEmpty() ? name : box.getText();
    box.clear (juce::dontSendNotification);
    juce::StringArray factory, added;
    for (const auto& entry : micModels)
        (entry.factory ? factory : added).add (korvell::appkit::fromUtf8 (entry.name));
    factory.sortNatural();
    added.sortNatural();

    // Ids start at 1 because a combo box uses 0 for nothing selected; chosen keeps 0 as its mark
    // for no match. Headings and separators use up no id.
    int id = 1, chosen = 0;
    box.addSectionHeading (vesk::tr ("Factory"));
    for (const auto& model : factory)
    {
        if (model == wanted)
            chosen = id;
        box.addItem (model, id++);
    }
    if (! added.isEmpty())
    {
        box.addSeparator();
        box.addSectionHeading (vesk::tr ("Added"));
        for (const auto& model : added)
        {
            if (model == wanted)
                chosen = id;
            box.addItem (model, id++);
        }
    }
    // A name missing from the list is still shown as plain text, so a rebuild doesn't lose it.
    if (chosen > 0)
        box.setSelectedId (chosen, juce::dontSendNotification);
    else if (wanted.isNotEmpty())
        box.setText (wanted, juce::dontSendNotification);
}

// Variant for the place cards, with an entry for adding a model. Unlike fillModelList, an empty
// name here leaves the box with no selection.
void CaptureComponent::fillModelBox (juce::ComboBox& box, const juce::String& name)
{
    fillModelList (box, name);
    if (name.isEmpty())
        box.setSelectedId (0, juce::dontSendNotification);
    box.addSeparator();
    // Ids must be unique within a box, so kAddModelId has to stay clear of the run counted up from
    // 1.
    box.addItem (vesk::tr ("Add model..."), kAddModelId);
}

void CaptureComponent::showChannelEditor (int index)
{
    // The index is used for both the channels and the strips, so it must fit both lists, and a
    // take must be open.
    if (takeIndex < 0 || index < 0 || index >= static_cast<int> (takeChannels.size())
        || index >= static_cast<int> (reviewTab.strips.size()))
        return;

    const auto channel = takeChannels[static_cast<std::size_t> (index)];
    // Both this flag and the unit are fixed while the dialog is open: the handler captures them by
    // value and reads the distance in the unit its label showed.
    const bool grille = isGrilleSlot (channel.slot);
    const bool inches = distanceUnit.getText() == "in";

    auto panel = std::make_unique<Panel>();
    panel->setSize (kPanelWidth, kPanelHeight);
    panel->modelLabel.setText (vesk::tr ("Model"), juce::dontSendNotification);
    panel->radiusLabel.setText (vesk::tr ("From centre, mm"), juce::dontSendNotification);
    panel->aimLabel.setText (vesk::tr ("Aim, degrees"), juce::dontSendNotification);
    panel->distanceLabel.setText (korvell::appkit::i18n::fill (vesk::tr ("Distance, {unit}"), { { "unit", inches ? "in" : "cm" } }),
                                  juce::dontSendNotification);
    panel->model.setEditableText (true);
    panel->model.setTextWhenNothingSelected (vesk::tr ("mic model"));
    fillModelList (panel->model, korvell::appkit::fromUtf8 (modelNameOf (channel.placement.micModel)));

    // Any character gets in, so that what cannot be read is said, never silently dropped.
    constexpr int kMostCharacters = 40;
    for (auto* field : { &panel->radius, &panel->distance, &panel->aim })
        field->setInputRestrictions (kMostCharacters);
    const auto& place = channel.placement;
    // An absent value leaves its field blank, which is how the opened texts tell absent from zero.
    if (place.radiusMm)
        panel->radius.setText (korvell::appkit::fromUtf8 (vesk::capture::radiusText (*place.radiusMm)), false);
    if (place.aimDeg)
        panel->aim.setText (defaultNumber (*place.aimDeg), false);
    if (place.distanceMm)
        panel->distance.setText (korvell::appkit::fromUtf8 (vesk::distanceText (inches, *place.distanceMm)), false);
    panel->radius.setEnabled (grille);
    panel->aim.setEnabled (grille);

    // Read back from the filled fields, so these are exactly the texts the user first saw. The
    // parser gets them next to the texts at Save and can tell an edited field from an untouched
    // one.
    const vesk::capture::ChannelEditTexts opened { panel->radius.getText().toStdString(), panel->aim.getText().toStdString(),
                                                   panel->distance.getText().toStdString() };
    panel->save.setButtonText (vesk::tr ("Save"));
    panel->cancel.setButtonText (vesk::tr ("Cancel"));
    // The panel passes to the dialog further down, but the address stays good: the handlers belong
    // to the panel's own buttons and can't outlive it.
    auto* raw = panel.get();
    raw->cancel.onClick = [raw] { closeDialogOf (*raw); };

    // Becomes null if the capture component is destroyed while the dialog is open.
    juce::Component::SafePointer<CaptureComponent> safe (this);
    raw->save.onClick = [safe, raw, index, channelId = channel.id, grille, inches, opened]
    {
        auto* self = safe.getComponent();
        if (self == nullptr)
            return;
        // The take may have been loaded again while the dialog was open: the stored values then
        // come from the library, so unchanged fields are never written as absent.
        std::optional<vesk::library::ChannelPlacement> start;
        const auto position = static_cast<std::size_t> (index);
        // The index alone is not enough, since after a reload the same position may hold another
        // channel; the id must match too.
        if (position < self->takeChannels.size() && self->takeChannels[position].id == channelId)
            start = self->takeChannels[position].placement;
        else if (self->takeIndex >= 0 && self->hasLibrary())
        {
            auto& library = self->libraryHold.store()->library;
            const auto takeId = self->takes[static_cast<std::size_t> (self->takeIndex)].id;
            if (auto read = library.guard ("The take's channels could not be read",
                                           [&library, takeId] { return vesk::library::readChannels (library, takeId); }))
                for (const auto& c : read.value())
                    if (c.id == channelId)
                        start = c.placement;
        }
        // With no stored placement to start from, the edit has no base, so the dialog closes and
        // nothing is written.
        if (! start)
        {
            closeDialogOf (*raw);
            return;
        }

        const vesk::capture::ChannelEditTexts now { raw->radius.getText().toStdString(), raw->aim.getText().toStdString(),
                                                    raw->distance.getText().toStdString() };
        const auto result = vesk::capture::parseChannelEdit (*start, opened, now, grille, inches);
        using Bad = vesk::capture::ChannelEditResult::Bad;
        // Whatever is neither radius nor aim falls through to distance, so this and its two
        // neighbours must not be called with none.
        const auto fieldOf = [raw] (Bad bad) -> juce::TextEditor&
        { return bad == Bad::radius ? raw->radius : bad == Bad::aim ? raw->aim : raw->distance; };
        const auto labelOf = [raw] (Bad bad)
        { return (bad == Bad::radius ? raw->radiusLabel : bad == Bad::aim ? raw->aimLabel : raw->distanceLabel).getText(); };
        const auto openedOf = [&opened] (Bad bad)
        { return korvell::appkit::fromUtf8 (bad == Bad::radius ? opened.radius : bad == Bad::aim ? opened.aim : opened.distance); };
        // A text that can't be read stops the save: the field turns red, the note names the value
        // still in force, and the dialog stays open for another try.
        if (result.bad != vesk::capture::ChannelEditResult::none)
        {
            auto& field = fieldOf (result.bad);
            field.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
            field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
            field.repaint();
            const auto was = openedOf (result.bad);
            raw->note.setText (vesk::typed::note (labelOf (result.bad), field.getText(), vesk::typed::Kept::notANumber,
                                                  was.isEmpty() ? vesk::tr ("empty") : was),
                               juce::dontSendNotification);
            field.grabKeyboardFocus();
            return;
        }
        juce::StringArray notes;
        // Held entries don't stop the save. Each gives a sentence with the typed text and the
        // value that will be stored, and the joined text goes along to applyChannelEdit because
        // the panel's own note disappears with the dialog.
        for (const auto& held : result.held)
        {
            const auto& p = result.placement;
            const auto value = held.field == Bad::radius ? korvell::appkit::fromUtf8 (vesk::capture::radiusText (p.radiusMm.value_or (0)))
                               : held.field == Bad::aim  ? defaultNumber (p.aimDeg.value_or (0))
                                                         : korvell::appkit::fromUtf8 (vesk::distanceText (inches, p.distanceMm.value_or (0)));
            notes.add (vesk::typed::note (labelOf (held.field), korvell::appkit::fromUtf8 (held.typed), held.kept, value));
        }
        // Trimmed so that a name of spaces alone counts as no model.
        const auto modelName = raw->model.getText().trim();
        closeDialogOf (*raw);
        self->applyChannelEdit (channelId, modelName, result.placement, notes.joinIntoString (" "));
    };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = korvell::appkit::i18n::fill (vesk::tr ("Edit channel {n}"), { { "n", juce::String (index + 1) } });
    options.dialogBackgroundColour = juce::Colour (0xff23252bu);
    options.content.setOwned (panel.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = this;
    // This sets the size as well as the position: the window becomes 340 by 280 outside, and the
    // panel gets what the title bar and border leave.
    if (auto* window = options.launchAsync())
        window->centreAroundComponent (this, kPanelWidth, kDialogHeight);
}

// Writes the placement with the model given by name, not the one inside placement. The note is
// passed to the failure reports too, so what it says about held values isn't lost when a step
// fails.
void CaptureComponent::applyChannelEdit (vesk::library::Id<vesk::library::ChannelTag> channel, const juce::String& modelName,
                                         const vesk::library::ChannelPlacement& placement, const juce::String& note)
{
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    const auto find = [this, &modelName]() -> const vesk::library::CatalogEntry*
    {
        // Case is ignored, so typing "abc" picks an existing "ABC" instead of adding a second
        // entry. The pointer leads into micModels and is good only until loadMicModels replaces
        // that list.
        for (const auto& entry : micModels)
            if (korvell::appkit::fromUtf8 (entry.name).equalsIgnoreCase (modelName))
                return &entry;
        return nullptr;
    };

    auto stored = placement;
    // Cleared first, so an empty name stores the channel without a model.
    stored.micModel.reset();
    if (const auto* entry = find(); entry != nullptr && modelName.isNotEmpty())
        stored.micModel = vesk::library::Id<vesk::library::MicModelTag> { entry->id };
    else if (modelName.isNotEmpty())
    {
        const auto name = modelName.toStdString();
        auto added = library.guard ("The microphone was not added", [&library, &name] { return vesk::library::addMicModel (library, name); });
        if (! added)
        {
            reportNameFailure (vesk::tr ("The model was not added"), added.failure(), modelName, vesk::library::NameOf::model, note);
            return;
        }
        // The channel takes the id the add gave, whether or not the list can be read again.
        stored.micModel = added.value();
        loadMicModels();
        // Cards and places run in step by index, so each rebuilt box gets its own place's model
        // back.
        for (std::size_t i = 0; i < captureTab.cards.size(); ++i)
            fillModelBox (captureTab.cards[i].modelBox, korvell::appkit::fromUtf8 (places[i].model));
    }

    // A separate step from the add above: if this fails, a model just added remains in the
    // library.
    auto changed = library.guard ("The channel was not changed",
                                  [&library, channel, &stored] { vesk::library::updateChannel (library, channel, std::nullopt, stored); });
    if (! changed)
    {
        // Nothing was saved: the failure is said first, what the fields set only after it.
        reportFailure (vesk::tr ("The channel was not changed"), changed.failure(), note);
        return;
    }

    if (takeIndex >= 0 && takeIndex < static_cast<int> (takes.size()))
    {
        const auto takeId = takes[static_cast<std::size_t> (takeIndex)].id;
        auto read = library.guard ("The take's channels could not be read",
                                   [&library, takeId] { return vesk::library::readChannels (library, takeId); });
        if (! read)
        {
            reportFailure (vesk::tr ("The take's channels could not be read"), read.failure(), note);
            return;
        }
        // Taken over only when the count is unchanged, because channels and strips are addressed
        // by the same index.
        if (read.value().size() == takeChannels.size())
            takeChannels = std::move (read.value());
    }
    refreshStripLabels();
    refreshExportReadiness();
    if (note.isNotEmpty())
        showMixStatus (note);
}

// Brings the strips and the legend into line with the current take; with no take open the view is
// marked as not in view.
void CaptureComponent::refreshStripLabels()
{
    nameChannels();
    ReviewTab::TakeView view;
    view.inView = takeIndex >= 0;
    view.irMix = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size()) && takes[static_cast<std::size_t> (takeIndex)].source == "file_import";
    // The channel names set the count, so descriptions and colours must be at least as many.
    for (std::size_t i = 0; i < channelNames.size(); ++i)
        view.channels.push_back ({ channelNames[i], channelDescriptions[i], juce::Colour (channelColours[i]) });
    reviewTab.relabelStrips (view);
    refreshLegend();
}
