/*
 * Translates between ten combo boxes and positions in the catalogue lists. An item id is position
 * + 1, since 0 means nothing selected in a JUCE combo box; the count box is the exception, where
 * the id is the number itself. A pick by the user runs a box's onChange, which may set other boxes
 * silently and then calls onChanged once. Positions only make sense against the list they came
 * from, so setLists turns the choices into a rig before it swaps the lists. Catalogue requests go
 * from a popup menu to a prompt or confirmation and end in an owner callback.
 */
#include "app/session/CabForm.h"

#include "app/widgets/CaptureUi.h"
#include "export/NameInputs.h"
#include "export/WithStock.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "model/Tr.h"
#include "persist/RigField.h"

#include <algorithm>

namespace
{
using vesk::tr;

// Cap used by resized: a wider form leaves the space on its right empty instead of stretching the
// model boxes.
constexpr int kContentWidth = 1000;
constexpr int kRowHeight = 26;
constexpr int kHeadingWidth = 84;
constexpr int kMenuButtonWidth = 26;

// The "..." menu's items.
constexpr int kAddItem = 1, kEditItem = 2, kDeleteItem = 3;
// The delete confirmation's buttons.
constexpr int kDeleteConfirmed = 1, kDeleteCancelled = 0;

const juce::Colour kOutline { 0xff3a3f47u };
const juce::Colour kUnstated = juce::Colour { 0xffff0000u }.withAlpha (0.9f);

// Shared by two mechanisms. The cab model box shows it as its no-choices text; the speaker and amp
// boxes hold "- not stated -" even with an empty catalogue, so they never count as having no
// choices and need it as a disabled item.
juce::String noneYet()
{
    return tr ("none yet: press ... to add one");
}

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, captureui::kChip);
    box.setColour (juce::ComboBox::textColourId, captureui::kText);
    box.setColour (juce::ComboBox::outlineColourId, kOutline);
    box.setColour (juce::ComboBox::arrowColourId, captureui::kDim);
}

void styleHeading (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, korvell::appkit::brand::lilac);
    // Drops the label's default inset, so the text starts exactly at the left edge of its bounds.
    label.setBorderSize ({});
}

// A position of a list as a box's item id: position + 1, 0 (nothing) for -1.
int itemOf (int position)
{
    return position >= 0 ? position + 1 : 0;
}

// Selects an item the box holds, else nothing; never notifies.
void selectItem (juce::ComboBox& box, int itemId)
{
    // indexOfItemId gives -1 for an id the box lacks. Position 7 of an older list asks for id 8;
    // in a box with five items that clears the selection.
    box.setSelectedId (box.indexOfItemId (itemId) >= 0 ? itemId : 0, juce::dontSendNotification);
}

// Item ids follow the list order, which is what lets rigForm read a position back as id - 1. With
// a template, the translated template wraps the word: "{state} back" and "open" give "open back".
void fillLookups (juce::ComboBox& box, const std::vector<vesk::library::LookupEntry>& list, const char* itemTemplate = nullptr)
{
    // Clearing also drops the selection, silently, so the caller has to select again afterwards.
    box.clear (juce::dontSendNotification);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        auto word = CabFormRig::lookupWords (list[i]);
        if (itemTemplate != nullptr)
            word = korvell::appkit::i18n::fill (tr (itemTemplate), { { "state", word } });
        box.addItem (word, static_cast<int> (i) + 1);
    }
}

void fillCatalog (juce::ComboBox& box, const std::vector<vesk::library::CatalogEntry>& list)
{
    box.clear (juce::dontSendNotification);
    // fromUTF8 is needed for names with accents or symbols: a juce::String built straight from a
    // const char* expects plain ASCII.
    for (std::size_t i = 0; i < list.size(); ++i)
        box.addItem (juce::String::fromUTF8 (list[i].name.c_str()), static_cast<int> (i) + 1);
}

