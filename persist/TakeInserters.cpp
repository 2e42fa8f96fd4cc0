/*
 * Stores a recorded take piece by piece: the take row, its sweep, its channels, and for each
 * channel the measurement and audio. The ids returned for a take and a channel are the keys that
 * the later inserts need, so parents are written before their children. No function here opens a
 * transaction, so a caller that wants a take stored whole or not at all has to hold one around the
 * calls. The inserts borrow reusable statements from the library, while the catalogue matching
 * builds its SQL for the table at hand.
 */
#include "persist/TakeInserters.h"

#include "kit/sql/Statement.h"
#include "persist/ValueBinders.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/SampleBytes.h"

#include <vector>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kInsertTake =
    "INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface, rig_id) "
    "VALUES (:session_id, :number, :name, :source_id, :captured_at, :app_version, :interface, :rig_id)";

constexpr std::string_view kInsertSweep =
    "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (:take_id, :f1_hz, :f2_hz, :sweep_s, :tail_s)";

constexpr std::string_view kInsertChannel =
    "INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, distance_mm, "
    "distance_unit_id, input_channel, source_file_name) "
    "VALUES (:take_id, :ordinal, :slot_id, :mic_model_id, :radius_mm, :aim_deg, :angle_deg, :distance_mm, "
    ":distance_unit_id, :input_channel, :source_file_name)";

constexpr std::string_view kInsertMeasurement =
    "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, "
    "clip_run, ir_len) VALUES (:channel_id, :gate_peak_dbfs, :gate_snr, :snr_db, :latency_samples, :delay_samples, "
    ":clip_run, :ir_len)";

constexpr std::string_view kInsertAudio =
    "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
    "VALUES (:channel_id, :role_id, :format_id, :sample_rate, :frames)";

constexpr std::string_view kInsertAudioData = "INSERT INTO audio_data (audio_id, samples) VALUES (:audio_id, :samples)";

// The table of a pack's spellings beside each catalogue; a fixed name, never user text.
std::string_view spellingTable (Catalog catalog)
{
    switch (catalog)
    {
        case Catalog::micModel: return "pack_mic_spelling";
        case Catalog::speakerModel: return "pack_speaker_spelling";
        case Catalog::cabModel: return "pack_cab_spelling";
        case Catalog::ampModel: return "pack_amp_spelling";
    }
    // Reached only by a value outside the enumerators; it makes every path return a table name.
    return "pack_mic_spelling";
}

// The value is widened to 64 bits for the bind, and an absent one becomes NULL, so that a real 0
// stays distinct from "not given".
void bindOptionalInt (Statement& statement, std::string_view name, std::optional<std::int32_t> value)
{
    if (value)
        statement.bind (name, std::int64_t { *value });
    else
        statement.bind (name, nullptr);
}

}

Id<TakeTag> insertTake (Library& library, Id<SessionTag> session, std::int32_t number,
                        const std::optional<std::string>& name, std::string_view source, std::int64_t capturedAt,
                        std::string_view appVersion, const std::optional<std::string>& interface,
                        std::optional<Id<RigTag>> rig)
{
    // The handle has to stay in scope as long as the reference below is used, because the
    // reference does not own the statement. The same pattern returns in the other inserts.
    auto reused = library.reuse (kInsertTake);
    auto& statement = *reused;
    statement.bind (":session_id", session.value);
    statement.bind (":number", std::int64_t { number });
    statement.bind (":source_id", library.lookupId (Lookup::take_source, source));
    statement.bind (":captured_at", capturedAt);
    statement.bind (":app_version", appVersion);
    detail::bindOptionalText (statement, ":name", name);
    detail::bindOptionalText (statement, ":interface", interface);
    detail::bindOptionalId (statement, ":rig_id", rig);
    statement.stepDone();
    // Read directly after the step, since the next insert on this connection would replace the id.
    return Id<TakeTag> { detail::lastInsertedId (library) };
}

void insertTakeSweep (Library& library, Id<TakeTag> take, const TakeSweep& sweep)
{
    auto reused = library.reuse (kInsertSweep);
    auto& statement = *reused;
    statement.bind (":take_id", take.value);
    // Each bind carries the words that name its value, so a refused infinity or NaN tells the user
    // which part of the sweep is wrong.
    detail::bindFinite (statement, ":f1_hz", sweep.f1Hz, "the sweep's start");
    detail::bindFinite (statement, ":f2_hz", sweep.f2Hz, "the sweep's end");
    detail::bindFinite (statement, ":sweep_s", sweep.sweepSeconds, "the sweep's length");
    detail::bindFinite (statement, ":tail_s", sweep.tailSeconds, "the sweep's tail");
    statement.stepDone();
}

Id<ChannelTag> insertTakeChannel (Library& library, Id<TakeTag> take, std::int32_t ordinal,
                                  const std::optional<std::string>& slot, std::optional<std::int32_t> input,
                                  const std::optional<std::string>& sourceFileName, const ChannelPlacement& placement)
{
    auto reused = library.reuse (kInsertChannel);
    auto& statement = *reused;
    statement.bind (":take_id", take.value);
    statement.bind (":ordinal", std::int64_t { ordinal });
    // A channel without a slot stores NULL; a given code is resolved to its row id first.
    detail::bindOptionalCode (statement, ":slot_id", library, Lookup::mic_slot, slot);
    bindOptionalInt (statement, ":input_channel", input);
    detail::bindOptionalText (statement, ":source_file_name", sourceFileName);
    // The microphone, radius, aim, angle, distance and distance unit parameters are left to this
    // call. A placement column added to the INSERT needs its bind there.
    detail::bindPlacement (statement, library, placement);
    statement.stepDone();
    return Id<ChannelTag> { detail::lastInsertedId (library) };
}

