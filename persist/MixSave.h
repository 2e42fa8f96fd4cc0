#pragma once

#include "kit/blend/BlendParams.h"
#include "persist/Records.h"

#include <string_view>
#include <vector>

namespace korvell::sql::sqlite
{
class Statement;
}

namespace vesk::library
{
class Library;

// One strip of a mix as saved: the channel it plays and its settings.
struct StripEntry
{
    Id<ChannelTag> channel;
    korvell::blend::StripParams params;
};

// A channel id with its settings: a mix's strips as read and saved, and the mixer's strips as its
// widgets hold them.
using ChannelStrip = StripEntry;

// Every function here runs on the owner thread and throws on failure; saveMix runs inside
// Library::guard, the others inside their caller's write transaction.

// Saves the mix under its trimmed name in one transaction: an existing mix of that exact name has
// its strips replaced and its master updated in place; a new name adds a mix.
Id<MixTag> saveMix (Library& library, Id<TakeTag> take, std::string_view name, const std::vector<StripEntry>& strips,
                    const korvell::blend::MasterParams& master);

// A missing take is refused (gone).
void requireTake (Library& library, Id<TakeTag> take);

// A new mix row; fromPack marks the author's mix of an opened pack, which never changes again.
Id<MixTag> insertMix (Library& library, Id<TakeTag> take, std::string_view name, bool fromPack);

void insertMixStrip (Library& library, Id<MixTag> mix, Id<TakeTag> take, const StripEntry& strip);

// The master row of a new mix.
void insertMixMaster (Library& library, Id<MixTag> mix, const korvell::blend::MasterParams& master);

// Refuses a slope the mixer does not offer, the high-pass first.
void checkFilterSlopes (Library& library, const korvell::blend::FilterParams& highPass,
                        const korvell::blend::FilterParams& lowPass);
}

namespace vesk::library::detail
{
// Binds :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz and :lpf_slope_db, refusing a cut-off
// that is not finite.
void bindFilters (korvell::sql::sqlite::Statement& statement, const korvell::blend::FilterParams& highPass,
                  const korvell::blend::FilterParams& lowPass);
}