// The speaker and amp boxes: the catalogue, then a way to state that the model is not given.
void fillOptionalCatalog (juce::ComboBox& box, const std::vector<vesk::library::CatalogEntry>& list)
{
    // Has to come first, because fillCatalog clears the box and would take the extra items with
    // it.
    fillCatalog (box, list);
    box.addSeparator();
    box.addItem (tr ("- not stated -"), CabForm::kNotStatedItem);
    if (list.empty())
    {
        box.addItem (noneYet(), CabForm::kNoneYetItem);
        box.setItemEnabled (CabForm::kNoneYetItem, false);
    }
}

// Finds a row by its code, not by its displayed words, so the result does not depend on the
// interface language. Returns -1 when the list has no such code; callers must check before using
// it as an index.
int positionOfCode (const std::vector<vesk::library::LookupEntry>& list, const char* code)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return static_cast<int> (i);
    return -1;
}

// The catalogue box's choice: -1 for nothing and for "- not stated -".
int optionalPosition (const juce::ComboBox& box)
{
    const int id = box.getSelectedId();
    // Id 3 gives position 2. Ids 0 and 99999 give -1; without the first test "- not stated -"
    // would come out as position 99998.
    return id == CabForm::kNotStatedItem || id <= 0 ? -1 : id - 1;
}
}

// Builds the fixed parts and wires the handlers. Only the count and tweeter boxes get their items
// here; the other eight stay empty until setLists fills them.
CabForm::CabForm()
{
    styleHeading (title, tr ("Cabinet, speaker & amp"));
    styleHeading (cabinetHeading, tr ("CABINET"));
    styleHeading (speakersHeading, tr ("SPEAKERS"));
    styleHeading (ampHeading, tr ("AMP"));
    for (auto* label : { &title, &cabinetHeading, &speakersHeading, &ampHeading })
        addAndMakeVisible (*label);

    times.setText ("x", juce::dontSendNotification);
    times.setJustificationType (juce::Justification::centred);
    times.setColour (juce::Label::textColourId, captureui::kDim);
    addAndMakeVisible (times);

    const std::pair<juce::ComboBox*, const char*> placeholders[] = {
        { &instrumentBox, "select instrument" },
        { &enclosureBox, "select enclosure" },
        { &countBox, "how many" },
        { &sizeBox, "inches" },
        { &backBox, "select back" },
        { &ampTypeBox, "amp type" },
        { &tweeterBox, "tweeter?" },
        { &cabModelBox, "cab model (e.g. Orange PPC212V)" },
        { &speakerModelBox, "speaker (optional, e.g. V30)" },
        { &ampModelBox, "amp (optional, e.g. Orange Super Crush 100)" },
    };
    for (const auto& [box, text] : placeholders)
    {
        box->setTextWhenNothingSelected (tr (text));
        styleBox (*box);
        addAndMakeVisible (*box);
    }
    // The id is the count itself, so rigForm and setRigForm pass it through without the usual
    // shift, and 0 means not chosen.
    for (int n = 1; n <= 9; ++n)
        countBox.addItem (juce::String (n), n);
    // Ids 1 and 2 become 0 and 1 in RigForm::tweeter, which leaves -1 for "not answered", distinct
    // from "no tweeter".
    tweeterBox.addItem (tr ("no tweeter"), 1);
    tweeterBox.addItem (tr ("tweeter"), 2);

    const std::tuple<Gear, juce::ComboBox*, juce::TextButton*> models[] = {
        { Gear::speaker, &speakerModelBox, &speakerMenuButton },
        { Gear::cabinet, &cabModelBox, &cabMenuButton },
        { Gear::amp, &ampModelBox, &ampMenuButton },
    };
    for (const auto& [gear, box, button] : models)
    {
        box->setTextWhenNoChoicesAvailable (noneYet());
        button->setButtonText ("...");
        button->setColour (juce::TextButton::buttonColourId, captureui::kChip);
        button->setColour (juce::TextButton::textColourOffId, captureui::kChipText);
        addAndMakeVisible (*button);
        // The init captures are needed because C++17 does not let a lambda capture structured
        // bindings directly. Box and button are pointers to members of this form, so they live as
        // long as the button that owns the lambda.
        button->onClick = [this, gear = gear, box = box, button = button] { manageList (gear, *box, *button); };
    }

    for (auto* box : { &instrumentBox, &enclosureBox, &backBox, &countBox, &sizeBox, &tweeterBox, &ampTypeBox })
        box->onChange = [this] { changed(); };
    // The three model boxes need work before the owner hears of the pick: the cabinet fills in its
    // stock setup, and the other two turn "- not stated -" back into no selection.
    cabModelBox.onChange = [this] { cabModelPicked(); };
    speakerModelBox.onChange = [this] { optionalModelPicked (speakerModelBox); };
    ampModelBox.onChange = [this] { optionalModelPicked (ampModelBox); };
}

