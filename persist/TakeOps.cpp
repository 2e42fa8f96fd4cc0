/*
 * Deletes, renames and copies whole takes, each operation running inside Library::guard and
 * handing back a Result. Delete and clone open a transaction, read the take's head first and
 * commit as their last database step, so a throw on the way leaves the library as it was. A clone
 * is made by INSERT ... SELECT statements, which keeps the sample bytes inside the database. Its
 * channels are copied before its mixes, because the list of source and copy channel ids is what
 * lets each strip be attached to the right new channel.
 */
#include "persist/TakeOps.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/MixSave.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"
#include "persist/ValueBinders.h"

#include <utility>
#include <vector>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// The take's sweep, channels (with their measurements and audio) and mixes (with their strips and
// masters) go with it through the schema's cascades.
constexpr std::string_view kDeleteTake = "DELETE FROM take WHERE id = :id";

constexpr std::string_view kRenameTake = "UPDATE take SET name = :name WHERE id = :id";

// Number and name are supplied and everything else comes from the source row. An unknown id
// selects nothing and inserts nothing without an error, so the caller must have established that
// the take exists.
constexpr std::string_view kCloneTake =
    "INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface, rig_id) "
    "SELECT session_id, :number, :name, source_id, captured_at, app_version, interface, rig_id FROM take WHERE id = :id";

// A source without a sweep row selects nothing, so the clone then has none either and the
// statement still succeeds.
constexpr std::string_view kCloneSweep =
    "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
    "SELECT :take, f1_hz, f2_hz, sweep_s, tail_s FROM take_sweep WHERE take_id = :source";

constexpr std::string_view kChannelsOfTake = "SELECT id FROM take_channel WHERE take_id = :take ORDER BY ordinal";

// The ordinal is copied unchanged, so the clone's channels keep the source's order.
constexpr std::string_view kCloneChannel =
    "INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, distance_mm, "
    "distance_unit_id, input_channel, source_file_name) "
    "SELECT :take, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, distance_mm, distance_unit_id, "
    "input_channel, source_file_name FROM take_channel WHERE id = :id";

constexpr std::string_view kCloneMeasurement =
    "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, "
    "clip_run, ir_len) "
    "SELECT :to, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, ir_len "
    "FROM channel_measurement WHERE channel_id = :from";

constexpr std::string_view kAudioOfChannel = "SELECT id FROM audio WHERE channel_id = :channel ORDER BY id";

constexpr std::string_view kCloneAudio =
    "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
    "SELECT :to, role_id, format_id, sample_rate, frames FROM audio WHERE id = :id";

constexpr std::string_view kCloneAudioData =
    "INSERT INTO audio_data (audio_id, samples) SELECT :copy, samples FROM audio_data WHERE audio_id = :id";

// Copies are inserted in this order and normally get rising ids, so readMixes, which sorts by id,
// lists them as it lists the source's.
constexpr std::string_view kMixesOfTake = "SELECT id, name FROM mix WHERE take_id = :take ORDER BY id";

// The take id is stored in the strip as well and must be the clone's, since readMixStrips selects
// strips by that column.
constexpr std::string_view kCloneStrip =
    "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, "
    "hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) "
    "SELECT :mix, :channel, :take, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, "
    "lpf_hz, lpf_slope_db FROM mix_strip WHERE mix_id = :from AND channel_id = :from_channel";

constexpr std::string_view kCloneMaster =
    "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) "
    "SELECT :mix, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db FROM mix_master WHERE mix_id = :from";

// Carries its article because trimmedOrRefuse puts it at the start of a sentence.
constexpr std::string_view kTakeName = "the take name";

// Audio rows have no record of their own; the tag only keeps their ids apart from the others.
struct AudioRowTag;

// Collects the ids of a query with one parameter; the SQL must name its result column "id". The
// whole list is read before returning, so callers can insert into the same table without a running
// SELECT meeting the new rows.
template <typename Tag>
std::vector<Id<Tag>> idsOf (Library& library, std::string_view sql, std::string_view parameter, std::int64_t value)
{
    Statement statement (library.db, sql);
    statement.bind (parameter, value);
    std::vector<Id<Tag>> ids;
    while (statement.step())
        ids.push_back (detail::readId<Tag> (statement, "id"));
    return ids;
}

using ChannelPair = std::pair<Id<ChannelTag>, Id<ChannelTag>>; // source, copy

// Copies the channels in ascending ordinal, each with its measurement and audio, and returns which
// copy belongs to which source. Source channels 11 and 12 copied as 41 and 42 give the pairs (11,
// 41) and (12, 42).
std::vector<ChannelPair> cloneChannels (Library& library, Id<TakeTag> source, Id<TakeTag> clone)
{
    std::vector<ChannelPair> pairs;
    for (const auto from : idsOf<ChannelTag> (library, kChannelsOfTake, ":take", source.value))
    {
        Statement channel (library.db, kCloneChannel);
        channel.bind (":take", clone.value).bind (":id", from.value);
        channel.stepDone();
        // Has to be read before the measurement insert below, which would replace the last
        // inserted id.
        const Id<ChannelTag> to { detail::lastInsertedId (library) };
        pairs.emplace_back (from, to);

        Statement measurement (library.db, kCloneMeasurement);
        measurement.bind (":to", to.value).bind (":from", from.value);
        measurement.stepDone();

        for (const auto audio : idsOf<AudioRowTag> (library, kAudioOfChannel, ":channel", from.value))
        {
            Statement row (library.db, kCloneAudio);
            row.bind (":to", to.value).bind (":id", audio.value);
            row.stepDone();
            // Taken between the two inserts because the sample row refers to the new audio row by
            // this id.
            const auto copy = detail::lastInsertedId (library);

            Statement data (library.db, kCloneAudioData);
            data.bind (":copy", copy).bind (":id", audio.value);
            data.stepDone();
        }
    }
    return pairs;
}

