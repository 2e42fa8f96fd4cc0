/*
 * Checks the header bar from outside: the session menu as plain data, both popup menus as built,
 * the actions their ids call, the arrows, hit testing, and the slots with the device button. The
 * model test needs no window; the others put a header into a visible window, since screen bounds,
 * clicks and menus depend on one. A menu is either read item by item without being opened, or
 * opened for real and waited for, because it opens and closes through the message queue. Callbacks
 * set on the header write into locals of each test, which are then compared with what was
 * expected.
 */
#include "app/shell/AppHeader.h"
#include "tests/app/shell/HeaderFixture.h"
#include "tests/support/Wait.h"

#include <cmath>

using vesk::ui::AppHeader;

namespace
{
using Entry = AppHeader::MenuEntry;

// The labels stand in the order of the struct's fields, which is not the order of the menu: "Open
// pack..." is fourth here and second in the menu.
const AppHeader::SessionMenuLabels kLabels { "New session...", "Rename...", "Delete...", "Open pack...", "Open the pack's report" };

// Builds an expected entry. An item is enabled and unticked unless told otherwise, so the tables
// below spell out just the states that differ.
Entry item (const char* text, int id, bool enabled = true, bool ticked = false)
{
    return { Entry::item, text, id, enabled, ticked };
}

// Carries id 0, which sessionMenuChosen and gearMenuChosen both answer with no call at all.
const Entry kSeparator { Entry::separator, {}, 0, false, false };

// Three names but two details: the third session, "Open back", has an index past the end of the
// details, and the menu must still list it.
AppHeader::Sessions threeSessions (int current)
{
    return { { "Mesa 4x12", "Greenback", "Open back" }, current, { "2026-12-01", "2026-12-02" } };
}

// What a person sees of a menu: one line per item, with its id and states.
struct Shown
{
    juce::String text, detail;
    int id;
    bool enabled, ticked, separator;
    // Borrowed from the item it was read from, so it is valid only while that menu lives. Whoever
    // follows it has to keep the menu in a variable, not pass a temporary to itemsOf.
    const juce::PopupMenu* subMenu;
};

// Walks the top level only; a submenu is read by a second call on its pointer. Separators come out
// as items too, so they count in the sizes and indexes the tests use.
std::vector<Shown> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Shown> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        // The detail, a session's date or a library's folder, is carried in the item's shortcut
        // description, not in its text.
        items.push_back ({ i.text, i.shortcutKeyDescription, i.itemID, i.isEnabled, i.isTicked, i.isSeparator, i.subMenu.get() });
    }
    return items;
}

// The header in a window of its own, as the main window has it.
class Header : public HeaderFixture
{
protected:
    // The base class goes first because it provides the checker the header is built on. The window
    // does not own the header; the true makes it take its size from the header's 1280 x 70.
    void SetUp() override
    {
        HeaderFixture::SetUp();
        header = std::make_unique<AppHeader> (*checker);
        header->setBounds (0, 0, 1280, 70);
        window.setContentNonOwned (header.get(), true);
        window.setVisible (true);
    }

    // Undoes SetUp backwards: the window lets go of the header before the header is destroyed, or
    // it would keep a pointer to a dead component. Both steps also work when a test has already
    // done them itself.
    void TearDown() override
    {
        window.clearContentComponent();
        header.reset();
        HeaderFixture::TearDown();
    }

    juce::DocumentWindow window { "Header", juce::Colours::black, 0 };
    std::unique_ptr<AppHeader> header;
};
}

