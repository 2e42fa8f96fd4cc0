/*
 * Tests the cabinet form against a real library: the lists it offers, the rig it reads back, its
 * change notifications and the "..." menus that add, rename and delete entries. The fixture loads
 * the lists from the library into the form and counts what the form tells its owner. Notifications
 * are posted, so a count is only taken after the message queue has run dry. The form never writes
 * to the library itself: the tests do the edits and then hand it new lists. The menu tests add a
 * window with input focus and drive real pop-up menus and prompts.
 */
#include "../../persist/QueryLibrary.h"
#include "../../support/Gui.h"
#include "../../support/InputFocus.h"
#include "../../support/Wait.h"
#include "../../support/RealInput.h"
#include "../../app/shell/Snapshot.h"

#include "app/session/CabForm.h"
#include "export/LoadRigLists.h"
#include "export/NameInputs.h"
#include "persist/GearEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <tuple>
#include <vector>

namespace vesk::library::testing
{
namespace
{
using Gear = CabForm::Gear;

// A form filled from the migrated library, counting its change notifications.
class CabFormTest : public QueryLibrary
{
protected:
    void SetUp() override
    {
        // Menus, focus and real input need a display, so without one the test stops before a form
        // is made.
        ASSERT_TRUE (displayPresent());
        QueryLibrary::SetUp();
        form = std::make_unique<CabForm>();
        form->setSize (900, 124);
        form->onChanged = [this] { ++changes; };
        form->onAddEntry = [this] (Gear g, juce::String name) { adds.emplace_back (g, name); };
        form->onRenameEntry = [this] (Gear g, std::int64_t id, juce::String name) { renames.emplace_back (g, id, name); };
        form->onRemoveEntry = [this] (Gear g, std::int64_t id) { removes.emplace_back (g, id); };
        reload();
        ASSERT_TRUE (testwait::throughQueue());
        // The first lists fill in defaults and announce that. The queue is emptied before the
        // count is cleared, so each test starts from zero with nothing still on its way.
        changes = 0;
    }

    void TearDown() override
    {
        // An open menu belongs to the form's buttons, so it is closed before the form is
        // destroyed. Running the queue afterwards lets messages that are still pending arrive
        // while the fixture exists.
        juce::PopupMenu::dismissAllActiveMenus();
        form.reset();
        ASSERT_TRUE (testwait::throughQueue());
        QueryLibrary::TearDown();
    }

    // Does the owner's part after an edit: reads all lists again and gives them to the form, which
    // has to find its choices in them.
    void reload()
    {
        auto loaded = loadRigLists (lib());
        ASSERT_FALSE (loaded.firstFailure.has_value());
        form->setLists (std::move (loaded.lists));
    }

    // Settles the queue so a posted notification would have arrived, then takes the count.
    int settledChanges()
    {
        EXPECT_TRUE (testwait::throughQueue());
        return changes;
    }

    // Gives the item id for a text, or -1 if the box has no such item. Item ids follow the order
    // of the list, so they must be looked up again after every reload.
    static int itemNamed (const juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);
        return -1;
    }

    static void pick (juce::ComboBox& box, int itemId) { box.setSelectedId (itemId, juce::sendNotificationSync); }

    // Translates the form's item ids into library ids and codes, using the lists the form holds
    // now. Comparing whole rigs also catches a field that changed by mistake.
    Rig shown() const { return rigFromForm (form->lists, form->rigForm()); }

    std::int64_t idOf (std::string_view table, std::string_view name)
    {
        // The name goes into the SQL as it is, so it must not contain a single quote.
        return number ("SELECT id AS v FROM " + std::string (table) + " WHERE name = '" + std::string (name) + "'");
    }

