/*
 * Writes a capture into the library, either as a new take or over the contents of an existing one.
 * Both ways check the channels first, then work in one transaction and share the same routine for
 * sweep, channels, measurements and audio. A new take gets its main mix from the new channel ids;
 * a re-capture reads the old channels and mixes before deleting anything, then ties the strips to
 * the new ids by ordinal.
 */
#include "persist/CapturedTake.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/ChannelQueries.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/MixSave.h"
#include "persist/RigQueries.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"
#include "persist/TakeReads.h"
#include "persist/ValueBinders.h"

#include <map>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// New takes are stored with this source, and recaptureTake accepts no other.
constexpr std::string_view kCapture = "capture";
constexpr std::string_view kRawRole = "raw";
constexpr std::string_view kIrRole = "ir";

constexpr std::string_view kDeleteChannels = "DELETE FROM take_channel WHERE take_id = :take";
constexpr std::string_view kDeleteSweep = "DELETE FROM take_sweep WHERE take_id = :take";
// Number, name and session are left out, so a re-capture keeps them; the name in the new row is
// not read.
constexpr std::string_view kUpdateTake =
    "UPDATE take SET captured_at = :captured_at, app_version = :app_version, interface = :interface, "
    "rig_id = :rig_id WHERE id = :id";

void runForTake (Library& library, std::string_view sql, Id<TakeTag> take)
{
    Statement statement (library.db, sql);
    statement.bind (":take", take.value);
    statement.stepDone();
}
}

void checkTakeChannels (const CapturedTake& row)
{
    if (row.channels.empty())
        detail::refuse (FailureKind::invalid, "a take has at least one channel");
    // Compares each pair once and names the first slot found twice.
    for (std::size_t i = 0; i < row.channels.size(); ++i)
        for (std::size_t j = i + 1; j < row.channels.size(); ++j)
            if (row.channels[i].slot == row.channels[j].slot)
                detail::refuse (FailureKind::invalid,
                                "two channels stand in the same slot (" + row.channels[i].slot + ")");
}

std::vector<Id<ChannelTag>> insertTakeRows (Library& library, Id<TakeTag> take, const CapturedTake& row)
{
    insertTakeSweep (library, take, row.sweep);
    std::vector<Id<ChannelTag>> channels;
    std::int32_t ordinal = 0;
    for (const auto& c : row.channels)
    {
        // The ordinal is raised before use, so the first channel gets 1 and stands at index 0 of
        // the returned list; recaptureTake relies on that offset.
        const auto channel = insertTakeChannel (library, take, ++ordinal, c.slot, c.input, std::nullopt, c.placement);
        insertChannelMeasurement (library, channel, c.measurement);
        // Recording and IR are stored with the take's one sample rate, as a channel carries none
        // of its own.
        insertChannelAudio (library, channel, kRawRole, row.sampleRate, c.raw);
        insertChannelAudio (library, channel, kIrRole, row.sampleRate, c.ir);
        channels.push_back (channel);
    }
    return channels;
}

Result<NewTake> insertCapturedTake (Library& library, const CapturedTake& row, Id<SessionTag> session)
{
    return library.guard (kSaveTakeAction, [&]
    {
        checkTakeChannels (row);

        Transaction transaction (library.db);
        const auto number = nextTakeNumber (library, session);
        const auto rig = rigForNewTake (library, session, row.rig);
        const auto name = row.name ? detail::takeNameOrNull (*row.name) : std::nullopt;
        const auto take = insertTake (library, session, number, name, kCapture, row.capturedAt, row.appVersion,
                                      row.interfaceName, rig);
        // The rows are written first, as the argument, because the mix needs the channel ids they
        // return.
        insertMainMix (library, take, insertTakeRows (library, take, row));
        transaction.commit();
        return NewTake { take, number };
    });
}

Result<NewTake> recaptureTake (Library& library, const CapturedTake& row, Id<TakeTag> take)
{
    return library.guard (kReplaceTakeAction, [&]
    {
        checkTakeChannels (row);

        Transaction transaction (library.db);
        const auto head = readTakeHead (library, take);
        if (head.source != kCapture)
            detail::refuse (FailureKind::invalid, "only a captured take is re-captured");

        const auto old = readChannels (library, take);
        const auto count = row.channels.size();
        // Only the number of channels is compared, not their slots: the second microphone of the
        // new capture takes over the strips of the old second one, wherever it stood.
        if (old.size() != count)
            detail::refuse (FailureKind::invalid, "the take has " + std::to_string (old.size()) + " channels and the new capture "
                                                      + std::to_string (count) + ": a re-capture keeps the take's microphones");
        const auto rig = rigForNewTake (library, head.session, row.rig);

        // The strips by channel ordinal, so every mix keeps its settings per microphone.
        std::map<std::int64_t, std::int32_t> ordinalOf;
        for (const auto& c : old)
            ordinalOf[c.id.value] = c.ordinal;
        // Read before the deletes, since the strips are written back from this copy.
        const auto mixes = readMixes (library, take);
        // Ordinals may have gaps even when the counts agree. With old ordinals 1 and 3 and two new
        // channels, a strip on 3 would index past the end of the new list, so it is refused while
        // nothing has been deleted yet.
        for (const auto& mix : mixes)
            for (const auto& strip : mix.strips)
                if (const auto ordinal = ordinalOf.at (strip.channel.value); ordinal > static_cast<std::int32_t> (count))
                    detail::refuse (FailureKind::invalid, "a mix has a strip on channel " + std::to_string (ordinal)
                                                              + ", which the new capture does not have");

        // The old rows go before the new ones come in, as both belong to the same take and number
        // their channels from 1.
        runForTake (library, kDeleteChannels, take);
        runForTake (library, kDeleteSweep, take);
        {
            Statement update (library.db, kUpdateTake);
            update.bind (":captured_at", row.capturedAt);
            update.bind (":app_version", row.appVersion);
            update.bind (":interface", row.interfaceName);
            detail::bindOptionalId (update, ":rig_id", rig);
            update.bind (":id", take.value);
            update.stepDone();
        }

        const auto channels = insertTakeRows (library, take, row);
        for (const auto& mix : mixes)
            for (const auto& strip : mix.strips)
            {
                const auto ordinal = ordinalOf.at (strip.channel.value);
                // Mix id and strip settings stay as they were; only the channel id is new. Ordinal
                // 2 picks channels[1].
                insertMixStrip (library, mix.id, take,
                                StripEntry { channels[static_cast<std::size_t> (ordinal - 1)], strip.params });
            }

        // Comes after the update that moved the take to its new rig, so this take no longer counts
        // as a user of the old one. When the rig is the same it is still in use and is left alone.
        if (head.rig != rig)
            deleteRigIfUnused (library, head.session, head.rig);
        transaction.commit();
        return NewTake { take, head.number };
    });
}
}