// Sessions get the id 1000 plus their index. Rename and Delete are enabled, and a session ticked,
// only when the current index lies inside the list: with one name, index 0 counts and both -1 and
// 1 mean none. The report item needs the pack flag and a session in use together, so the flag
// alone adds nothing.
TEST (SessionMenuModel, ListsItemsAndSessionsByTheListAndThePackFlag)
{
    struct Case
    {
        const char* what;
        AppHeader::Sessions sessions;
        bool pack;
        std::vector<Entry> expected;
    };
    const std::vector<Case> cases {
        { "no sessions", {}, false,
          { item ("New session...", 1), item ("Open pack...", 4), item ("Rename...", 2, false), item ("Delete...", 3, false) } },
        { "one in use, from a pack", { { "Only" }, 0, {} }, true,
          { item ("New session...", 1), item ("Open pack...", 4), item ("Open the pack's report", 5), item ("Rename...", 2),
            item ("Delete...", 3), kSeparator, item ("Only", 1000, true, true) } },
        { "three, none in use, a pack flag without a session", threeSessions (-1), true,
          { item ("New session...", 1), item ("Open pack...", 4), item ("Rename...", 2, false), item ("Delete...", 3, false),
            kSeparator, item ("Mesa 4x12", 1000), item ("Greenback", 1001), item ("Open back", 1002) } },
        { "an index past the list counts as none", { { "Only" }, 1, {} }, false,
          { item ("New session...", 1), item ("Open pack...", 4), item ("Rename...", 2, false), item ("Delete...", 3, false),
            kSeparator, item ("Only", 1000) } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AppHeader::sessionMenuModel (c.sessions, kLabels, c.pack), c.expected) << c.what;

    // An empty label drops its item. The case with a pack above has seven entries; without the two
    // pack items five stay, and Rename moves up to index 1.
    auto noPackLabels = kLabels;
    noPackLabels.openPack.clear();
    noPackLabels.openReport.clear();
    const auto without = AppHeader::sessionMenuModel ({ { "Only" }, 0, {} }, noPackLabels, true);
    EXPECT_EQ (without.size(), 5u);
    EXPECT_EQ (without[1], item ("Rename...", 2));
}

TEST_F (Header, TheSessionMenuShowsTheItemsDetailsAndTicksAndAsksForTheListFirst)
{
    int asked = 0;
    // The list is set only in here, so the eight items below (four actions, a separator, three
    // sessions) show that the callback ran before the menu read the list.
    header->onBeforeSessionMenu = [&]
    {
        ++asked;
        header->setSessions (threeSessions (1));
    };
    const auto items = itemsOf (header->sessionMenu());
    EXPECT_EQ (asked, 1);
    ASSERT_EQ (items.size(), 8u);
    EXPECT_EQ (items[0].text, "New session...");
    EXPECT_EQ (items[3].id, 3);
    EXPECT_TRUE (items[3].enabled);
    EXPECT_TRUE (items[4].separator);
    EXPECT_EQ (items[5].text, "Mesa 4x12");
    EXPECT_EQ (items[5].detail, "2026-12-01");
    EXPECT_TRUE (items[6].ticked);
    EXPECT_EQ (items[6].id, 1001);
    EXPECT_EQ (items[7].detail, ""); // no detail for this index
}

TEST_F (Header, MenuAnswersCallTheirActions)
{
    std::vector<std::string> calls;
    // Each callback copies its own word but refers to calls, so calls has to outlive every answer
    // given below.
    const auto note = [&calls] (std::string what) { return [&calls, what] { calls.push_back (what); }; };
    header->onNewSession = note ("new");
    header->onRenameSession = note ("rename");
    header->onDeleteSession = note ("delete");
    header->onOpenPack = note ("pack");
    header->onOpenPackReport = note ("report");
    header->onSetup = note ("setup");
    header->onExportLibrary = note ("export");
    header->onOpenLibrary = note ("open");
    header->onDeletedSessions = note ("deleted");
    header->onSessionChosen = [&calls] (int i) { calls.push_back ("session " + std::to_string (i)); };
    header->onRecentChosen = [&calls] (int i) { calls.push_back ("recent " + std::to_string (i)); };
    header->setSessions (threeSessions (1));

    // Ids 1 to 5 are the actions. From 1000 on, the id less 1000 is the index: 1000 gives session
    // 0, 1002 gives session 2, 1001 is in use and stays silent, and 1003 would be index 3 of
    // three.
    for (const int id : { 0, 1, 2, 3, 4, 5, 6, 999, 1000, 1001, 1002, 1003 })
        header->sessionMenuChosen (id);
    // Ids 1 to 4 are the actions, 5 and 99 fall in the gap, and from 100 on the id less 100 is
    // handed on. No recentLibraries is set here, and 102 still reports 2: the index is not checked
    // against a list.
    for (const int id : { 0, 1, 2, 3, 4, 5, 99, 100, 102 })
        header->gearMenuChosen (id);

    const std::vector<std::string> expected { "new", "rename", "delete", "pack", "report", "session 0", "session 2",
                                              "setup", "export", "open", "deleted", "recent 0", "recent 2" };
    EXPECT_EQ (calls, expected); // the session in use and ids outside the list call nothing

    // Empty callbacks are skipped.
    AppHeader bare (*checker);
    // Session 0 is in use, so id 1001 and the step at the end really reach the unset
    // onSessionChosen instead of stopping at the check for the session in use.
    bare.setSessions (threeSessions (0));
    for (const int id : { 1, 2, 3, 4, 5, 1001 })
        bare.sessionMenuChosen (id);
    for (const int id : { 1, 2, 3, 4, 100 })
        bare.gearMenuChosen (id);
    bare.step (1);
}

// With a valid current index the step wraps at both ends: of three, 0 back gives 2 and 2 forward
// gives 0. With none in use, be it -1 or an index past the list such as 7, either direction gives
// the first. A single session in use wraps onto itself, so nothing is chosen.
TEST_F (Header, ThePreviousAndNextArrowsWrapAndSkipWhatIsInUse)
{
    struct Case
    {
        std::vector<std::string> names;
        int current, direction, expected; // -1: nothing chosen
    };
    const Case cases[] {
        { {}, -1, 1, -1 },
        { { "a" }, 0, 1, -1 },
        { { "a" }, 0, -1, -1 },
        { { "a" }, -1, 1, 0 },
        { { "a", "b", "c" }, -1, 1, 0 },
        { { "a", "b", "c" }, -1, -1, 0 },
        { { "a", "b", "c" }, 0, -1, 2 },
        { { "a", "b", "c" }, 2, 1, 0 },
        { { "a", "b", "c" }, 1, 1, 2 },
        { { "a", "b", "c" }, 7, 1, 0 },
    };
    for (const auto& c : cases)
    {
        int chosen = -1;
        // Refers to this turn's local. The next turn, and the code after the loop, replace the
        // callback before they set sessions or step, so the old reference is not called once its
        // variable is gone.
        header->onSessionChosen = [&chosen] (int i) { chosen = i; };
        header->setSessions ({ c.names, c.current, {} });
        header->step (c.direction);
        EXPECT_EQ (chosen, c.expected) << c.names.size() << " names, current " << c.current << ", step " << c.direction;
    }

    // The arrows themselves step.
    int chosen = -1;
    header->onSessionChosen = [&chosen] (int i) { chosen = i; };
    header->setSessions (threeSessions (0));
    // triggerClick posts the click instead of running it, hence the wait.
    header->productHeader.presetSlot.next.triggerClick();
    ASSERT_TRUE (testwait::until ([&chosen] { return chosen == 1; }));
    // The header only reports a choice; the current index stays 0 until setSessions is called
    // again. So previous wraps from 0 to 2 here and does not go back from 1 to 0.
    header->productHeader.presetSlot.previous.triggerClick();
    ASSERT_TRUE (testwait::until ([&chosen] { return chosen == 2; }));
}

TEST_F (Header, TheGearMenuListsTheLibraryItemsAndTheRecentLibraries)
{
    // The menu stays in a variable because the submenu pointer read from it is followed further
    // down.
    const auto plain = header->gearMenu();
    const auto without = itemsOf (plain);
    ASSERT_EQ (without.size(), 6u);
    const std::vector<std::pair<const char*, int>> top { { "Setup...", 1 }, { "", 0 }, { "Export library...", 2 },
                                                         { "Open another library...", 3 }, { "Deleted sessions...", 4 },
                                                         { "Recent libraries", 0 } };
    for (std::size_t i = 0; i < top.size(); ++i)
    {
        EXPECT_EQ (without[i].text, top[i].first) << i;
        // The separator and the submenu's own line carry no action id, so their states are checked
        // apart.
        if (i != 1 && i != 5)
        {
            EXPECT_EQ (without[i].id, top[i].second);
            EXPECT_TRUE (without[i].enabled);
            EXPECT_FALSE (without[i].ticked);
        }
    }
    EXPECT_TRUE (without[1].separator);
    ASSERT_NE (without[5].subMenu, nullptr);
    EXPECT_FALSE (without[5].enabled); // shown, but with nothing to choose

    int asked = 0;
    // Asked once for each menu that is built, so a menu shows the list as it is at that moment.
    header->recentLibraries = [&asked]
    {
        ++asked;
        return std::vector<AppHeader::RecentLibrary> { { "library.db", "/home/me/Halcyra", true }, { "old.db", "/mnt/usb", false } };
    };
    const auto full = header->gearMenu();
    const auto with = itemsOf (full);
    EXPECT_EQ (asked, 1);
    ASSERT_EQ (with.size(), 6u);
    EXPECT_TRUE (with[5].enabled);
    const auto recent = itemsOf (*with[5].subMenu);
    ASSERT_EQ (recent.size(), 2u);
    EXPECT_EQ (recent[0].text, "library.db");
    EXPECT_EQ (recent[0].detail, "/home/me/Halcyra");
    EXPECT_EQ (recent[0].id, 100);
    EXPECT_TRUE (recent[0].ticked);
    EXPECT_FALSE (recent[0].enabled); // the library in use cannot be chosen
    EXPECT_EQ (recent[1].id, 101);
    EXPECT_TRUE (recent[1].enabled);
    EXPECT_FALSE (recent[1].ticked);
}

TEST_F (Header, TheMenusOpenUnderTheirButtons)
{
    header->setSessions ({ {}, -1, {} });
    header->recentLibraries = [] { return std::vector<AppHeader::RecentLibrary> { { "library.db", "/home/me", true } }; };
    keepSnapshot (*header, "header");

    header->showGearMenu();
    ASSERT_TRUE (testwait::until ([this] { return openMenus() > 0; }));
    auto* menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menuWindow, nullptr);
    // The menu counts as open before it is sure to be laid out, so its bounds are read only once
    // it shows and has a height.
    ASSERT_TRUE (testwait::until ([menuWindow] { return menuWindow->isShowing() && menuWindow->getHeight() > 0; }));
    // It hangs from the gear button, not from somewhere else on the screen.
    const auto gearOnScreen = header->gear.getScreenBounds();
    const auto menuOnScreen = menuWindow->getScreenBounds();
    EXPECT_LE (std::abs (menuOnScreen.getY() - gearOnScreen.getBottom()), 8) << menuOnScreen.toString() << " " << gearOnScreen.toString();
    keepSnapshot (*menuWindow, "gear-menu");
    // The gear menu must be gone before the next one opens, or the wait for an open menu below
    // would be met by the old one.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testwait::until ([this] { return openMenus() == 0; }));

    // The name button asks for the session menu through the slot.
    int asked = 0;
    header->onBeforeSessionMenu = [&asked] { ++asked; };
    header->productHeader.presetSlot.nameButton.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return openMenus() > 0; }));
    EXPECT_EQ (asked, 1);
    // The picture is an extra: without a modal component it is skipped and the test does not fail.
    if (auto* sessionWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        keepSnapshot (*sessionWindow, "session-menu");
}