    // Stays null when SetUp stops early, which the menu fixture checks for.
    std::unique_ptr<CabForm> form;
    int changes = 0;
    std::vector<std::pair<Gear, juce::String>> adds;
    std::vector<std::tuple<Gear, std::int64_t, juce::String>> renames;
    std::vector<std::pair<Gear, std::int64_t>> removes;
};

std::vector<juce::String> itemTexts (const juce::ComboBox& box)
{
    std::vector<juce::String> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back (box.getItemText (i));
    return texts;
}

TEST_F (CabFormTest, FillsFromTheLibraryAndTheBassCabinetBringsItsStockWithOneChange)
{
    EXPECT_EQ (itemTexts (form->instrumentBox), (std::vector<juce::String> { "guitar", "bass" }));
    EXPECT_EQ (itemTexts (form->backBox), (std::vector<juce::String> { "closed back", "open back" }));
    EXPECT_EQ (itemTexts (form->ampTypeBox), (std::vector<juce::String> { "tube", "solid state", "hybrid" }));
    EXPECT_EQ (itemTexts (form->sizeBox).front(), "6.5\"");
    // These counts come from the entries a new library is migrated with, so a change to that stock
    // changes them.
    EXPECT_EQ (form->cabModelBox.getNumItems(), 20);
    ASSERT_EQ (form->speakerModelBox.getNumItems(), 23); // 22 speakers and "- not stated -"
    EXPECT_EQ (form->speakerModelBox.getItemText (22), "- not stated -");
    EXPECT_EQ (form->speakerModelBox.getItemId (22), CabForm::kNotStatedItem);

    // The amp catalogue is empty in a new library.
    EXPECT_EQ (itemTexts (form->ampModelBox), (std::vector<juce::String> { "- not stated -", "none yet: press ... to add one" }));
    // The hint is shown as an item but cannot be picked, so it never becomes a rig's amp.
    EXPECT_FALSE (form->ampModelBox.isItemEnabled (CabForm::kNoneYetItem));

    // A library's first lists on an empty form bring the form's defaults, announced once.
    Rig defaults;
    defaults.instrument = "guitar";
    defaults.enclosure = "cabinet";
    defaults.ampType = "solid_state";
    defaults.hasTweeter = false;
    EXPECT_EQ (shown(), defaults);

    // This one pick changes five fields: the model, the instrument, the speaker count, the speaker
    // size and the back.
    pick (form->cabModelBox, itemNamed (form->cabModelBox, "Ampeg SVT-810E"));
    auto bass = defaults;
    bass.instrument = "bass";
    bass.cabModel = idOf ("cab_model", "Ampeg SVT-810E");
    bass.speakerCount = 8;
    bass.speakerSizeIn = 10.0;
    bass.cabBack = "closed";
    EXPECT_EQ (shown(), bass);
    // The stock data says how many speakers there are and how big, not which model, so that box
    // stays unchosen.
    EXPECT_EQ (form->speakerModelBox.getSelectedId(), 0);
    // Five fields changed, yet the owner is told once.
    EXPECT_EQ (settledChanges(), 1);

    // Selections of the owner's never notify.
    auto other = form->rigForm();
    other.speakerCount = 2;
    other.roomKind = 3;
    form->setRigForm (other);
    EXPECT_EQ (form->rigForm(), other);
    // An empty form value clears every field, defaults included: the defaults only come with the
    // first lists.
    form->setRigForm (RigForm {});
    EXPECT_EQ (form->rigForm(), RigForm {});
    EXPECT_EQ (settledChanges(), 1);
}

TEST_F (CabFormTest, NotStatedReadsAsUnchosenAndEveryPickNotifiesOnce)
{
    pick (form->speakerModelBox, itemNamed (form->speakerModelBox, "V30"));
    EXPECT_EQ (settledChanges(), 1);
    EXPECT_EQ (shown().speakerModel, idOf ("speaker_model", "V30"));

    pick (form->speakerModelBox, CabForm::kNotStatedItem);
    EXPECT_EQ (form->speakerModelBox.getSelectedId(), 0);
    EXPECT_EQ (form->speakerModelBox.getText(), "");
    // "Not stated" is an item the user can pick, but it is stored as no choice: the box goes back
    // to id 0 and the form value to -1.
    EXPECT_EQ (form->rigForm().speakerModel, -1);
    // Going back to unchosen is a change as well, so it counts.
    EXPECT_EQ (settledChanges(), 2);

    for (auto* box : { &form->instrumentBox, &form->enclosureBox, &form->backBox, &form->countBox, &form->sizeBox,
                       &form->tweeterBox, &form->ampTypeBox })
        pick (*box, box->getSelectedId() == 2 ? 3 : 2); // amp type shows its default, item 2
    // Two notifications so far and one for each of the seven boxes make 9.
    EXPECT_EQ (settledChanges(), 9);
    EXPECT_TRUE (form->backIsOpen());
}

TEST_F (CabFormTest, NewListsKeepTheChoicesByIdAndTheRoomByCode)
{
    const auto v30 = idOf ("speaker_model", "V30");
    const auto marshall = idOf ("cab_model", "Marshall 1960A");
    Rig rig;
    rig.speakerModel = v30;
    rig.cabModel = marshall;
    rig.roomKind = "garage";
    rig.speakerCount = 4;
    rig.hasTweeter = true;
    form->setEnabled (false); // shown exactly as stored
    // Here the form is disabled and must show the stored rig without filling gaps with defaults; a
    // field the rig leaves open has to stay open.
    form->showRig (rig);
    EXPECT_EQ (shown(), rig);
    EXPECT_EQ (settledChanges(), 0);
    form->setEnabled (true);

    // The new name moves V30 to the front of its list, and the added cabinet pushes Marshall 1960A
    // one place down. A form that kept item positions would now show the wrong entries.
    ASSERT_TRUE (lib().guard ("", [&] { renameGear (lib(), Catalog::speakerModel, v30, "aaa V30"); }));
    ASSERT_TRUE (lib().guard ("", [&] { addGear (lib(), Catalog::cabModel, "AAA first"); }));
    reload();
    // The item id is now 1, the first place, while the library id behind it is unchanged.
    EXPECT_EQ (form->speakerModelBox.getSelectedId(), 1);
    EXPECT_EQ (form->speakerModelBox.getText(), "aaa V30");
    EXPECT_EQ (form->cabModelBox.getText(), "Marshall 1960A");
    EXPECT_EQ (shown().roomKind, "garage");

    ASSERT_TRUE (lib().guard ("", [&] { removeGear (lib(), Catalog::speakerModel, v30); }));
    reload();
    // The chosen speaker no longer exists, so its box falls back to nothing chosen. The cabinet
    // beside it must not be touched.
    EXPECT_EQ (form->speakerModelBox.getSelectedId(), 0);
    EXPECT_EQ (shown().cabModel, marshall);
}

TEST_F (CabFormTest, AnEmptyCabinetCatalogueOffersNothingButTheLineThatSaysHowToAdd)
{
    auto lists = form->lists;
    // The stock data refers to cabinets, so it is emptied together with them.
    lists.cabModels.clear();
    lists.cabStocks.clear();
    form->setLists (std::move (lists));
    // Unlike the amp box, this one has no "- not stated -" item: a cabinet is required. With no
    // items left, the hint comes from the box's own text for an empty list.
    EXPECT_EQ (form->cabModelBox.getNumItems(), 0);
    EXPECT_EQ (form->cabModelBox.getTextWhenNoChoicesAvailable(), "none yet: press ... to add one");
    EXPECT_EQ (form->cabModelBox.getTextWhenNothingSelected(), "cab model (e.g. Orange PPC212V)");
}

TEST_F (CabFormTest, UnstatedFieldsAreOutlinedInRed)
{
    form->markUnstated();
    const auto red = juce::Colour { 0xffff0000u }.withAlpha (0.9f);
    const auto plain = juce::Colour { 0xff3a3f47u };
    EXPECT_EQ (form->instrumentBox.findColour (juce::ComboBox::outlineColourId), plain);
    // Instrument and amp type carry defaults, so they are stated from the start and keep the plain
    // outline.
    EXPECT_EQ (form->ampTypeBox.findColour (juce::ComboBox::outlineColourId), plain);
    for (auto* box : { &form->backBox, &form->countBox, &form->sizeBox, &form->cabModelBox })
        EXPECT_EQ (box->findColour (juce::ComboBox::outlineColourId), red);
    EXPECT_EQ (form->speakerModelBox.findColour (juce::ComboBox::outlineColourId), plain); // never required
}

// The "..." menus, driven through the real pop-up menu, prompt and confirmation.
class CabFormMenus : public CabFormTest
{
protected:
    void SetUp() override
    {
        CabFormTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so this one still
        // runs and must not use a form that was never made.
        if (form == nullptr)
            return;
        form->addToDesktop (0);
        form->setVisible (true);
        // A pop-up menu closes itself once it finds no window of the process holding the input
        // focus: the form's window holds it, and the framework knows so, before a menu opens.
        ASSERT_TRUE (inputfocus::hold (*form));
    }