// The prompt pointer is a SafePointer and turns null once its window is deleted, so a prompt that
// has already gone is not deleted twice.
CabForm::~CabForm()
{
    // A prompt still open would answer into a form that is gone.
    if (auto* box = prompt.getComponent())
        delete box;
}

juce::String CabForm::listName (Gear gear)
{
    switch (gear)
    {
        case Gear::speaker: return tr ("speaker");
        case Gear::cabinet: return tr ("cab model");
        case Gear::amp: return tr ("amp");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

// Returns a reference into `lists`, which setLists replaces; use it at once and do not keep it
// across a callback. The cabinet case leaves the switch so that the final return covers it and the
// function returns for every value.
const std::vector<vesk::library::CatalogEntry>& CabForm::catalogOf (Gear gear) const
{
    switch (gear)
    {
        case Gear::speaker: return lists.speakerModels;
        case Gear::amp: return lists.ampModels;
        case Gear::cabinet: break;
    }
    return lists.cabModels;
}

// Reads the boxes afresh on each call; nothing is cached. An instrument box at id 3 gives 2 and
// one at id 0 gives -1. The speaker count is not shifted, so its unset value is 0, not -1.
RigForm CabForm::rigForm() const
{
    RigForm form;
    form.instrument = instrumentBox.getSelectedId() - 1;
    form.enclosure = enclosureBox.getSelectedId() - 1;
    form.cabBack = backBox.getSelectedId() - 1;
    form.ampType = ampTypeBox.getSelectedId() - 1;
    form.roomKind = roomIndex;
    form.speakerSize = sizeBox.getSelectedId() - 1;
    form.cabModel = cabModelBox.getSelectedId() - 1;
    form.speakerModel = optionalPosition (speakerModelBox);
    form.ampModel = optionalPosition (ampModelBox);
    form.speakerCount = countBox.getSelectedId();
    form.tweeter = tweeterBox.getSelectedId() - 1;
    return form;
}

// The inverse of rigForm, and silent throughout: a caller that wants the owner to know must call
// changed or postChanged itself.
void CabForm::setRigForm (const RigForm& form)
{
    selectItem (instrumentBox, itemOf (form.instrument));
    selectItem (enclosureBox, itemOf (form.enclosure));
    selectItem (backBox, itemOf (form.cabBack));
    selectItem (ampTypeBox, itemOf (form.ampType));
    roomIndex = form.roomKind;
    selectItem (sizeBox, itemOf (form.speakerSize));
    selectItem (cabModelBox, itemOf (form.cabModel));
    selectItem (speakerModelBox, itemOf (form.speakerModel));
    selectItem (ampModelBox, itemOf (form.ampModel));
    // A count outside 1 to 9 has no item, so the box ends up empty and the next rigForm reads 0.
    selectItem (countBox, form.speakerCount);
    // Turns the unset value -1 into id 0, and 0 or 1 into the item ids 1 or 2.
    selectItem (tweeterBox, form.tweeter + 1);
}

void CabForm::setLists (RigLists newLists)
{
    // Must run before the move: the box ids still index the old lists. If a new entry shifts the
    // chosen model from position 2 to 3, the rig still names the model, while the bare position
    // would select its neighbour.
    const auto kept = vesk::rigFromForm (lists, rigForm());
    lists = std::move (newLists);

    fillLookups (instrumentBox, lists.instruments);
    fillLookups (enclosureBox, lists.enclosures);
    fillLookups (backBox, lists.cabBacks, "{state} back");
    fillLookups (ampTypeBox, lists.ampTypes);
    sizeBox.clear (juce::dontSendNotification);
    for (std::size_t i = 0; i < lists.speakerSizes.size(); ++i)
        sizeBox.addItem (juce::String::fromUTF8 (lists.speakerSizes[i].label.c_str()), static_cast<int> (i) + 1);
    fillCatalog (cabModelBox, lists.cabModels);
    fillOptionalCatalog (speakerModelBox, lists.speakerModels);
    fillOptionalCatalog (ampModelBox, lists.ampModels);

    // Refilling has cleared the selections, so this restores them against the new lists. On an
    // enabled form it can also fill defaults and post a change.
    showRig (kept);
}

void CabForm::showRig (const vesk::library::Rig& rig)
{
    // Replaces every choice, the hidden room included, so what the form showed before is lost.
    setRigForm (formOf (lists, rig));
    // A disabled form shows the rig exactly as stored, gaps included, and reports no change.
    if (! isEnabled())
        return;

    // The values a fresh rig most often has, so that a new session starts nearly described.
    bool filled = false;
    if (tweeterBox.getSelectedId() == 0)
    {
        tweeterBox.setSelectedId (1, juce::dontSendNotification);
        filled = true;
    }
    const std::pair<juce::ComboBox*, std::pair<const std::vector<vesk::library::LookupEntry>*, const char*>> defaults[] = {
        { &ampTypeBox, { &lists.ampTypes, "solid_state" } },
        { &instrumentBox, { &lists.instruments, "guitar" } },
        { &enclosureBox, { &lists.enclosures, "cabinet" } },
    };
    for (const auto& [box, entry] : defaults)
    {
        const int position = positionOfCode (*entry.first, entry.second);
        // Only an empty box is filled, so a stated value is never overwritten. A list without the
        // default's code gives position -1, and the box stays empty.
        if (box->getSelectedId() == 0 && position >= 0)
        {
            box->setSelectedId (position + 1, juce::dontSendNotification);
            filled = true;
        }
    }
    // One notification, however many of the four boxes were filled.
    if (filled)
        postChanged();
}

// Defers the callback to a later message, so the code that called showRig or setLists finishes
// before the owner reacts. The form may be deleted in between, hence the SafePointer; onChanged is
// looked up when the message runs, not when it is posted.
void CabForm::postChanged()
{
    juce::MessageManager::callAsync ([form = juce::Component::SafePointer<CabForm> (this)] {
        if (form != nullptr && form->onChanged)
            form->onChanged();
    });
}

// Converts the boxes to a library rig and lets missingRigFields decide, so the rule for what is
// required stays in one place. The marks do not follow later picks by themselves; call this again
// to refresh them.
void CabForm::markUnstated()
{
    const auto missing = vesk::missingRigFields (vesk::rigFromForm (lists, rigForm()));
    using vesk::RigField;
    const std::pair<RigField, juce::ComboBox*> boxes[] = {
        { RigField::instrument, &instrumentBox },   { RigField::enclosure, &enclosureBox },
        { RigField::back, &backBox },               { RigField::speakerCount, &countBox },
        { RigField::speakerSize, &sizeBox },        { RigField::tweeter, &tweeterBox },
        { RigField::cabModel, &cabModelBox },       { RigField::speaker, &speakerModelBox },
        { RigField::amp, &ampModelBox },            { RigField::ampType, &ampTypeBox },
    };
    for (const auto& [field, box] : boxes)
    {
        const bool unstated = std::find (missing.begin(), missing.end(), field) != missing.end();
        // Sets the colour in both cases, so that a box filled since the last call loses its red
        // outline.
        box->setColour (juce::ComboBox::outlineColourId, unstated ? kUnstated : kOutline);
        box->repaint();
    }
}

// Compares the stored code, so a translated label does not matter. With no back chosen there is no
// entry and the answer is false.
bool CabForm::backIsOpen() const
{
    const auto* back = entryAt (lists.cabBacks, rigForm().cabBack);
    return back != nullptr && back->code == "open";
}

void CabForm::changed()
{
    if (onChanged)
        onChanged();
}

// setRigForm is silent, so the owner gets a single change after all the stock values are in place,
// instead of one for each box with a half-filled form.
void CabForm::cabModelPicked()
{
    setRigForm (withStock (rigForm(), lists));
    changed();
}

void CabForm::optionalModelPicked (juce::ComboBox& box)
{
    // "- not stated -" states that the model is not given; the box reads as unchosen again.
    if (box.getSelectedId() == kNotStatedItem)
        box.setSelectedId (0, juce::dontSendNotification);
    changed();
}

// The item ids are the ones menuAnswered tests, and they start at 1 because JUCE reports 0 for a
// menu that is dismissed.
juce::PopupMenu CabForm::gearMenu (const juce::String& text, bool hasEntry)
{
    using korvell::appkit::i18n::fill;
    juce::PopupMenu menu;
    menu.addItem (kAddItem, tr ("Add..."));
    // With nothing picked the two are dimmed and name nothing: an empty "" reads as an entry.
    menu.addItem (kEditItem, hasEntry ? fill (tr ("Edit \"{name}\"..."), { { "name", text } }) : tr ("Edit..."), hasEntry);
    menu.addSeparator();
    menu.addItem (kDeleteItem, hasEntry ? fill (tr ("Delete \"{name}\""), { { "name", text } }) : tr ("Delete"), hasEntry);
    return menu;
}

void CabForm::manageList (Gear gear, juce::ComboBox& box, juce::Component& button)
{
    const auto text = box.getText();
    const int id = box.getSelectedId();
    const auto& list = catalogOf (gear);
    std::optional<std::int64_t> entry;
    // Holds only for a real catalogue row. With 12 entries, id 12 reads index 11, while 0, 99998
    // and 99999 leave `entry` empty and so dim Edit and Delete.
    if (id >= 1 && static_cast<std::size_t> (id) <= list.size())
        entry = list[static_cast<std::size_t> (id - 1)].id;

    // The answer keeps what was chosen when the menu opened, whatever the box shows by then.
    gearMenu (text, entry.has_value())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [form = juce::Component::SafePointer<CabForm> (this), gear, text, entry] (int item) {
                            if (form != nullptr)
                                form->menuAnswered (gear, text, entry, item);
                        });
}

// Runs after the menu closes, with the values captured when it opened. A dismissed menu gives 0,
// which matches no branch. The callbacks get the entry's library id and not its position, since
// the lists may be replaced while a prompt is open.
void CabForm::menuAnswered (Gear gear, const juce::String& text, std::optional<std::int64_t> entry, int item)
{
    using korvell::appkit::i18n::fill;
    const auto list = listName (gear);
    const juce::Component::SafePointer<CabForm> form (this);

    if (item == kAddItem)
    {
        // Deletes a prompt that is still open before the pointer is overwritten; otherwise the old
        // window would stay up with nothing here able to close it.
        if (auto* open = prompt.getComponent())
            delete open;
        prompt = korvell::appkit::textPrompt (fill (tr ("Add to the {list} list"), { { "list", list } }), {},
                                              [form, gear] (const juce::String& name) {
                                                  if (form != nullptr && form->onAddEntry)
                                                      form->onAddEntry (gear, name);
                                              });
    }
    else if (item == kEditItem && entry)
    {
        if (auto* open = prompt.getComponent())
            delete open;
        // Starts with the current name in the field. The entry's id is copied into the lambda,
        // because `entry` is gone by the time the user answers.
        prompt = korvell::appkit::textPrompt (fill (tr ("Edit {list}"), { { "list", list } }), text,
                                              [form, gear, id = *entry] (const juce::String& name) {
                                                  if (form != nullptr && form->onRenameEntry)
                                                      form->onRenameEntry (gear, id, name);
                                              });
    }
    else if (item == kDeleteItem && entry)
    {
        auto box = std::make_unique<juce::AlertWindow> (
            tr ("Delete"), fill (tr ("Delete \"{name}\" from the {list} list?"), { { "name", text }, { "list", list } }),
            juce::MessageBoxIconType::QuestionIcon, this);
        box->addButton (tr ("Delete"), kDeleteConfirmed, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton (tr ("Cancel"), kDeleteCancelled, juce::KeyPress (juce::KeyPress::escapeKey));
        // The confirmation takes ownership of the window. Only the Delete button's value leads to
        // a removal; Cancel and the escape key give 0 and change nothing.
        confirmation.show (std::move (box), [form, gear, id = *entry] (int result) {
            if (result == kDeleteConfirmed && form != nullptr && form->onRemoveEntry)
                form->onRemoveEntry (gear, id);
        });
    }
}

// Each row takes its fixed widths from both ends, and the model box gets what is left, so it alone
// absorbs a change of width. At 1000 pixels the cab model box gets 1000 - 310 - 168 = 522. The
// rows end 124 pixels down, counting title and gaps.
void CabForm::resized()
{
    // Limits the width to 0 to 1000: a form 1400 wide is laid out in 1000, one 600 wide in 600.
    auto area = getLocalBounds().withWidth (std::min (std::max (getWidth(), 0), kContentWidth));

    title.setBounds (area.removeFromTop (16));
    area.removeFromTop (6);

    auto row = area.removeFromTop (kRowHeight);
    cabinetHeading.setBounds (row.removeFromLeft (kHeadingWidth));
    instrumentBox.setBounds (row.removeFromLeft (100));
    row.removeFromLeft (8);
    enclosureBox.setBounds (row.removeFromLeft (110));
    row.removeFromLeft (8);
    backBox.setBounds (row.removeFromRight (130));
    row.removeFromRight (8);
    cabMenuButton.setBounds (row.removeFromRight (kMenuButtonWidth));
    row.removeFromRight (4);
    cabModelBox.setBounds (row);

    area.removeFromTop (12);
    row = area.removeFromTop (kRowHeight);
    speakersHeading.setBounds (row.removeFromLeft (kHeadingWidth));
    // Taking from the right places the outermost widget first, so this row reads count, "x", size,
    // tweeter on screen, the reverse of the code.
    tweeterBox.setBounds (row.removeFromRight (130));
    row.removeFromRight (8);
    sizeBox.setBounds (row.removeFromRight (90));
    times.setBounds (row.removeFromRight (18));
    countBox.setBounds (row.removeFromRight (96));
    row.removeFromRight (8);
    speakerMenuButton.setBounds (row.removeFromRight (kMenuButtonWidth));
    row.removeFromRight (4);
    speakerModelBox.setBounds (row);

    area.removeFromTop (12);
    row = area.removeFromTop (kRowHeight);
    ampHeading.setBounds (row.removeFromLeft (kHeadingWidth));
    ampTypeBox.setBounds (row.removeFromLeft (130));
    row.removeFromLeft (8);
    ampMenuButton.setBounds (row.removeFromRight (kMenuButtonWidth));
    row.removeFromRight (4);
    ampModelBox.setBounds (row);
}