// The order matters: the menu is open, the header is destroyed, and only then is the menu
// dismissed. Its answer thus arrives when the header it was meant for no longer exists, and must
// not touch it.
TEST_F (Header, AnAnswerForAHeaderThatWentIsDropped)
{
    int calls = 0;
    header->onSetup = [&calls] { ++calls; };
    header->showGearMenu();
    ASSERT_TRUE (testwait::until ([this] { return openMenus() > 0; }));
    window.clearContentComponent();
    header.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testwait::until ([this] { return openMenus() == 0; }));
    // A late answer would come through the message queue, so the count is read only after the
    // queue has been let through.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (calls, 0);
}

// The bar takes clicks down to y = 33; the header is 70 high, and below the bar only the blister
// does. Its bottom must lie past 40, or the point on its last row would not test anything below
// the bar. getRight() is the first column outside it.
TEST_F (Header, TakesClicksOnTheBarAndTheBlisterOnly)
{
    const auto blister = header->productHeader.blister.getBounds();
    ASSERT_GT (blister.getBottom(), 40);
    EXPECT_TRUE (header->hitTest (640, 0));
    EXPECT_TRUE (header->hitTest (1270, 33));
    EXPECT_FALSE (header->hitTest (1270, 34));
    EXPECT_FALSE (header->hitTest (640, 60));
    EXPECT_TRUE (header->hitTest (blister.getX(), blister.getBottom() - 1));
    EXPECT_FALSE (header->hitTest (blister.getRight(), blister.getBottom() - 1));
}