    static juce::Component* modal() { return juce::Component::getCurrentlyModalComponent(); }

    template <typename T>
    static T* modalOf()
    {
        T* found = nullptr;
        // Waits for a modal window of the wanted type. On a timeout the result is null and only a
        // soft failure is recorded, so callers check the pointer before they use it.
        EXPECT_TRUE (testwait::until ([&] { return (found = dynamic_cast<T*> (modal())) != nullptr; }));
        return found;
    }

    // Opens the menu and triggers the nth enabled item by the keyboard.
    void choose (juce::TextButton& button, int enabledItem)
    {
        // The click is posted and the menu opens later, hence the wait for a modal component.
        button.triggerClick();
        ASSERT_TRUE (testwait::until ([] { return modal() != nullptr; }));
        auto* menu = modal();
        // Each Down moves to the next item that can be chosen, skipping dimmed ones, and starts
        // again at the top after the last. So 2 means the second enabled item, not the second
        // line.
        for (int i = 0; i < enabledItem; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    // The box's title and message, which it keeps in a label for accessibility.
    static juce::String messageOf (juce::AlertWindow& box)
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }

    static void press (juce::AlertWindow& box, const juce::String& buttonText)
    {
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == buttonText)
                b->triggerClick();
    }

    // Answers the open prompt with the text and waits until it is gone.
    void answerPrompt (const juce::String& expectedTitle, const juce::String& expectedText, const juce::String& typed,
                       const juce::String& button = "OK")
    {
        auto* box = modalOf<juce::AlertWindow>();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), expectedTitle);
        // The prompt opens with the entry's present name, or empty when something is being added.
        EXPECT_EQ (box->getTextEditorContents ("text"), expectedText);
        box->getTextEditor ("text")->setText (typed);
        press (*box, button);
        ASSERT_TRUE (testwait::until ([] { return modal() == nullptr; }));
        // The prompt disappears before its answer has surely been handled, so the queue is run
        // once more before a test looks at the recorded calls.
        ASSERT_TRUE (testwait::throughQueue());
    }
};

