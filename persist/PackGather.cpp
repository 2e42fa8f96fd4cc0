/*
 * Turns the picks of a session into a PackModel held in memory, reading the library and writing
 * nothing to it. gatherPack holds one transaction, takes the distance unit from the session and
 * calls readPackTakes for each pick, then sorts the takes and refuses repeats. readPackTakes works
 * in a fixed order: the take row, its rig, its channels, then its mixes, because a mix can be
 * judged only once the kept channels are known. Catalogue ids are replaced by names and channel
 * ids by ordinals on the way, so the model can be read without this library.
 */
#include "persist/PackGather.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/PackCard.h"
#include "persist/RigField.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"
#include "persist/SampleBytes.h"
#include "persist/TakeReads.h"
#include "persist/ValueBinders.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <set>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kSessionUnit = "SELECT distance_unit_id FROM session WHERE id = :id";
// The sweep is left-joined so that a take without one still gives a row, with "swept" null; that
// keeps a missing sweep apart from a missing take. A take of another session gives no row.
constexpr std::string_view kTakeRow =
    "SELECT t.number AS number, t.name AS name, t.source_id AS source_id, t.captured_at AS captured_at, "
    "t.app_version AS app_version, t.interface AS interface, t.rig_id AS rig_id, w.take_id AS swept, "
    "w.f1_hz AS f1_hz, w.f2_hz AS f2_hz, w.sweep_s AS sweep_s, w.tail_s AS tail_s FROM take t "
    "LEFT JOIN take_sweep w ON w.take_id = t.id WHERE t.id = :id AND t.session_id = :session";
// The pack's spelling of a microphone wins over the catalogue's name, and mic_model is null when
// neither is found. The left joins keep a channel whose measurement or audio is missing, so that
// readPackTakes can refuse it by its ordinal instead of losing it from the result.
constexpr std::string_view kChannelRows =
    "SELECT c.id AS id, c.ordinal AS ordinal, c.slot_id AS slot_id, COALESCE(p.name, m.name) AS mic_model, "
    "c.radius_mm AS radius_mm, c.aim_deg AS aim_deg, c.angle_deg AS angle_deg, c.distance_mm AS distance_mm, "
    "c.distance_unit_id AS distance_unit_id, c.input_channel AS input_channel, g.channel_id AS measured, "
    "g.gate_peak_dbfs AS gate_peak_dbfs, g.gate_snr AS gate_snr, g.snr_db AS snr_db, "
    "g.latency_samples AS latency_samples, g.delay_samples AS delay_samples, g.clip_run AS clip_run, "
    "g.ir_len AS ir_len, a.sample_rate AS sample_rate, a.frames AS frames, f.code AS format, d.samples AS samples "
    "FROM take_channel c LEFT JOIN mic_model m ON m.id = c.mic_model_id "
    "LEFT JOIN pack_mic_spelling p ON p.session_id = :session AND p.mic_model_id = c.mic_model_id "
    "LEFT JOIN channel_measurement g ON g.channel_id = c.id "
    "LEFT JOIN audio a ON a.channel_id = c.id AND a.role_id = :ir "
    "LEFT JOIN sample_format f ON f.id = a.format_id LEFT JOIN audio_data d ON d.audio_id = a.id "
    "WHERE c.take_id = :take ORDER BY c.ordinal";
// An inner join: a mix without a master row gives no row, just like a mix of another take.
constexpr std::string_view kMixMaster =
    "SELECT x.name AS name, mm.gain_db AS gain_db, mm.hpf_on AS hpf_on, mm.hpf_hz AS hpf_hz, "
    "mm.hpf_slope_db AS hpf_slope_db, mm.lpf_on AS lpf_on, mm.lpf_hz AS lpf_hz, mm.lpf_slope_db AS lpf_slope_db "
    "FROM mix x JOIN mix_master mm ON mm.mix_id = x.id WHERE x.id = :id AND x.take_id = :take";
