/*
 * Reads a pack's database into a PackModel inside one read transaction, so that its queries see
 * the same state. The card comes first, then the takes, then for each take its channels and mixes,
 * and for each mix its strips. Database ids serve only to bind the next query and do not reach the
 * model. Missing parts, numbers out of range and blobs of the wrong length are refused as damaged.
 */
#include "persist/PackContents.h"

#include "persist/PackRefusal.h"
#include "persist/SampleBytes.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::sqlite::Db;
using korvell::sql::sqlite::Statement;

// The unit is an inner join, so a card whose unit is unknown yields no row and is refused as if
// there were no card.
constexpr std::string_view kCard =
    "SELECT p.uid AS uid, p.revision AS revision, p.title AS title, p.author AS author, u.code AS unit, p.licence AS licence,"
    " p.credits AS credits, p.notes AS notes, p.made_with_version AS made_with_version, p.made_at AS made_at"
    " FROM pack p JOIN length_unit u ON u.id = p.distance_unit_id";

// Left joins cover what a rig may lack: speaker model, amp model and room kind. The rest are inner
// joins, so a take without its rig or a required code drops out of the rows; the separate count is
// there to notice it.
constexpr std::string_view kTakes =
    "SELECT t.id AS id, t.number AS number, t.name AS name, t.captured_at AS captured_at, t.app_version AS app_version,"
    " t.interface AS interface, t.f1_hz AS f1_hz, t.f2_hz AS f2_hz, t.sweep_s AS sweep_s, t.tail_s AS tail_s,"
    " i.code AS instrument, e.code AS enclosure, cm.name AS cab_model, sm.name AS speaker_model, am.name AS amp_model,"
    " at.code AS amp_type, b.code AS cab_back, rk.code AS room_kind, r.speaker_count AS speaker_count,"
    " r.speaker_size_in AS speaker_size_in, r.has_tweeter AS has_tweeter"
    " FROM take t JOIN rig r ON r.id = t.rig_id JOIN instrument i ON i.id = r.instrument_id"
    " JOIN enclosure e ON e.id = r.enclosure_id JOIN cab_model cm ON cm.id = r.cab_model_id"
    " LEFT JOIN speaker_model sm ON sm.id = r.speaker_model_id LEFT JOIN amp_model am ON am.id = r.amp_model_id"
    " JOIN amp_type at ON at.id = r.amp_type_id JOIN cab_back b ON b.id = r.cab_back_id"
    " LEFT JOIN room_kind rk ON rk.id = r.room_kind_id ORDER BY t.number";

// Joins nothing, so it counts takes the query above would drop.
constexpr std::string_view kTakeCount = "SELECT count(*) AS n FROM take";

// The impulse response is a left join, with its key read as has_ir, so a channel without one still
// yields a row and can be refused by name.
constexpr std::string_view kChannels =
    "SELECT c.id AS id, c.ordinal AS ordinal, sl.code AS slot, m.name AS mic_model, c.radius_mm AS radius_mm,"
    " c.angle_deg AS angle_deg, c.aim_deg AS aim_deg, c.distance_mm AS distance_mm, u.code AS unit,"
    " c.input_channel AS input_channel, c.gate_peak_dbfs AS gate_peak_dbfs, c.gate_snr AS gate_snr, c.snr_db AS snr_db,"
    " c.latency_samples AS latency_samples, c.delay_samples AS delay_samples, c.clip_run AS clip_run, c.ir_len AS ir_len,"
    " ir.channel_id AS has_ir, ir.sample_rate AS sample_rate, ir.frames AS frames, ir.samples AS samples"
    " FROM channel c JOIN mic_slot sl ON sl.id = c.slot_id JOIN mic_model m ON m.id = c.mic_model_id"
    " JOIN length_unit u ON u.id = c.distance_unit_id LEFT JOIN ir ON ir.channel_id = c.id"
    " WHERE c.take_id = :take ORDER BY c.ordinal";

