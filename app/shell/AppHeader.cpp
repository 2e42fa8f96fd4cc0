/*
 * Fills a ProductHeader with the session chooser, version stamp, device button and gear, and turns
 * clicks, arrows and menu picks into the owner's callbacks. setSessions stores the session list,
 * and the session menu, the arrows and the check of a menu answer read that stored copy. Picking a
 * session reports an index and leaves the copy alone, so the tick moves once the owner calls
 * setSessions again. Both menus are built afresh when they open and shown asynchronously; the
 * chosen id comes back later to sessionMenuChosen or gearMenuChosen.
 */
#include "app/shell/AppHeader.h"

#include "kit/appkit/Brand.h"
#include "model/ProductCard.h"
#include "model/Tr.h"

#include <cmath>

namespace vesk::ui
{
namespace
{
constexpr int kGearWidth = 30;
constexpr int kStampSlot = 0, kDeviceSlot = 2, kGearSlot = 3;
constexpr int kStampRoom = 13;                // the stamp's margins beside its text
constexpr int kNewerRoom = 15, kPlainRoom = 2; // the dot of a newer release, or none
constexpr float kDialShare = 0.92f;           // the dial's diameter in the mark's painted area
constexpr float kStampTracking = 0.06f;

// The colour values are ARGB with alpha first: 0x12ffffff is white at 18/255, about 7 percent, and
// 0x99ffffff is white at 60 percent.
korvell::appkit::chrome::ChromeTheme headerTheme()
{
    korvell::appkit::chrome::ChromeTheme theme;
    theme.background = juce::Colour (0xff0e1014u);
    theme.hairline = juce::Colour (0x12ffffffu);
    theme.accent = korvell::appkit::brand::violet;
    theme.signal = korvell::appkit::brand::orange;
    theme.text = juce::Colour (0xffd8d8d8u);
    theme.dim = juce::Colour (0x99ffffffu);
    theme.bright = juce::Colours::white;
    theme.typeface = nullptr;
    theme.tracking = 0.0f;
    return theme;
}

// The diameter follows the width of the area alone: 50 wide gives a dial of 46, centred in the
// area whatever its height.
void dialMark (juce::Graphics& g, juce::Rectangle<float> area, bool hovered)
{
    korvell::appkit::chrome::drawDialGlyph (g, hovered, area.getCentreX(), area.getCentreY(), area.getWidth() * kDialShare);
}

// Session names and details are UTF-8 in std::string; juce::String's plain char constructor
// expects ASCII, so accented names need this conversion.
juce::String text (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.c_str());
}
}

AppHeader::AppHeader (korvell::appkit::UpdateChecker& checker)
    : stamp (checker, "App"),
      gear (korvell::appkit::IconButton::gear),
      productHeader (card::kitCard (card::kCard), dialMark, headerTheme(), kMetrics, 1)
{
    productHeader.brandMark.setTitle (tr ("Halcyra"));
    productHeader.compareCell.setVisible (false);
    addAndMakeVisible (productHeader);

    productHeader.setSlotHandler ({ [this] (juce::Component& nameButton) { showSessionMenu (nameButton); }, {} });

    auto& slot = productHeader.presetSlot;
    slot.previous.onClick = [this] { step (-1); };
    slot.next.onClick = [this] { step (1); };
    slot.nameButton.setTooltip (tr ("The session: click for a new one, to open a pack, to rename or delete it, or to open another"));
    slot.previous.setTooltip (tr ("The previous session"));
    slot.next.setTooltip (tr ("The next session"));

    const auto& theme = productHeader.chromeTheme();
    stamp.typeface = theme.typeface;
    stamp.tracking = kStampTracking;
    stamp.normalColour = theme.dim;
    stamp.hoverColour = theme.text;
    stamp.badgeColour = theme.signal;
    // The callback is tested at the click, not here: the constructor takes just the checker, so
    // the owner can set onAbout only after this lambda exists.
    stamp.onClick = [this] { if (onAbout) onAbout(); };

    gear.setTitle (tr ("Setup"));
    gear.setTooltip (tr ("Setup, and the library: export it, or open another"));
    gear.ink = theme.dim;
    gear.onStateChange = [this]
    {
        // The theme is read again through this, so the lambda holds no reference to the
        // constructor's local.
        const auto& t = productHeader.chromeTheme();
        gear.ink = gear.isOver() || gear.isDown() ? t.text : t.dim;
        gear.repaint();
    };
    gear.onClick = [this] { showGearMenu(); };

    // The stamp itself goes into the measurement, so its typeface and tracking are set first. A
    // label 40 wide takes 40 + 13 + 2 = 55, or 40 + 13 + 15 = 68 when a newer release is shown.
    const auto stampWidth = juce::roundToInt (korvell::appkit::chrome::textWidth (stamp, stamp.shortLabel())) + kStampRoom
                            + (stamp.showsNewer() ? kNewerRoom : kPlainRoom);
    productHeader.setAccessory (kStampSlot, &stamp, stampWidth);
    productHeader.setAccessory (kGearSlot, &gear, kGearWidth);

    device.setTheme (theme);
    device.onClick = [this] { if (onDevice) onDevice(); };

    // Starting state until the owner reports a device and a session list; setDevice also places
    // the device button in its slot for the first time.
    setDevice (tr ("Choose audio device"), true);
    setSessions ({});
}

