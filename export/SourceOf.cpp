/*
 * Reads a session and its captured takes from the library into one Source, and carries the user's
 * ticks over when the session is read again. A failed read of the session, its rig, origin, card,
 * take list or catalogs ends sourceOf with that failure; a failed read inside one take only marks
 * that take unreadable, and the others go on. carryTicks matches takes, channels and mixes by id,
 * so a changed order does not move a tick.
 */
#include "export/SourceOf.h"

#include "export/TakeRig.h"
#include "persist/ChannelQueries.h"
#include "persist/Library.h"
#include "persist/RigQueries.h"
#include "persist/SessionReads.h"
#include "persist/TakeReads.h"

#include <map>

namespace vesk::packexport
{
namespace
{
using namespace vesk::library;

// Stands in for the speaker size when the take has no rig or its rig states none.
constexpr double kDefaultSpeakerInches = 12.0;

std::map<std::int64_t, std::string> namesOf (const std::vector<CatalogEntry>& entries)
{
    std::map<std::int64_t, std::string> names;
    for (const auto& e : entries)
        names[e.id] = e.name;
    return names;
}

// Empty both when no id is given and when the catalog has no such id.
std::string nameIn (const std::map<std::int64_t, std::string>& names, std::optional<std::int64_t> id)
{
    if (! id)
        return {};
    const auto found = names.find (*id);
    return found == names.end() ? std::string() : found->second;
}

template <typename T>
std::optional<std::size_t> indexOf (const std::vector<T>& ids, T id)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return i;
    return std::nullopt;
}

// Builds one take. The channels are read first because the ticks, each mix's strips and the mic
// names are laid out by their order.
SourceTake readTake (Library& library, const Take& row, const Session& session,
                     const std::map<std::int64_t, std::string>& mics, const std::map<std::int64_t, std::string>& cabs)
{
    SourceTake take;
    take.take = row;
    auto& part = take.part;
    part.number = row.number;

    if (auto channels = library.guard ("The take's channels could not be read", [&] { return readChannels (library, row.id); }))
        part.channels = std::move (channels.value());
    else
        part.unreadable = true;

    // A take without a rig is not unreadable; part.rig just stays empty.
    if (row.rig)
    {
        if (auto rig = guardedReadRig (library, *row.rig, "The rig could not be read"))
            part.rig = std::move (rig.value());
        else
            part.unreadable = true;
    }

    for (const auto& channel : part.channels)
    {
        // channelIds and channelTicks grow together with part.channels as their index. After a
        // failed channel read all three are empty.
        take.channelIds.push_back (channel.id);
        part.channelTicks.push_back (true);
    }

    if (auto mixes = library.guard ("The mixes could not be read", [&] { return readMixes (library, row.id); }))
    {
        for (const auto& mix : mixes.value())
        {
            SourceMix sourceMix;
            sourceMix.name = mix.name;
            // Each channel starts with default parameters, so one the mix has no strip for still
            // has its place. With three channels and strips for the first and third, the second
            // keeps the defaults.
            sourceMix.strips.assign (part.channels.size(), korvell::blend::StripParams {});
            // A strip whose channel is not among the take's is dropped.
            for (const auto& strip : mix.strips)
                if (const auto i = indexOf (take.channelIds, strip.channel))
                    sourceMix.strips[*i] = strip.params;
            // Added in the same turn as the mix, so mixIds[k] belongs to part.mixes[k]; carryTicks
            // relies on this.
            take.mixIds.push_back (mix.id);
            part.mixes.push_back (std::move (sourceMix));
        }
    }
    else
    {
        part.unreadable = true;
    }

    const bool inches = session.distanceUnit == "in";
    const auto speakerInches = part.rig && part.rig->speakerSizeIn ? *part.rig->speakerSizeIn : kDefaultSpeakerInches;
    const auto modelName = [&mics] (const std::optional<Id<MicModelTag>>& model)
    {
        return nameIn (mics, model ? std::optional<std::int64_t> (model->value) : std::nullopt);
    };
    part.names.mics = exportplan::micNames (part.channels, modelName, inches, row.number, speakerInches);
    part.names.author = session.author;
    // Taken from the take's own rig, not the session's.
    part.names.cabName = part.rig ? nameIn (cabs, part.rig->cabModel) : std::string();
    part.names.fileCabName = session.exportCab.value_or (std::string());
    return take;
}
}

Result<Source> sourceOf (Library& library, Id<SessionTag> sessionId)
{
    auto session = library.guard ("The session could not be read", [&] { return readSession (library, sessionId); });
    if (! session)
        return session.failure();
    auto rig = library.guard ("The session's rig could not be read", [&] { return sessionRig (library, sessionId); });
    if (! rig)
        return rig.failure();
    auto origin = library.guard ("Where the session came from could not be read",
                                 [&] { return readPackOrigin (library, sessionId); });
    if (! origin)
        return origin.failure();
    auto card = library.guard ("The pack's card could not be read", [&] { return readPackCard (library, sessionId); });
    if (! card)
        return card.failure();
    auto takes = library.guard ("The takes could not be read", [&] { return readTakes (library, sessionId); });
    if (! takes)
        return takes.failure();
    auto mics = library.guard ("The list could not be read", [&] { return listCatalog (library, Catalog::micModel); });
    auto cabs = library.guard ("The list could not be read", [&] { return listCatalog (library, Catalog::cabModel); });
    if (! cabs)
        return cabs.failure();
    if (! mics)
        return mics.failure();

    const auto micNames = namesOf (mics.value());
    const auto cabNames = namesOf (cabs.value());

    Source source;
    source.sessionId = sessionId;
    source.sessionName = session.value().name;
    source.author = session.value().author;
    source.unit = session.value().distanceUnit;
    source.fromPack = origin.value().has_value();
    // A session without a rig is no failure; source.rig stays empty.
    if (rig.value())
        source.rig = rig.value()->second;
    source.card = card.value();
    // Other takes are skipped, so source.takes can be shorter than the session's list and a
    // position in it is no take number.
    for (const auto& row : takes.value())
        if (isCapture (row))
            source.takes.push_back (readTake (library, row, session.value(), micNames, cabNames));
    return source;
}

void carryTicks (const Source& old, Source& fresh)
{
    for (auto& take : fresh.takes)
    {
        const SourceTake* before = nullptr;
        for (const auto& candidate : old.takes)
            if (candidate.take.id == take.take.id)
                before = &candidate;
        // A take the old source did not have keeps the ticks readTake gave it, all set.
        if (before == nullptr)
            continue;

        take.part.ticked = before->part.ticked;
        // With old channels 7 and 9, 9 unticked, and fresh channels 9 and 12, channel 9 stays
        // unticked at its new position and 12 keeps its tick.
        for (std::size_t i = 0; i < take.channelIds.size() && i < take.part.channelTicks.size(); ++i)
            if (const auto j = indexOf (before->channelIds, take.channelIds[i]); j && *j < before->part.channelTicks.size())
                take.part.channelTicks[i] = before->part.channelTicks[*j];
        // A mix with no counterpart in the old take stays ticked.
        for (std::size_t k = 0; k < take.mixIds.size(); ++k)
            if (const auto j = indexOf (before->mixIds, take.mixIds[k]); j && *j < before->part.mixes.size())
                take.part.mixes[k].ticked = before->part.mixes[*j].ticked;
    }
}
}