TEST_F (CabFormMenus, EditAndDeleteNeedAChosenEntryAndNameOnlyIt)
{
    // The menu as it opens under a real click on the amp list's "..." button: its items' texts
    // and whether they can be chosen, as the menu window's items tell them to a screen reader (a dimmed item cannot be pressed).
    const auto openedItems = [this]
    {
        std::vector<std::pair<juce::String, bool>> items;
        EXPECT_TRUE (realinput::click (form->ampMenuButton));
        EXPECT_TRUE (testwait::until ([] { return modal() != nullptr; }));
        if (auto* menu = modal())
        {
            keepSnapshot (*menu, form->ampModelBox.getSelectedId() == 0 ? "cabform-amp-menu-nothing-picked" : "cabform-amp-menu-picked");
            for (auto* item : menu->getChildren())
                if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                    items.emplace_back (handler->getTitle(), handler->getRole() != juce::AccessibilityRole::ignored);
            // Escape closes the menu without choosing, so listing the items changes nothing.
            menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        EXPECT_TRUE (testwait::until ([] { return modal() == nullptr; }));
        return items;
    };
    using Items = std::vector<std::pair<juce::String, bool>>;
    ASSERT_EQ (form->ampModelBox.getSelectedId(), 0);
    EXPECT_EQ (openedItems(), (Items { { "Add...", true }, { "Edit...", false }, { "Delete", false } }));

    ASSERT_TRUE (lib().guard ("", [&] { addGear (lib(), Catalog::ampModel, "Super Crush"); }));
    reload();
    // Chosen silently: the menu must read the box when it opens and not wait for a notification.
    form->ampModelBox.setSelectedId (itemNamed (form->ampModelBox, "Super Crush"), juce::dontSendNotification);
    EXPECT_EQ (openedItems(), (Items { { "Add...", true }, { "Edit \"Super Crush\"...", true }, { "Delete \"Super Crush\"", true } }));
}

TEST_F (CabFormMenus, AddRenameAndDeleteReachTheOwnerTrimmedWithTheEntryOfTheOpenedMenu)
{
    // Add, in an empty amp catalogue: the only enabled item.
    choose (form->ampMenuButton, 1);
    answerPrompt ("Add to the amp list", "", "  Super Crush\t");
    // The tab and the spaces around the name are trimmed before the owner hears of it.
    ASSERT_EQ (adds.size(), 1u);
    EXPECT_EQ (adds[0], std::make_pair (Gear::amp, juce::String ("Super Crush")));

    // Blanks send nothing; neither does Cancel.
    choose (form->ampMenuButton, 1);
    answerPrompt ("Add to the amp list", "", "  \t ");
    choose (form->cabMenuButton, 1);
    answerPrompt ("Add to the cab model list", "", "Kept Back", "Cancel");
    // Still the one entry from the start: neither blanks nor Cancel reached the owner.
    EXPECT_EQ (adds.size(), 1u);

    // Rename the chosen speaker: the prompt starts from its name.
    const auto v30 = idOf ("speaker_model", "V30");
    form->speakerModelBox.setSelectedId (itemNamed (form->speakerModelBox, "V30"), juce::dontSendNotification);
    // With a speaker chosen all three items are enabled, so the second is Edit and the third
    // Delete.
    choose (form->speakerMenuButton, 2);
    answerPrompt ("Edit speaker", "V30", " Vintage 30 ");
    ASSERT_EQ (renames.size(), 1u);
    EXPECT_EQ (renames[0], std::make_tuple (Gear::speaker, v30, juce::String ("Vintage 30")));

    // Delete asks first; the answer names the entry of the opened menu even after the box moved on.
    choose (form->speakerMenuButton, 3);
    auto* confirm = modalOf<juce::AlertWindow>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getName(), "Delete");
    EXPECT_TRUE (messageOf (*confirm).endsWith ("Delete \"V30\" from the speaker list?")) << messageOf (*confirm);
    // Clears the box while the question is still open. The answer must delete the entry that was
    // named in the question, not whatever the box shows when the button is pressed.
    form->speakerModelBox.setSelectedId (0, juce::dontSendNotification);
    press (*confirm, "Delete");
    ASSERT_TRUE (testwait::until ([this] { return ! removes.empty(); }));
    EXPECT_EQ (removes[0], std::make_pair (Gear::speaker, v30));

    choose (form->speakerMenuButton, 3); // nothing chosen now: Delete is disabled, Add comes round
    answerPrompt ("Add to the speaker list", "", "", "Cancel");
    EXPECT_EQ (removes.size(), 1u);
    // Adding, renaming and deleting go through their own callbacks; none of them counts as a
    // change of the rig.
    EXPECT_EQ (settledChanges(), 0);
}