void AppHeader::setSessions (Sessions list)
{
    sessions = std::move (list);
    // The chooser is laid out again just when setModel returns true.
    if (productHeader.presetSlot.setModel (korvell::appkit::chrome::slotModelOf (sessions.names, sessions.current)))
        productHeader.resized();
}

void AppHeader::setDevice (const juce::String& label, bool attention)
{
    device.setLabel (label, attention);
    // The slot is set again with each label because the button's preferred width is read after the
    // label changes.
    productHeader.setAccessory (kDeviceSlot, &device, device.preferredWidth());
}

// Builds the entries as plain data that sessionMenu turns into a popup. With names A, B, C and
// current 1, the sessions get ids 1000, 1001 (ticked) and 1002. With current -1 or 7, nothing is
// ticked, and rename and delete stay listed but disabled.
std::vector<AppHeader::MenuEntry> AppHeader::sessionMenuModel (const Sessions& list, const SessionMenuLabels& labels, bool pack)
{
    const int count = static_cast<int> (list.names.size());
    const bool valid = list.current >= 0 && list.current < count;

    std::vector<MenuEntry> entries;
    entries.push_back ({ MenuEntry::item, labels.newSession, kNewSession, true, false });
    // An empty label leaves its entry out; the report entry also needs a valid current session
    // that came from a pack.
    if (! labels.openPack.empty())
        entries.push_back ({ MenuEntry::item, labels.openPack, kOpenPack, true, false });
    if (pack && valid && ! labels.openReport.empty())
        entries.push_back ({ MenuEntry::item, labels.openReport, kOpenPackReport, true, false });
    entries.push_back ({ MenuEntry::item, labels.rename, kRenameSession, valid, false });
    entries.push_back ({ MenuEntry::item, labels.remove, kDeleteSession, valid, false });
    if (count > 0)
        entries.push_back ({ MenuEntry::separator, {}, 0, false, false });
    for (int i = 0; i < count; ++i)
        entries.push_back ({ MenuEntry::item, list.names[static_cast<std::size_t> (i)], kFirstSession + i, true, i == list.current });
    return entries;
}

juce::PopupMenu AppHeader::sessionMenu()
{
    // Runs before sessions and fromPack are read, so a callback that updates either one changes
    // the menu about to open.
    if (onBeforeSessionMenu)
        onBeforeSessionMenu();

    const SessionMenuLabels labels { tr ("New session...").toStdString(), tr ("Rename...").toStdString(),
                                     tr ("Delete...").toStdString(), tr ("Open pack...").toStdString(),
                                     tr ("Open the pack's report").toStdString() };
    juce::PopupMenu menu;
    menu.setLookAndFeel (productHeader.menuLook.get());
    for (const auto& entry : sessionMenuModel (sessions, labels, fromPack))
    {
        if (entry.kind == MenuEntry::separator)
        {
            menu.addSeparator();
            continue;
        }
        juce::PopupMenu::Item item (text (entry.text));
        item.setID (entry.id).setEnabled (entry.enabled).setTicked (entry.ticked);
        // For a fixed id such as 1 the subtraction is negative and wraps to a huge index; the test
        // on entry.id rules those entries out. The size test lets details be shorter than names:
        // the sessions beyond its end show no detail.
        if (const auto index = static_cast<std::size_t> (entry.id - kFirstSession);
            entry.id >= kFirstSession && index < sessions.details.size())
            item.shortcutKeyDescription = text (sessions.details[index]);
        menu.addItem (std::move (item));
    }
    return menu;
}

