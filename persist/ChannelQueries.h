#pragma once

#include "persist/Records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::sql::sqlite
{
class Statement;
}

namespace vesk::library
{
class Library;

// The four gear catalogues; their table names are fixed here and never come from user text.
enum class Catalog
{
    micModel,
    speakerModel,
    cabModel,
    ampModel,
};

// Every function here runs inside Library::guard on the owner thread and throws on failure.

// The take's channels with their measurements, by ordinal. A missing take is refused (gone).
std::vector<Channel> readChannels (Library& library, Id<TakeTag> take);

// Changes a channel's slot (absent keeps the stored one) and replaces its placement whole.
void updateChannel (Library& library, Id<ChannelTag> channel, const std::optional<std::string>& slot,
                    const ChannelPlacement& placement);

// Removes one IR of an IR mix; a captured take keeps every channel it recorded.
void deleteChannel (Library& library, Id<ChannelTag> channel);

// One catalogue's entries by name without regard to case, equal names by id.
std::vector<CatalogEntry> listCatalog (Library& library, Catalog catalog);

// Adds a user model (factory 0) under the trimmed name; a name taken in any case is refused.
Id<MicModelTag> addMicModel (Library& library, std::string_view name);

// The table a catalogue lives in.
std::string_view catalogTable (Catalog catalog) noexcept;
}

namespace vesk::library::detail
{
// Binds :mic_model_id, :radius_mm, :aim_deg, :angle_deg, :distance_mm and :distance_unit_id,
// refusing the first number that is not finite.
void bindPlacement (korvell::sql::sqlite::Statement& statement, Library& library, const ChannelPlacement& placement);
}