// As with has_ir, has_master is null when the master row is missing, which keeps the mix visible
// for the refusal.
constexpr std::string_view kMixes =
    "SELECT x.id AS id, x.name AS name, mm.mix_id AS has_master, mm.gain_db AS gain_db, mm.hpf_on AS hpf_on,"
    " mm.hpf_hz AS hpf_hz, mm.hpf_slope_db AS hpf_slope_db, mm.lpf_on AS lpf_on, mm.lpf_hz AS lpf_hz,"
    " mm.lpf_slope_db AS lpf_slope_db FROM mix x LEFT JOIN mix_master mm ON mm.mix_id = x.id"
    " WHERE x.take_id = :take ORDER BY x.id";

// A strip is tied to its channel by ordinal, the number the model's channels carry too.
constexpr std::string_view kStrips =
    "SELECT c.ordinal AS ordinal, st.gain_db AS gain_db, st.phase_deg AS phase_deg, st.shift_ms AS shift_ms,"
    " st.solo AS solo, st.mute AS mute, st.hpf_on AS hpf_on, st.hpf_hz AS hpf_hz, st.hpf_slope_db AS hpf_slope_db,"
    " st.lpf_on AS lpf_on, st.lpf_hz AS lpf_hz, st.lpf_slope_db AS lpf_slope_db"
    " FROM mix_strip st JOIN channel c ON c.id = st.channel_id WHERE st.mix_id = :mix ORDER BY c.ordinal";

// Keeps a missing value apart from an empty text, which is a value.
std::optional<std::string> optionalText (const Statement& row, std::string_view column)
{
    if (row.isNull (column))
        return std::nullopt;
    return row.getText (column);
}

// Keeps a missing value apart from 0.0, which is a valid reading.
std::optional<double> optionalReal (const Statement& row, std::string_view column)
{
    if (row.isNull (column))
        return std::nullopt;
    return row.getDouble (column);
}

bool readBool (const Statement& row, std::string_view column)
{
    return row.getInt64 (column) != 0;
}

// SQLite refuses to bind to a statement that is still running, so the reset has to come first. It
// also lets one prepared statement serve take after take.
void rebind (Statement& statement, std::string_view param, std::int64_t id)
{
    statement.reset();
    statement.bind (param, id);
}

std::string takeAndChannel (const PackTake& take, std::int32_t ordinal)
{
    return "take " + std::to_string (take.number) + ", channel " + std::to_string (ordinal);
}

PackCard readCard (Db& copy)
{
    Statement row (copy, kCard);
    if (! row.step())
        refuse (RefusalKind::damaged, "the pack has no card", "pack is empty");
    PackCard card;
    const auto uid = row.getBlob ("uid");
    // The length must match exactly before the copy: a longer blob would run past the array, and a
    // shorter one would leave part of the uid unset.
    if (uid.data() == nullptr || uid.size() != card.uid.size())
        refuse (RefusalKind::damaged, "the pack's name is damaged", "uid length");
    std::copy (uid.begin(), uid.end(), card.uid.begin());
    card.revision = readInt32 (row, "revision");
    card.title = row.getText ("title");
    card.author = row.getText ("author");
    card.unit = row.getText ("unit");
    card.licence = row.getText ("licence");
    card.credits = optionalText (row, "credits");
    card.notes = optionalText (row, "notes");
    card.madeWithVersion = row.getText ("made_with_version");
    card.madeAt = row.getInt64 ("made_at");
    return card;
}