constexpr std::string_view kMixStrips =
    "SELECT s.mix_id AS mix_id, s.channel_id AS channel_id, c.ordinal AS ordinal, s.gain_db AS gain_db, "
    "s.phase_deg AS phase_deg, s.shift_ms AS shift_ms, s.solo AS solo, s.mute AS mute, s.hpf_on AS hpf_on, "
    "s.hpf_hz AS hpf_hz, s.hpf_slope_db AS hpf_slope_db, s.lpf_on AS lpf_on, s.lpf_hz AS lpf_hz, "
    "s.lpf_slope_db AS lpf_slope_db FROM mix_strip s JOIN take_channel c ON c.id = s.channel_id "
    "WHERE c.take_id = :take ORDER BY s.mix_id, c.ordinal";

// The spelling statements differ only in their tables, which come from this fixed list, never
// from input.
constexpr std::string_view kCabSpelling =
    "SELECT COALESCE(p.name, c.name) AS name FROM cab_model c LEFT JOIN pack_cab_spelling p "
    "ON p.session_id = :session AND p.cab_model_id = c.id WHERE c.id = :id";
constexpr std::string_view kSpeakerSpelling =
    "SELECT COALESCE(p.name, c.name) AS name FROM speaker_model c LEFT JOIN pack_speaker_spelling p "
    "ON p.session_id = :session AND p.speaker_model_id = c.id WHERE c.id = :id";
constexpr std::string_view kAmpSpelling =
    "SELECT COALESCE(p.name, c.name) AS name FROM amp_model c LEFT JOIN pack_amp_spelling p "
    "ON p.session_id = :session AND p.amp_model_id = c.id WHERE c.id = :id";


// One filter from the row's prefix + "_on" (any non-zero is on), "_hz" and "_slope_db" columns.
korvell::blend::FilterParams filterOf (const Statement& row, const std::string& prefix)
{
    // Frequency and slope are read even when the filter is off, so a switched-off filter keeps its
    // settings.
    return { row.getInt64 (prefix + "_on") != 0, row.getDouble (prefix + "_hz"), detail::readInt (row, prefix + "_slope_db") };
}

// Runs one of the three spelling statements, which share the parameters :session and :id. The
// session is matched in the join and not in WHERE, so an entry this session has no spelling for
// still gives a row with the catalogue's name. No row therefore means that the id itself has no
// entry.
std::string spelling (Library& library, std::string_view sql, Id<SessionTag> session, std::int64_t id)
{
    Statement statement (library.db, sql);
    statement.bind (":session", session.value).bind (":id", id);
    if (! statement.step())
        detail::refuse (FailureKind::damaged, "a row names a catalog entry that is not there");
    return statement.getText ("name");
}

// A set drops repeats, so the sizes agree only when there are none: { 3, 5, 3 } leaves two of
// three and answers false. An empty list answers true.
template <typename T>
bool allDiffer (const std::vector<T>& ids)
{
    std::set<T> seen (ids.begin(), ids.end());
    return seen.size() == ids.size();
}

template <typename T>
bool contains (const std::vector<T>& ids, T id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// A strip sounds when, if any strip of its mix is soloed, it is soloed itself, and otherwise
// when it is not muted.
bool plays (const MixStripRow& strip, bool anySolo)
{
    // Once a strip is soloed, mute no longer counts: with A soloed and muted and B neither, A
    // plays and B does not.
    return anySolo ? strip.params.solo : ! strip.params.mute;
}

// Builds the pack's form of a rig, with model names where the library holds ids; packGearIds does
// the reverse on import. The room kind, speaker model and amp model may be absent; the other
// fields are dereferenced.
PackRig packRig (Library& library, Id<SessionTag> session, const std::string& label, const std::optional<Rig>& rig)
{
    // Must come before the dereferences below, which rely on the fields being stated. The test for
    // an empty rig goes first, so a take without a rig is refused here and not dereferenced.
    if (! rig || ! missingRigFields (*rig).empty())
        detail::refuse (FailureKind::invalid, label + ": its rig does not state every fact it needs");
    PackRig out;
    out.instrument = *rig->instrument;
    out.enclosure = *rig->enclosure;
    out.ampType = *rig->ampType;
    out.cabBack = *rig->cabBack;
    out.roomKind = rig->roomKind;
    out.cabModel = cabSpelling (library, session, *rig->cabModel);
    if (rig->speakerModel)
        out.speakerModel = speakerSpelling (library, session, *rig->speakerModel);
    if (rig->ampModel)
        out.ampModel = ampSpelling (library, session, *rig->ampModel);
    out.speakerCount = *rig->speakerCount;
    out.speakerSizeIn = *rig->speakerSizeIn;
    out.hasTweeter = *rig->hasTweeter;
    return out;
}
}