TEST_F (CabFormTest, RowsKeepTheirThousandPixelLayoutOnAWideForm)
{
    form->setSize (1400, 124);
    // The right-hand boxes end at 870 + 130 = 1000 although the form is 1400 wide: the extra width
    // stays empty and is not shared out. The three rows lie 38 pixels apart, at 22, 60 and 98.
    EXPECT_EQ (form->backBox.getBounds(), juce::Rectangle<int> (870, 22, 130, 26));
    EXPECT_EQ (form->cabModelBox.getBounds(), juce::Rectangle<int> (310, 22, 522, 26));
    EXPECT_EQ (form->tweeterBox.getBounds(), juce::Rectangle<int> (870, 60, 130, 26));
    EXPECT_EQ (form->countBox.getBounds(), juce::Rectangle<int> (658, 60, 96, 26));
    EXPECT_EQ (form->speakerModelBox.getBounds(), juce::Rectangle<int> (84, 60, 536, 26));
    EXPECT_EQ (form->ampModelBox.getBounds(), juce::Rectangle<int> (222, 98, 748, 26));

    // A picture of the filled form for a person to look at, when asked for.
    if (const char* path = std::getenv ("HALCYRA_CABFORM_PNG"))
    {
        // The picture is made after the layout checks, since this part changes the choices and the
        // width.
        pick (form->cabModelBox, itemNamed (form->cabModelBox, "Orange PPC212V"));
        form->markUnstated();
        form->setSize (1000, 124);
        juce::Image image (juce::Image::ARGB, 1000, 124, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour { 0xff0f0f15u });
            // Paints the form with its child boxes into the image, over a dark background that the
            // form does not draw itself.
            form->paintEntireComponent (g, true);
        }
        juce::File file (path);
        // A file output stream writes on at the end of an existing file, so an older picture has
        // to be deleted first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
}
}