// Fills only what the take's own row holds. The sample rate, channels and mixes are added by later
// queries, and the id is kept by readModel.
PackTake takeOf (const Statement& row)
{
    PackTake take;
    take.number = readInt32 (row, "number");
    take.name = optionalText (row, "name");
    take.capturedAt = row.getInt64 ("captured_at");
    take.appVersion = row.getText ("app_version");
    take.interface = row.getText ("interface");
    take.f1Hz = row.getDouble ("f1_hz");
    take.f2Hz = row.getDouble ("f2_hz");
    take.sweepSeconds = row.getDouble ("sweep_s");
    take.tailSeconds = row.getDouble ("tail_s");
    auto& rig = take.rig;
    rig.instrument = row.getText ("instrument");
    rig.enclosure = row.getText ("enclosure");
    rig.cabModel = row.getText ("cab_model");
    rig.speakerModel = optionalText (row, "speaker_model");
    rig.ampModel = optionalText (row, "amp_model");
    rig.ampType = row.getText ("amp_type");
    rig.cabBack = row.getText ("cab_back");
    rig.roomKind = optionalText (row, "room_kind");
    rig.speakerCount = readInt32 (row, "speaker_count");
    rig.speakerSizeIn = row.getDouble ("speaker_size_in");
    rig.hasTweeter = readBool (row, "has_tweeter");
    return take;
}

void readChannels (Statement& row, PackTake& take)
{
    while (row.step())
    {
        PackChannel channel;
        channel.ordinal = readInt32 (row, "ordinal");
        channel.slot = row.getText ("slot");
        channel.micModel = row.getText ("mic_model");
        channel.radiusMm = optionalReal (row, "radius_mm");
        channel.angleDeg = optionalReal (row, "angle_deg");
        channel.aimDeg = optionalReal (row, "aim_deg");
        channel.distanceMm = row.getDouble ("distance_mm");
        channel.unit = row.getText ("unit");
        channel.inputChannel = readInt32 (row, "input_channel");
        channel.gatePeakDbfs = row.getDouble ("gate_peak_dbfs");
        channel.gateSnr = row.getDouble ("gate_snr");
        channel.snrDb = optionalReal (row, "snr_db");
        channel.latencySamples = row.getInt64 ("latency_samples");
        channel.delaySamples = row.getInt64 ("delay_samples");
        channel.clipRun = row.getInt64 ("clip_run");
        channel.irLen = row.getInt64 ("ir_len");

        // Must come before the sample columns are read, since they are null too when the impulse
        // response is missing.
        if (row.isNull ("has_ir"))
            refuse (RefusalKind::damaged, "a microphone's impulse response is missing", takeAndChannel (take, channel.ordinal));
        const auto rate = readInt32 (row, "sample_rate");
        // A channel is appended only at the end of its turn, so an empty list means this is the
        // first one, and its rate becomes the take's. With 48000 first, a second channel at 44100
        // is refused.
        if (take.channels.empty())
            take.sampleRate = rate;
        else if (rate != take.sampleRate)
            refuse (RefusalKind::damaged, "a take's microphones are at different sample rates",
                    "take " + std::to_string (take.number));
        const auto frames = row.getInt64 ("frames");
        const auto bytes = row.getBlob ("samples");
        // Three frames need 12 bytes. With 14 bytes the division alone would still give 3, which
        // is why the remainder is tested too. Frames below 1 are refused first, so the cast never
        // sees a negative number, and dividing the size avoids the overflow that multiplying a
        // huge frame count could bring.
        if (frames < 1 || bytes.size() % 4 != 0 || static_cast<std::uint64_t> (frames) != bytes.size() / 4)
            refuse (RefusalKind::damaged, "an impulse response is shorter or longer than it says",
                    takeAndChannel (take, channel.ordinal));
        channel.ir = vesk::library::detail::floatsOfF32le (bytes);
        take.channels.push_back (std::move (channel));
    }
}

// Each turn of the loop appends one id and one mix, so ids[m] belongs to take.mixes[m] as long as
// the take came in without mixes.
std::vector<std::int64_t> readMixes (Statement& row, PackTake& take)
{
    std::vector<std::int64_t> ids;
    while (row.step())
    {
        PackMix mix;
        mix.name = row.getText ("name");
        if (row.isNull ("has_master"))
            refuse (RefusalKind::damaged, "a mix's master is missing", "take " + std::to_string (take.number) + ", mix " + mix.name);
        mix.master.gainDb = row.getDouble ("gain_db");
        mix.master.hpf = readFilter (row, "hpf");
        mix.master.lpf = readFilter (row, "lpf");
        ids.push_back (row.getInt64 ("id"));
        take.mixes.push_back (std::move (mix));
    }
    return ids;
}