TEST_F (Header, HoldsTheStampDeviceAndGearInTheirSlots)
{
    auto& product = header->productHeader;
    EXPECT_EQ (product.accessory (0), &header->stamp);
    EXPECT_EQ (product.accessory (1), nullptr);
    EXPECT_EQ (product.accessory (2), &header->device);
    EXPECT_EQ (product.accessory (3), &header->gear);
    EXPECT_FALSE (product.compareCell.isVisible());
    EXPECT_EQ (product.brandMark.getTitle(), "Halcyra");
    EXPECT_EQ (header->device.labelText(), "Choose audio device");
    EXPECT_EQ (header->device.getTooltip(), "Choose audio device");
    EXPECT_TRUE (header->device.needsAttention());
    const int chooseWidth = header->device.getWidth();
    EXPECT_GT (chooseWidth, 0);
    EXPECT_EQ (header->device.chromeTheme().tracking, product.chromeTheme().tracking);
    EXPECT_EQ (header->gear.getTooltip(), "Setup, and the library: export it, or open another");

    int clicks = 0, about = 0;
    header->onDevice = [&clicks] { ++clicks; };
    header->onAbout = [&about] { ++about; };
    header->device.triggerClick();
    ASSERT_TRUE (testwait::until ([&clicks] { return clicks == 1; }));
    // Called directly, not as a posted click, so the count can be checked at once.
    header->stamp.onClick();
    EXPECT_EQ (about, 1);

    // The slot may add a fixed margin to the button, so changes are compared, not widths: the slot
    // must grow by just as much as the preferred width did. The old preferred width is measured on
    // a second button with the same theme and the first label.
    header->setDevice (juce::String::fromUTF8 ("Scarlett 2i2 USB · 48 kHz"), false);
    EXPECT_FALSE (header->device.needsAttention());
    // The slot follows the label's width.
    EXPECT_EQ (header->device.getWidth() - chooseWidth,
               header->device.preferredWidth() - [this] { vesk::ui::DeviceButton b; b.setTheme (header->device.chromeTheme());
                                                          b.setLabel ("Choose audio device", true); return b.preferredWidth(); }());
}

