#pragma once

#include "model/PackModel.h"
#include "persist/Id.h"
#include "persist/Records.h"
#include "persist/Result.h"

#include <string_view>
#include <vector>

// The library's side of making a pack: what was picked of a session's takes turned into the
// pack's contents, samples copied, so the build never needs the library. Message thread.
namespace vesk::library
{
class Library;

inline constexpr std::string_view kGatherAction = "The pack could not be made";

// What was picked of one take: the take, its picked channels and its picked mixes in pack order.
struct PickedTake
{
    Id<TakeTag> take;
    std::vector<Id<ChannelTag>> channels;
    std::vector<Id<MixTag>> mixes;
};

// One stored strip of a take's mix, with its channel's ordinal.
struct MixStripRow
{
    Id<MixTag> mix;
    Id<ChannelTag> channel;
    std::int32_t ordinal = 0;
    korvell::blend::StripParams params;
};

// The contents of the picked takes in one read-only transaction: the card as given with the
// session's distance unit, the takes in ascending number. Any refusal names the take, microphone
// or mix and ends the whole gathering.
Result<PackModel> gatherPack (Library& library, Id<SessionTag> session, const PackCard& card,
                              const std::vector<PickedTake>& picks);

// Whether a take must carry a mix: one being packed ships at least one; one read back from an
// opened pack has what the pack held, and a pack may hold a take without mixes.
enum class MixNeeded
{
    no,
    yes
};

// One picked take as a pack carries it. Opens no transaction; throws a Refusal or the store
// kit's errors.
PackTake readPackTakes (Library& library, Id<SessionTag> session, const PickedTake& pick, MixNeeded mixNeeded);

// A catalogue entry's name as the session spells it (a pack's own word when it was opened from
// one); an id no entry has is refused as damaged. Throw.
std::string cabSpelling (Library& library, Id<SessionTag> session, std::int64_t id);
std::string speakerSpelling (Library& library, Id<SessionTag> session, std::int64_t id);
std::string ampSpelling (Library& library, Id<SessionTag> session, std::int64_t id);

// Every strip of every mix of the take, by mix id and then ordinal. Throws.
std::vector<MixStripRow> readMixStrips (Library& library, Id<TakeTag> take);
}