void insertChannelMeasurement (Library& library, Id<ChannelTag> channel, const Measurement& measurement)
{
    auto reused = library.reuse (kInsertMeasurement);
    auto& statement = *reused;
    // The SNR first, so that the first bad value names itself.
    detail::bindFinite (statement, ":snr_db", measurement.snrDb, "the SNR");
    statement.bind (":channel_id", channel.value);
    detail::bindFinite (statement, ":gate_peak_dbfs", measurement.gatePeakDbfs, "the gate peak");
    detail::bindFinite (statement, ":gate_snr", measurement.gateSnr, "the gate SNR");
    // The sample counts, the clip run and the response length are bound without a finiteness
    // check, unlike the levels and ratios.
    statement.bind (":latency_samples", measurement.latencySamples);
    statement.bind (":delay_samples", measurement.delaySamples);
    statement.bind (":clip_run", measurement.clipRun);
    statement.bind (":ir_len", measurement.irLen);
    statement.stepDone();
}

// Writes two rows: a description in audio and the samples themselves in audio_data, tied by the
// audio id. The description goes first because its id is the key of the second row.
void insertChannelAudio (Library& library, Id<ChannelTag> channel, std::string_view role, std::int32_t sampleRate,
                         std::span<const float> samples)
{
    auto reusedAudio = library.reuse (kInsertAudio);
    auto& audio = *reusedAudio;
    audio.bind (":channel_id", channel.value);
    audio.bind (":role_id", library.lookupId (Lookup::audio_role, role));
    audio.bind (":format_id", library.lookupId (Lookup::sample_format, detail::kFloat32Le));
    audio.bind (":sample_rate", std::int64_t { sampleRate });
    // Frames count samples, not bytes: 48000 floats give 48000 frames and a blob of 192000 bytes.
    audio.bind (":frames", static_cast<std::int64_t> (samples.size()));
    audio.stepDone();
    // This must be fetched before the audio_data insert, which is itself an INSERT and can change
    // the connection's last row id.
    const auto audioId = detail::lastInsertedId (library);

    auto reusedData = library.reuse (kInsertAudioData);
    auto& data = *reusedData;
    data.bind (":audio_id", audioId);
    // Megabytes of samples, read where they lie: the statement lets go of them when this use ends.
    detail::bindF32leUncopied (data, ":samples", samples);
    // The samples are read during this step, so the caller's span has to stay alive and unchanged
    // until the function returns.
    data.stepDone();
}

// Finds or adds the catalogue entry for a name, then records how this session's pack spells it. If
// a session brings "Ribbon A", the entry is added and that spelling kept. "Ribbon A" again returns
// the same id and writes nothing; "ribbon a" in the same session finds the same entry but is
// refused as a second spelling. Another session may use "ribbon a" and gets the same id with a
// spelling row of its own.
std::int64_t matchCatalogEntry (Library& library, Catalog catalog, Id<SessionTag> session, std::string_view name)
{
    // Table and column names cannot be bound as parameters, so they are joined into the SQL text.
    // The name that comes from the pack is only ever bound.
    const std::string catalogName (catalogTable (catalog));
    const std::string spelling (spellingTable (catalog));
    const std::string column = catalogName + "_id";

    std::int64_t entry = 0;
    {
        // The catalogue's name column is NOCASE: another capitalisation finds the same entry.
        Statement find (library.db, "SELECT id FROM " + catalogName + " WHERE name = :name");
        // SQLite's NOCASE folds the letters A to Z only, so names that differ in the case of an
        // accented letter become separate entries.
        find.bind (":name", name);
        if (find.step())
        {
            entry = find.getInt64 ("id");
        }
        else
        {
            // An entry added for a pack is stored with factory = 0 and in the spelling that
            // arrived first.
            Statement add (library.db, "INSERT INTO " + catalogName + " (name, factory) VALUES (:name, 0)");
            add.bind (":name", name);
            add.stepDone();
            entry = detail::lastInsertedId (library);
        }
    }

    Statement known (library.db, "SELECT name FROM " + spelling + " WHERE session_id = :session AND " + column + " = :entry");
    known.bind (":session", session.value).bind (":entry", entry);
    if (known.step())
    {
        // This comparison is exact, unlike the search above, so a difference in capitals alone is
        // enough for the refusal.
        if (known.getText ("name") != name)
            detail::refuse (FailureKind::invalid, "the pack spells '" + std::string (name) + "' in two ways");
        // The spelling is already on record, so returning here avoids a second row for the same
        // session and entry.
        return entry;
    }

    // The first use of this entry in the session: its spelling is kept, and later calls are
    // compared with it.
    Statement keep (library.db, "INSERT INTO " + spelling + " (session_id, " + column + ", name) VALUES (:session, :entry, :name)");
    keep.bind (":session", session.value).bind (":entry", entry).bind (":name", name);
    keep.stepDone();
    return entry;
}

Id<MicModelTag> matchMicModel (Library& library, Id<SessionTag> session, std::string_view name)
{
    // The shared matcher returns a bare integer; wrapping it here ties the id to the microphone
    // catalogue, so the compiler can tell it from ids of other kinds.
    return Id<MicModelTag> { matchCatalogEntry (library, Catalog::micModel, session, name) };
}
}