std::string cabSpelling (Library& library, Id<SessionTag> session, std::int64_t id)
{
    return spelling (library, kCabSpelling, session, id);
}

std::string speakerSpelling (Library& library, Id<SessionTag> session, std::int64_t id)
{
    return spelling (library, kSpeakerSpelling, session, id);
}

std::string ampSpelling (Library& library, Id<SessionTag> session, std::int64_t id)
{
    return spelling (library, kAmpSpelling, session, id);
}

// Reads all mixes of the take in one query, so callers pick out a mix by its id. Strips of
// channels that were not picked are included; readPackTakes needs them to tell whether a mix would
// lose a sounding microphone. A take without strips gives an empty list.
std::vector<MixStripRow> readMixStrips (Library& library, Id<TakeTag> take)
{
    std::vector<MixStripRow> strips;
    Statement rows (library.db, kMixStrips);
    rows.bind (":take", take.value);
    while (rows.step())
    {
        auto& strip = strips.emplace_back();
        strip.mix = detail::readId<MixTag> (rows, "mix_id");
        strip.channel = detail::readId<ChannelTag> (rows, "channel_id");
        strip.ordinal = detail::readInt (rows, "ordinal");
        strip.params.gainDb = rows.getDouble ("gain_db");
        strip.params.phaseDeg = rows.getDouble ("phase_deg");
        strip.params.shiftMs = rows.getDouble ("shift_ms");
        strip.params.solo = rows.getInt64 ("solo") != 0;
        strip.params.mute = rows.getInt64 ("mute") != 0;
        strip.params.hpf = filterOf (rows, "hpf");
        strip.params.lpf = filterOf (rows, "lpf");
    }
    return strips;
}