juce::PopupMenu AppHeader::gearMenu()
{
    auto& look = *productHeader.menuLook;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (kSetup, tr ("Setup..."));
    menu.addSeparator();
    menu.addItem (kExportLibrary, tr ("Export library..."));
    menu.addItem (kOpenLibrary, tr ("Open another library..."));
    menu.addItem (kDeletedSessions, tr ("Deleted sessions..."));

    // Asked for at each opening, so the submenu shows the list as it is now; without a callback or
    // entries it is shown disabled.
    const auto recent = recentLibraries ? recentLibraries() : std::vector<RecentLibrary> {};
    juce::PopupMenu recentMenu;
    recentMenu.setLookAndFeel (&look);
    for (std::size_t i = 0; i < recent.size(); ++i)
    {
        juce::PopupMenu::Item item (recent[i].label);
        // The id encodes the position in the list just returned: the third library gets 102, and
        // gearMenuChosen hands back 2. Whoever receives that index must look it up in the same
        // list.
        item.setID (kFirstRecent + static_cast<int> (i)).setTicked (recent[i].current).setEnabled (! recent[i].current);
        item.shortcutKeyDescription = recent[i].detail;
        recentMenu.addItem (std::move (item));
    }
    menu.addSubMenu (tr ("Recent libraries"), recentMenu, ! recent.empty());
    return menu;
}

// Serves both menus: answer names the member that receives the id, including the 0 of a dismissed
// menu.
void AppHeader::showMenu (juce::PopupMenu menu, juce::Component& target, void (AppHeader::*answer) (int))
{
    // The answer arrives later: the header may be gone by then, and reads its state afresh.
    // The callback also holds the menus' look: the framework deletes the menu's window before the
    // callback, so the look outlives every window that draws with it, even when the header goes first.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [weak = juce::WeakReference<AppHeader> (this), answer, look = productHeader.menuLook] (int id)
                        {
                            if (auto* self = weak.get())
                                (self->*answer) (id);
                        });
}

void AppHeader::showSessionMenu (juce::Component& target)
{
    showMenu (sessionMenu(), target, &AppHeader::sessionMenuChosen);
}

void AppHeader::showGearMenu()
{
    showMenu (gearMenu(), gear, &AppHeader::gearMenuChosen);
}

namespace
{
void call (const std::function<void()>& f)
{
    if (f)
        f();
}
}

void AppHeader::sessionMenuChosen (int id)
{
    switch (id)
    {
        case kNewSession: call (onNewSession); return;
        case kRenameSession: call (onRenameSession); return;
        case kDeleteSession: call (onDeleteSession); return;
        case kOpenPack: call (onOpenPack); return;
        case kOpenPackReport: call (onOpenPackReport); return;
        default: break;
    }
    const int index = id - kFirstSession;
    // The list may have changed while the menu was open, so the index is checked against the
    // present one: id 1002 with two sessions left is dropped. A dismissal (0) and the session
    // already in use also end here without a call.
    if (id >= kFirstSession && index < static_cast<int> (sessions.names.size()) && index != sessions.current && onSessionChosen)
        onSessionChosen (index);
}

void AppHeader::gearMenuChosen (int id)
{
    switch (id)
    {
        case kSetup: call (onSetup); return;
        case kExportLibrary: call (onExportLibrary); return;
        case kOpenLibrary: call (onOpenLibrary); return;
        case kDeletedSessions: call (onDeletedSessions); return;
        default: break;
    }
    // The header keeps no copy of the recent list, so the index goes on without an upper bound
    // check.
    if (id >= kFirstRecent && onRecentChosen)
        onRecentChosen (id - kFirstRecent);
}

void AppHeader::step (int direction)
{
    const int n = static_cast<int> (sessions.names.size());
    if (n == 0)
        return;
    // With one valid session there is nowhere to step. Without a valid current one, either arrow
    // goes to the first session, even when it is the only one.
    const bool valid = sessions.current >= 0 && sessions.current < n;
    if (valid && n == 1)
        return;
    // Adding n keeps the sum from going negative, since % keeps the sign in C++: from 0 of 3, back
    // gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 0.
    const int target = valid ? (sessions.current + direction + n) % n : 0;
    if (target != sessions.current && onSessionChosen)
        onSessionChosen (target);
}

bool AppHeader::hitTest (int x, int y)
{
    // The point is moved into the product header's coordinates, and its answer decides for the
    // whole bar: where it says no, the mouse goes to whatever lies behind.
    return productHeader.hitTest (x - productHeader.getX(), y - productHeader.getY());
}

void AppHeader::resized()
{
    productHeader.setBounds (getLocalBounds());
}
}