void readStrips (Statement& row, PackMix& mix)
{
    while (row.step())
    {
        PackStrip strip;
        strip.ordinal = readInt32 (row, "ordinal");
        auto& p = strip.params;
        p.gainDb = row.getDouble ("gain_db");
        p.phaseDeg = row.getDouble ("phase_deg");
        p.shiftMs = row.getDouble ("shift_ms");
        p.solo = readBool (row, "solo");
        p.mute = readBool (row, "mute");
        p.hpf = readFilter (row, "hpf");
        p.lpf = readFilter (row, "lpf");
        mix.strips.push_back (strip);
    }
}

PackModel readModel (Db& copy)
{
    PackModel model;
    model.card = readCard (copy);

    // Filled in step with model.takes, so takeIds[t] is the database id of model.takes[t].
    std::vector<std::int64_t> takeIds;
    {
        Statement row (copy, kTakes);
        while (row.step())
        {
            takeIds.push_back (row.getInt64 ("id"));
            model.takes.push_back (takeOf (row));
        }
    }
    {
        Statement count (copy, kTakeCount);
        count.step();
        // With three takes stored and one rig missing, the joined query gives two rows against a
        // count of 3, and the pack is refused instead of silently losing a take.
        if (count.getInt64 ("n") != static_cast<std::int64_t> (model.takes.size()))
            refuse (RefusalKind::damaged, "a take's rig is missing", "take rows without their rig");
    }

    // Prepared once and rebound in the loops below, so the SQL is not parsed again for each take
    // and mix.
    Statement channels (copy, kChannels);
    Statement mixes (copy, kMixes);
    Statement strips (copy, kStrips);
    for (std::size_t t = 0; t < model.takes.size(); ++t)
    {
        auto& take = model.takes[t];
        rebind (channels, ":take", takeIds[t]);
        readChannels (channels, take);
        rebind (mixes, ":take", takeIds[t]);
        // The mixes are read to their end before any strips, so the ids are needed to find each
        // mix's strips afterwards.
        const auto mixIds = readMixes (mixes, take);
        for (std::size_t m = 0; m < mixIds.size(); ++m)
        {
            rebind (strips, ":mix", mixIds[m]);
            readStrips (strips, take.mixes[m]);
        }
    }
    return model;
}

// Ends the read transaction on every way out; its result does not matter to a read.
struct EndRead
{
    Db& db;
    ~EndRead()
    {
        // A destructor that lets an exception out ends the program, and this one may run while a
        // refusal is already on its way up.
        try
        {
            db.exec ("COMMIT");
        }
        catch (...)
        {
        }
    }
};
}

std::int32_t readInt32 (const Statement& row, std::string_view column)
{
    const auto value = row.getInt64 (column);
    // Tested while still 64 bits wide, because narrowing would turn 2147483648 into a negative
    // number without a sign of trouble. The column's name goes along as the detail.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        refuse (RefusalKind::damaged, "the pack holds a number out of range", std::string (column));
    return static_cast<std::int32_t> (value);
}

// The prefix picks the three columns: "hpf" reads hpf_on, hpf_hz and hpf_slope_db. Queries for
// masters and strips must keep this naming.
korvell::blend::FilterParams readFilter (const Statement& row, std::string_view prefix)
{
    const std::string p (prefix);
    return { readBool (row, p + "_on"), row.getDouble (p + "_hz"), readInt32 (row, p + "_slope_db") };
}

PackModel readContents (Db& copy)
{
    // Comes before the guard object, so a BEGIN that fails is not followed by a COMMIT. The guard
    // then outlives the statements inside readModel, which are finished before the transaction
    // ends.
    copy.exec ("BEGIN");
    EndRead end { copy };
    return readModel (copy);
}
}