// Checks and copies one take. The work spans several statements, so the caller should hold a
// transaction if they are to see the same state. Choices that cannot be packed are refused as
// invalid, stored rows that lack a needed part as damaged, and picks that are not found as gone.
PackTake readPackTakes (Library& library, Id<SessionTag> session, const PickedTake& pick, MixNeeded mixNeeded)
{
    PackTake take;
    std::optional<Rig> rig;
    std::string label;
    {
        Statement row (library.db, kTakeRow);
        row.bind (":id", pick.take.value).bind (":session", session.value);
        if (! row.step())
            detail::refuse (FailureKind::gone, "a picked take is not in the session");

        take.number = detail::readInt (row, "number");
        // Set as soon as the number is known, so that the refusals from here on can name the take.
        label = "take " + std::to_string (take.number);
        if (library.lookupCode (Lookup::take_source, row.getInt64 ("source_id")) != "capture")
            detail::refuse (FailureKind::invalid, label + " is an IR mix: a pack carries captured takes only");
        // Checked before the sweep columns are read, since they are null too when the join found
        // no sweep.
        if (row.isNull ("swept") || row.isNull ("interface"))
            detail::refuse (FailureKind::damaged, label + ": its sweep or its interface is missing");

        take.name = detail::optionalText (row, "name");
        take.capturedAt = row.getInt64 ("captured_at");
        take.appVersion = row.getText ("app_version");
        take.interface = row.getText ("interface");
        take.f1Hz = row.getDouble ("f1_hz");
        take.f2Hz = row.getDouble ("f2_hz");
        take.sweepSeconds = row.getDouble ("sweep_s");
        take.tailSeconds = row.getDouble ("tail_s");
        // Without a rig id the rig stays empty, and packRig refuses it.
        if (const auto rigId = detail::optionalId<RigTag> (row, "rig_id"))
            rig = readRig (library, *rigId);
    }
    take.rig = packRig (library, session, label, rig);

    // At least one channel is needed in both modes; the mix is waived for MixNeeded::no.
    if (pick.channels.empty() || (mixNeeded == MixNeeded::yes && pick.mixes.empty()))
        detail::refuse (FailureKind::invalid, label + ": a take ships at least one microphone and one mix");
    // Has to precede the count of kept channels below: picking { 7, 7 } would keep one channel of
    // two and be reported as a microphone that is not the take's.
    if (! allDiffer (pick.channels))
        detail::refuse (FailureKind::invalid, label + ": a microphone is picked twice");

    // Grows with take.channels in ordinal order. It later tells which strips have their channel in
    // the pack and under which ordinal.
    std::vector<std::pair<Id<ChannelTag>, std::int32_t>> kept; // channel and its ordinal
    {
        Statement rows (library.db, kChannelRows);
        rows.bind (":session", session.value)
            .bind (":ir", library.lookupId (Lookup::audio_role, "ir"))
            .bind (":take", pick.take.value);
        while (rows.step())
        {
            const auto id = detail::readId<ChannelTag> (rows, "id");
            // Skipped before the checks, so a fault in a microphone that was not picked does not
            // stop the pack.
            if (! contains (pick.channels, id))
                continue;

            PackChannel channel;
            // The stored ordinal is kept and not renumbered: picking microphones 1 and 3 gives
            // channels 1 and 3, and the strips refer to those numbers.
            channel.ordinal = detail::readInt (rows, "ordinal");
            const auto channelLabel = label + ", microphone " + std::to_string (channel.ordinal);
            if (rows.isNull ("mic_model"))
                detail::refuse (FailureKind::invalid, channelLabel + " names no model");
            if (rows.isNull ("distance_mm"))
                detail::refuse (FailureKind::invalid, channelLabel + " states no distance");
            if (rows.isNull ("slot_id") || rows.isNull ("input_channel") || rows.isNull ("measured"))
                detail::refuse (FailureKind::damaged, channelLabel + ": its place, input or measurement is missing");
            // Samples are null both when the channel has no audio in the IR role and when that
            // audio has no data. The format must match because floatsOfF32le below reads the bytes
            // as that one layout.
            if (rows.isNull ("samples") || rows.isNull ("format") || rows.getText ("format") != detail::kFloat32Le)
                detail::refuse (FailureKind::damaged, channelLabel + " has no IR the app reads");

            channel.slot = library.lookupCode (Lookup::mic_slot, rows.getInt64 ("slot_id"));
            channel.micModel = rows.getText ("mic_model");
            channel.radiusMm = detail::optionalReal (rows, "radius_mm");
            channel.aimDeg = detail::optionalReal (rows, "aim_deg");
            channel.angleDeg = detail::optionalReal (rows, "angle_deg");
            channel.distanceMm = rows.getDouble ("distance_mm");
            channel.unit = library.lookupCode (Lookup::length_unit, rows.getInt64 ("distance_unit_id"));
            channel.inputChannel = detail::readInt (rows, "input_channel");
            channel.gatePeakDbfs = rows.getDouble ("gate_peak_dbfs");
            channel.gateSnr = rows.getDouble ("gate_snr");
            channel.snrDb = detail::optionalReal (rows, "snr_db");
            channel.latencySamples = rows.getInt64 ("latency_samples");
            channel.delaySamples = rows.getInt64 ("delay_samples");
            channel.clipRun = rows.getInt64 ("clip_run");
            channel.irLen = rows.getInt64 ("ir_len");

            const auto rate = detail::readInt (rows, "sample_rate");
            // The pack's take has one sample rate for all its channels. The first kept channel
            // sets it and later ones must agree: 48000 followed by 44100 is refused.
            if (kept.empty())
                take.sampleRate = rate;
            else if (rate != take.sampleRate)
                detail::refuse (FailureKind::damaged, channelLabel + ": its sample rate differs from the take's");

            const auto frames = rows.getInt64 ("frames");
            const auto bytes = rows.getBlob ("samples");
            // Four bytes make one sample, so 48000 frames need a blob of 192000 bytes. The sign is
            // tested before the cast to unsigned, and zero frames are refused even with an empty
            // blob.
            if (frames < 1 || static_cast<std::uint64_t> (frames) * 4 != bytes.size())
                detail::refuse (FailureKind::damaged, channelLabel + ": its samples do not match its length");
            channel.ir = detail::floatsOfF32le (bytes);

            kept.emplace_back (id, channel.ordinal);
            take.channels.push_back (std::move (channel));
        }
    }
    // The picked ids are known to differ, so fewer kept than picked means that some id matched
    // none of this take's channels.
    if (kept.size() < pick.channels.size())
        detail::refuse (FailureKind::gone, label + ": a picked microphone is not the take's");
    if (! allDiffer (pick.mixes))
        detail::refuse (FailureKind::invalid, label + ": a mix is picked twice");

    const auto strips = readMixStrips (library, pick.take);
    // Mixes come out in the order they were picked, unlike the channels, which follow their
    // ordinals.
    for (const auto mixId : pick.mixes)
    {
        PackMix mix;
        {
            Statement master (library.db, kMixMaster);
            master.bind (":id", mixId.value).bind (":take", pick.take.value);
            if (! master.step())
                detail::refuse (FailureKind::gone, label + ": a picked mix is not the take's");
            mix.name = master.getText ("name");
            mix.master.gainDb = master.getDouble ("gain_db");
            mix.master.hpf = filterOf (master, "hpf");
            mix.master.lpf = filterOf (master, "lpf");
        }
        const auto mixLabel = label + ", mix '" + mix.name + "'";

        // Found in a pass of its own, because a solo on a later strip decides whether an earlier
        // one plays. Strips of left-out microphones count as well.
        bool anySolo = false;
        for (const auto& strip : strips)
            anySolo = anySolo || (strip.mix == mixId && strip.params.solo);

        for (const auto& strip : strips)
        {
            if (strip.mix != mixId)
                continue;
            const auto keptChannel = std::find_if (kept.begin(), kept.end(), [&] (const auto& k) { return k.first == strip.channel; });
            if (keptChannel == kept.end())
            {
                // A silent strip can be dropped without changing the mix. It cannot be a soloed
                // one, since a soloed strip plays, so the solo state of the remaining strips stays
                // as it was. With microphone 1 soloed, an unsoloed microphone 2 may be left out;
                // with 2 soloed, it may not.
                if (plays (strip, anySolo))
                    detail::refuse (FailureKind::invalid, mixLabel + ": microphone " + std::to_string (strip.ordinal)
                                                              + " is left out but the mix plays it");
                continue;
            }
            // The strip names its channel by ordinal, which importPack can map to the ids of the
            // library it writes to.
            mix.strips.push_back ({ keptChannel->second, strip.params });
        }
        take.mixes.push_back (std::move (mix));
    }
    return take;
}

