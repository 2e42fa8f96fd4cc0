#pragma once

#include "app/shell/DeviceButton.h"
#include "kit/appkit/HeaderMetrics.h"
#include "kit/appkit/IconButton.h"
#include "kit/appkit/ProductHeader.h"
#include "kit/appkit/VersionStamp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk::ui
{
// The bar across the top of the main window: the brand, the session chooser with its menu, the
// version stamp, the audio-device button and the gear with the setup and library menu. It holds
// no application logic: every action is a callback the main component sets once, and an empty
// callback is skipped. Message thread.
class AppHeader final : public juce::Component
{
public:
    struct RecentLibrary
    {
        juce::String label, detail;
        bool current = false; // the library in use: listed, ticked, not choosable
    };

    struct Sessions
    {
        std::vector<std::string> names; // UTF-8, in menu order
        int current = -1;               // -1: none in use
        std::vector<std::string> details; // parallel to names, drawn at each entry's right
    };

    struct MenuEntry
    {
        enum Kind { item, separator };
        Kind kind = item;
        std::string text;
        int id = 0;
        bool enabled = true;
        bool ticked = false;
        bool operator== (const MenuEntry&) const = default;
    };

    struct SessionMenuLabels
    {
        std::string newSession, rename, remove, openPack, openReport;
    };

    // The session menu's ids; a session's entry is kFirstSession + its index.
    enum SessionMenuId
    {
        kNewSession = 1,
        kRenameSession = 2,
        kDeleteSession = 3,
        kOpenPack = 4,
        kOpenPackReport = 5,
        kFirstSession = 1000,
    };

    // The gear menu's ids; a recent library's entry is kFirstRecent + its index.
    enum GearMenuId
    {
        kSetup = 1,
        kExportLibrary = 2,
        kOpenLibrary = 3,
        kDeletedSessions = 4,
        kFirstRecent = 100,
    };

    static constexpr korvell::appkit::chrome::HeaderMetrics kMetrics { 34.0f, 70.0f, false };

    explicit AppHeader (korvell::appkit::UpdateChecker& checker);

    std::function<void (int)> onSessionChosen;
    std::function<void()> onNewSession, onRenameSession, onDeleteSession, onOpenPack, onOpenPackReport;
    std::function<void()> onAbout;
    std::function<void()> onDevice;
    std::function<void()> onSetup, onExportLibrary, onOpenLibrary, onDeletedSessions;
    std::function<std::vector<RecentLibrary>()> recentLibraries;
    std::function<void (int)> onRecentChosen;
    std::function<void()> onBeforeSessionMenu;

    void setSessions (Sessions list);
    const Sessions& sessionList() const noexcept { return sessions; }
    void setDevice (const juce::String& label, bool attention);

    void showSessionMenu (juce::Component& target);
    void showGearMenu();

    // The session menu's entries for a list; no side effects.
    static std::vector<MenuEntry> sessionMenuModel (const Sessions& list, const SessionMenuLabels& labels, bool pack);

    // The menus as they open now, and what their answers do (0: dismissed).
    juce::PopupMenu sessionMenu();
    juce::PopupMenu gearMenu();
    void sessionMenuChosen (int id);
    void gearMenuChosen (int id);
    // The previous (-1) or next (+1) arrow.
    void step (int direction);

    bool hitTest (int x, int y) override;
    void resized() override;

    // The accessories come before the product header that holds them, so it goes first.
    korvell::appkit::VersionStamp stamp;
    korvell::appkit::IconButton gear;
    DeviceButton device;
    korvell::appkit::chrome::ProductHeader productHeader;
    bool fromPack = false; // the session in use was opened from a pack; the main component sets it

private:
    Sessions sessions;

    void showMenu (juce::PopupMenu menu, juce::Component& target, void (AppHeader::*answer) (int));

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppHeader)
};
}