TEST_F (Header, TheDeviceButtonsWidthCountsTheTrackingBetweenGlyphs)
{
    auto& device = header->device;
    const auto tracking = device.chromeTheme().tracking;
    ASSERT_FLOAT_EQ (tracking, 0.06f);
    // Ten glyphs have nine gaps and a single one has none: for "M" the extra is 0 x 11 x 0.06 = 0,
    // so tracking after the last glyph would show as a wider button.
    for (const juce::String label : { "0123456789", "M" })
    {
        device.setLabel (label, false);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (device.font(), label, 0.0f, 0.0f);
        const auto ink = glyphs.getBoundingBox (0, -1, true).getWidth();
        const auto extra = static_cast<float> (label.length() - 1) * 11.0f * tracking; // 9 x 11 x 0.06 = 5.94 for ten
        // The sum is rounded up once, after the tracking is added; rounding the parts separately
        // could come out a pixel wider.
        EXPECT_EQ (device.preferredWidth(), static_cast<int> (std::ceil (ink + extra)) + 20) << label;
    }
}

TEST_F (Header, AttentionDrawsTheDeviceButtonInOrangeWhateverTheMouse)
{
    auto& device = header->device;
    // Draws the button into an image and counts the pixels near the theme's signal colour.
    const auto orangePixels = [&device]
    {
        const auto image = device.createComponentSnapshot (device.getLocalBounds());
        const auto orange = device.chromeTheme().signal;
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Hue runs from 0 to 1, so 0.03 is about 11 degrees, enough for the blended edges
                // of the letters. The saturation limit leaves out greys, whose hue says nothing.
                if (p.getAlpha() > 0 && std::abs (p.getHue() - orange.getHue()) < 0.03f && p.getSaturation() > 0.5f)
                    ++count;
            }
        return count;
    };
    device.setLabel ("Choose audio device", true);
    EXPECT_GT (orangePixels(), 50);
    device.setLabel ("Choose audio device", false);
    EXPECT_EQ (orangePixels(), 0);
}
