#include "app/shell/CaptureComponent.h"

#include "kit/appkit/Utf8Text.h"
#include "kit/sql/SqliteVersion.h"
#include "model/ProductCard.h"
#include "model/Tr.h"
#include "persist/RecentLibraries.h"

// The header's callbacks, the sessions and recent libraries it lists, and the version badge's
// configuration for the about panel.

namespace
{
// The build's time in UTC as YYYYMMDDhhmmss.
constexpr std::int64_t kBuildStamp = 20261221222303;

// "7.0.5" from the framework's "JUCE v7.0.5".
juce::String juceVersion()
{
    const auto named = juce::SystemStats::getJUCEVersion();
    return named.fromFirstOccurrenceOf ("v", false, false).trim();
}
}

korvell::appkit::VersionBadge::Config CaptureComponent::badgeConfig()
{
    using korvell::appkit::fromUtf8;
    const auto& card = vesk::card::kCard;

    korvell::appkit::VersionBadge::Config config;
    config.product = fromUtf8 (card.displayName);
    config.productPage = fromUtf8 (card.productPage);
    config.card = vesk::card::kitCard (card);
    config.edition = vesk::tr ("Freeware");
    config.osName = juce::SystemStats::getOperatingSystemName();
    config.buildStamp = kBuildStamp;
    config.credits = {
        { "korvell-core", "0.75.0", {}, {}, {} },
        { "korvell-appkit", "0.40.0", {}, {}, {} },
        { "korvell-sql", "0.2.1", {}, {}, {} },
        { "SQLite", juce::String (korvell::sql::sqliteVersion()), {}, {}, {} },
        { "JUCE", juceVersion(), {}, {}, {} },
    };
    return config;
}

void CaptureComponent::wireHeader()
{
    // The session operations and the session chooser are set with the Session page; an empty
    // callback leaves its menu item doing nothing.
    header.onAbout = [this] { badge.showAbout (this); };
    header.onDevice = [this] { openSetupWindow(); };
    header.onSetup = [this] { openSetupWindow(); };
    header.recentLibraries = [this] { return recentForMenu(); };
    header.onRecentChosen = [this] (int index) { openRecentLibrary (index); };
    header.onExportLibrary = [this] { exportLibrary(); };
    header.onOpenLibrary = [this] { openAnotherLibrary(); };
}

void CaptureComponent::showSessionsInHeader()
{
    vesk::ui::AppHeader::Sessions list;
    for (std::size_t i = 0; i < sessions.size(); ++i)
    {
        const auto& session = sessions[i];
        list.names.push_back (session.name);
        list.details.push_back (juce::Time (session.createdAt).formatted ("%Y-%m-%d").toStdString());
        if (currentSession.has_value() && currentSession->id == session.id)
            list.current = static_cast<int> (i);
    }
    header.setSessions (std::move (list));
}

std::vector<vesk::ui::AppHeader::RecentLibrary> CaptureComponent::recentForMenu()
{
    // A file the last check of this very list did not find is left out; a check of an older
    // list decides nothing. Checking again keeps the next menu true to the disk.
    const auto current = recentLibraries();
    recentInMenu.clear();
    for (const auto& path : current)
        if (vesk::library::offerRecent (path, current, recentPaths, recentExisting))
            recentInMenu.push_back (path);

    std::vector<vesk::ui::AppHeader::RecentLibrary> entries;
    for (const auto& path : recentInMenu)
    {
        const juce::File file (juce::String::fromUTF8 (path.c_str()));
        entries.push_back ({ file.getFileName(), file.getParentDirectory().getFullPathName(), path == libraryHold.path() });
    }
    checkRecents();
    return entries;
}