Result<PackModel> gatherPack (Library& library, Id<SessionTag> session, const PackCard& card,
                              const std::vector<PickedTake>& picks)
{
    // Refusals thrown in here, also those from readPackTakes, end the gathering and leave through
    // the guard as the Result.
    return library.guard (kGatherAction, [&]
    {
        // Read-only: held to see one unchanging library, and rolled back at the end.
        korvell::sql::sqlite::Transaction transaction (library.db);
        PackModel model;
        {
            Statement unit (library.db, kSessionUnit);
            unit.bind (":id", session.value);
            if (! unit.step())
                detail::refuse (FailureKind::gone, "the session is not in the library");
            if (openedFromPack (library.db, session))
                detail::refuse (FailureKind::rule, "a session opened from a pack is not packed again");
            model.card = card;
            // Set after the card is copied, or the caller's unit would replace the session's.
            model.card.unit = library.lookupCode (Lookup::length_unit, unit.getInt64 ("distance_unit_id"));
        }
        for (const auto& pick : picks)
            model.takes.push_back (readPackTakes (library, session, pick, MixNeeded::yes));

        std::stable_sort (model.takes.begin(), model.takes.end(),
                          [] (const PackTake& a, const PackTake& b) { return a.number < b.number; });
        // Sorting has put equal numbers side by side, so comparing neighbours is enough: picks 4,
        // 2, 4 become 2, 4, 4 and are refused at the last pair. With no takes or one, the loop
        // does not run.
        for (std::size_t i = 1; i < model.takes.size(); ++i)
            if (model.takes[i].number == model.takes[i - 1].number)
                detail::refuse (FailureKind::invalid, "take " + std::to_string (model.takes[i].number) + " is picked twice");
        return model;
    });
}
}