void cloneMixes (Library& library, Id<TakeTag> source, Id<TakeTag> clone, const std::vector<ChannelPair>& channels)
{
    // The list is read to its end and its statement closed by the inner scope before insertMix
    // starts adding mixes.
    std::vector<std::pair<Id<MixTag>, std::string>> mixes;
    {
        Statement list (library.db, kMixesOfTake);
        list.bind (":take", source.value);
        while (list.step())
            mixes.emplace_back (detail::readId<MixTag> (list, "id"), list.getText ("name"));
    }

    for (const auto& [from, name] : mixes)
    {
        // Never from a pack: the clone is the user's own take, so every mix in it can change.
        const auto mix = insertMix (library, clone, name, false);
        // Each channel pair is tried for each mix. Where the source mix has no strip for a
        // channel, the SELECT finds no row and the copy has none either. Two mixes over three
        // channels run six statements and insert at most six strips.
        for (const auto& [fromChannel, toChannel] : channels)
        {
            Statement strip (library.db, kCloneStrip);
            strip.bind (":mix", mix.value).bind (":channel", toChannel.value).bind (":take", clone.value);
            strip.bind (":from", from.value).bind (":from_channel", fromChannel.value);
            strip.stepDone();
        }
        Statement master (library.db, kCloneMaster);
        master.bind (":mix", mix.value).bind (":from", from.value);
        master.stepDone();
    }
}
}

Result<void> deleteTake (Library& library, Id<TakeTag> take)
{
    return library.guard (kDeleteTakeAction, [&]
    {
        Transaction transaction (library.db);
        // Read before the delete, because the session and rig needed afterwards are no longer to
        // be found once the row is gone. It also refuses a missing take, which the DELETE alone
        // would pass over silently.
        const auto head = readTakeHead (library, take);
        Statement remove (library.db, kDeleteTake);
        remove.bind (":id", take.value);
        remove.stepDone();
        // Must follow the delete: while the take's row exists, the take itself still counts as a
        // user of its rig.
        deleteRigIfUnused (library, head.session, head.rig);
        transaction.commit();
    });
}

Result<void> renameTake (Library& library, Id<TakeTag> take, std::string_view name)
{
    return library.guard (kRenameTakeAction, [&]
    {
        Statement rename (library.db, kRenameTake);
        detail::bindOptionalText (rename, ":name", detail::takeNameOrNull (name));
        rename.bind (":id", take.value);
        rename.stepDone();
        // An UPDATE that matches no row is not an error in SQL, so the row count is what reveals a
        // missing take. SQLite counts a matched row even if the value stays the same, so giving a
        // take its present name again succeeds.
        if (detail::changedRows (library) == 0)
            detail::refuse (FailureKind::gone, "the take is not in the library");
    });
}

Result<NewTake> cloneTake (Library& library, Id<TakeTag> source, std::string_view name)
{
    return library.guard (kCloneTakeAction, [&]
    {
        // Settled before the transaction opens, so a refused name touches no rows.
        const auto typed = detail::takeNameOrNull (name);

        Transaction transaction (library.db);
        const auto head = readTakeHead (library, source);
        // Chosen in the same transaction as the insert that uses it, so the number and the new row
        // rest on the same state of the session.
        const auto number = nextTakeNumber (library, head.session);

        Statement take (library.db, kCloneTake);
        take.bind (":number", std::int64_t { number }).bind (":id", source.value);
        detail::bindOptionalText (take, ":name", typed);
        take.stepDone();
        const Id<TakeTag> clone { detail::lastInsertedId (library) };

        Statement sweep (library.db, kCloneSweep);
        sweep.bind (":take", clone.value).bind (":source", source.value);
        sweep.stepDone();

        // The inner call is an argument and so completes first; the strips need the new channel
        // ids it returns.
        cloneMixes (library, source, clone, cloneChannels (library, source, clone));
        transaction.commit();
        return NewTake { clone, number };
    });
}
}

namespace vesk::library::detail
{
// The blank test comes first, so trimmedOrRefuse never gets a text it would refuse as empty. " \t"
// gives no name and " Room 2\t" gives "Room 2"; a line break is not counted as blank.
std::optional<std::string> takeNameOrNull (std::string_view typed)
{
    if (typed.find_first_not_of (" \t") == std::string_view::npos)
        return std::nullopt;
    return trimmedOrRefuse (typed, kTakeName);
}
}
