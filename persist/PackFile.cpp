/*
 * Turns a PackModel into a sealed SQLite file and moves it to its target only once it is complete.
 * The public write() runs writeFile and turns whatever it throws into a Refusal. writeFile checks
 * the model, builds the database in a private folder beside the target, seals it, measures it and
 * moves it last. One RowWriter passes through insertCard, insertTake and insertRig, so ids and
 * rigs met in one take are reused by later ones. Rows go in parent first, because child rows need
 * the id their parent was just given.
 */
#include "persist/PackFile.h"

#include "app/migrations/PackMigrations.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"
#include "kit/sql/Transaction.h"
#include "model/PackRules.h"
#include "persist/SampleBytes.h"

#include <bit>
#include <cstdio>
#include <optional>
#include <span>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::sqlite::Statement;

// The row id is the constant 1 here and in the seal's statement, so neither id has to be passed
// around.
constexpr std::string_view kInsertCard =
    "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, credits, notes, made_with_version, made_at)"
    " VALUES (1, :uid, :revision, :title, :author, :unit, :licence, :credits, :notes, :made_with_version, :made_at)";

// Asked only to learn whether the size is listed: insertRig ignores the id and stores the inches
// themselves in the rig row.
constexpr std::string_view kSpeakerSize = "SELECT id FROM speaker_size WHERE inches = :inches";

constexpr std::string_view kInsertRig =
    "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, amp_type_id, cab_back_id,"
    " room_kind_id, speaker_count, speaker_size_in, has_tweeter) VALUES (:instrument, :enclosure, :cab_model, :speaker_model,"
    " :amp_model, :amp_type, :cab_back, :room_kind, :speaker_count, :speaker_size, :has_tweeter)";

constexpr std::string_view kInsertTake =
    "INSERT INTO take (number, name, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s)"
    " VALUES (:number, :name, :captured_at, :app_version, :interface, :rig, :f1, :f2, :sweep, :tail)";

constexpr std::string_view kInsertChannel =
    "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, distance_mm,"
    " distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, ir_len)"
    " VALUES (:take, :ordinal, :slot, :mic, :radius, :angle, :aim, :distance, :unit, :input, :peak, :gate_snr, :snr,"
    " :latency, :delay, :clip, :ir_len)";

constexpr std::string_view kInsertIr =
    "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (:channel, :rate, :frames, :samples)";

constexpr std::string_view kInsertMix = "INSERT INTO mix (take_id, name) VALUES (:take, :name)";

constexpr std::string_view kInsertMaster =
    "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db)"
    " VALUES (:mix, :gain, :hpf_on, :hpf_hz, :hpf_slope, :lpf_on, :lpf_hz, :lpf_slope)";

constexpr std::string_view kInsertStrip =
    "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz,"
    " hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (:mix, :channel, :take, :gain, :phase, :shift, :solo, :mute,"
    " :hpf_on, :hpf_hz, :hpf_slope, :lpf_on, :lpf_hz, :lpf_slope)";

constexpr std::string_view kInsertSeal = "INSERT INTO pack_seal (id, content_sha256) VALUES (1, :seal)";

// SQLite keeps this value per connection and changes it with every successful insert into a rowid
// table, so it must be read before the next insert runs.
constexpr std::string_view kLastInsertedId = "SELECT last_insert_rowid() AS id";

constexpr const char* kContext = "The pack was not written";
// Shared by the early look at the target and the final move, so a target that appears during the
// write gets the same message.
constexpr const char* kTaken = "a file is already there: a pack is written into a new file only";

std::int64_t lastId (korvell::sql::sqlite::Db& db)
{
    Statement statement (db, kLastInsertedId);
    statement.step();
    return statement.getInt64 ("id");
}

// An absent value is bound as NULL, which keeps it distinct from a real 0.0.
void bindOptionalReal (Statement& statement, std::string_view param, const std::optional<double>& value)
{
    if (value)
        statement.bind (param, *value);
    else
        statement.bind (param, nullptr);
}

void bindOptionalText (Statement& statement, std::string_view param, const std::optional<std::string>& value)
{
    if (value)
        statement.bind (param, *value);
    else
        statement.bind (param, nullptr);
}

// Absent must be NULL here, since 0 would be stored as if it were the id of a row.
void bindOptionalId (Statement& statement, std::string_view param, const std::optional<std::int64_t>& id)
{
    if (id)
        statement.bind (param, *id);
    else
        statement.bind (param, nullptr);
}

// Accepts any type with on, hz and slopeDb. The caller names the parameters, so master and strip
// rows share this for both of their filters. The frequency and slope are bound even when the
// filter is off, so its settings are kept.
template <typename Filter>
void bindFilter (Statement& statement, const Filter& filter, const char* on, const char* hz, const char* slope)
{
    statement.bind (on, filter.on ? 1 : 0).bind (hz, filter.hz).bind (slope, filter.slopeDb);
}

// Used for refusal text: 12.5 gives "12.500000". A result too long for the buffer is cut to 63
// characters and still terminated.
std::string sixDecimals (double value)
{
    char text[64];
    std::snprintf (text, sizeof text, "%f", value);
    return text;
}

// Decides whether two takes share one rig row. A newly stored PackRig field must be compared here
// too, or a differing rig would silently reuse the older row. Optional members match when both are
// absent or both hold equal values. The size is compared by its bits, so 0.0 and -0.0 differ while
// identical NaNs match.
bool sameRig (const PackRig& a, const PackRig& b)
{
    return a.instrument == b.instrument && a.enclosure == b.enclosure && a.cabModel == b.cabModel
        && a.speakerModel == b.speakerModel && a.ampModel == b.ampModel && a.ampType == b.ampType && a.cabBack == b.cabBack
        && a.roomKind == b.roomKind && a.speakerCount == b.speakerCount
        && std::bit_cast<std::uint64_t> (a.speakerSizeIn) == std::bit_cast<std::uint64_t> (b.speakerSizeIn)
        && a.hasTweeter == b.hasTweeter;
}

// The separator keeps pairs apart: without it "ab" with "c" and "a" with "bc" would both give
// "abc".
std::string cacheKey (std::string_view table, std::string_view value)
{
    return std::string (table) + '\x1F' + std::string (value);
}

// Failures leave by exception, and unwinding then destroys the private folder object, which takes
// the unfinished database with it. The target's name is not touched until putInPlace.
Seal writeFile (const std::filesystem::path& target, const PackModel& model, std::uint64_t byteLimit, FolderLog log,
                const std::atomic<bool>* cancel)
{
    const auto checkCancel = [cancel]
    {
        if (cancel != nullptr && cancel->load())
            refuse (RefusalKind::cancelled, "it was cancelled");
    };
    namespace fs = std::filesystem;
    // An empty string means no rule is broken. Checking first means a model that fails leaves no
    // folder or file to clear up.
    if (auto broken = checkContents (model, byteLimit); ! broken.empty())
        refuse (RefusalKind::breaksRule, std::move (broken));

    // symlink_status looks at the link itself, so a dangling link counts as taken. A missing
    // target may be reported through the error code or through the not_found type, and both must
    // pass. This is only an early exit; putInPlace decides again, because the name can be taken
    // while the rows are written.
    std::error_code error;
    const auto status = fs::symlink_status (target, error);
    if (error && error != std::errc::no_such_file_or_directory)
        refuse (RefusalKind::ioFailed, "the folder could not be read", error.message());
    if (! error && status.type() != fs::file_type::not_found)
        refuse (RefusalKind::breaksRule, kTaken);

    // A bare file name has no parent path, so the current folder stands in. Building beside the
    // target lets the final step be a rename, which cannot cross file systems.
    const auto parent = target.has_parent_path() ? target.parent_path() : fs::path (".");
    auto folder = makePrivateFolder (parent, false, std::move (log));
    const auto file = join (folder.path, "pack.cabpack");

    // Kept outside the block because the seal is returned after the connection, which the block's
    // end destroys, is gone. The file is measured and moved only after that.
    Seal seal {};
    {
        namespace sql = korvell::sql;
        auto db = sql::sqlite::openStore (file, sql::sqlite::kPackProfile, sql::sqlite::OpenMode::create);
        const auto chain = packmigrations::migrations();
        sql::migrate (db, sql::sqlite::kPackProfile, chain);

        // Declared after db, so it is destroyed first and never outlives its connection.
        sql::sqlite::Transaction transaction (db);
        {
            RowWriter writer { db, {}, {} };
            insertCard (writer, model.card);
            for (const auto& take : model.takes)
            {
                checkCancel();
                insertTake (writer, take);
            }
        }
        checkCancel();
        db.exec ("PRAGMA user_version = " + std::to_string (chain.size()));
        // The digest is taken after the last content row and before the seal row exists, since a
        // seal cannot cover its own value. Content inserted after this point would not be covered
        // by it.
        seal = contentDigest (db);
        Statement insert (db, kInsertSeal);
        insert.bind (":seal", std::span<const std::uint8_t> (seal));
        insert.stepDone();
        transaction.commit();
    }

    // The real size is known only now. A file of exactly byteLimit bytes passes and one byte more
    // is refused.
    const auto size = fs::file_size (file);
    if (size > byteLimit)
        refuse (RefusalKind::breaksRule, "the pack would be larger than a pack can be (" + sizeText (byteLimit) + ")",
                std::to_string (size) + " bytes");

    bool alreadyThere = false;
    // Without alreadyThere the cause is in errno, so nothing that could change errno may come
    // between this call and errnoText().
    if (! putInPlace (file, target, alreadyThere))
    {
        if (alreadyThere)
            refuse (RefusalKind::breaksRule, kTaken);
        refuse (RefusalKind::ioFailed, "the pack could not be put in its place", errnoText());
    }
    return seal;
}
}

// Looks a code up once per write and answers repeats from the cache. Unlike nameId it never adds a
// row, so a code missing from the table ends the write.
std::int64_t codeId (RowWriter& writer, std::string_view table, const std::string& code, std::string_view what)
{
    const auto key = cacheKey (table, code);
    if (const auto found = writer.ids.find (key); found != writer.ids.end())
        return found->second;
    // The table is one of the writer's own constant names, never outside text.
    Statement statement (writer.db, "SELECT id FROM " + std::string (table) + " WHERE code = :code");
    statement.bind (":code", code);
    if (! statement.step())
        refuse (RefusalKind::breaksRule, "unknown " + std::string (what) + " '" + code + "'");
    // The right side is evaluated before the map entry is made, so a throw while reading the id
    // leaves no zero id in the cache.
    return writer.ids[key] = statement.getInt64 ("id");
}

// Inserts without a SELECT first: a name not in the cache is taken to be new to the table. This
// holds only while one RowWriter serves the whole pack; a second one would insert the same names
// again.
std::int64_t nameId (RowWriter& writer, std::string_view table, const std::string& name)
{
    const auto key = cacheKey (table, name);
    if (const auto found = writer.ids.find (key); found != writer.ids.end())
        return found->second;
    Statement insert (writer.db, "INSERT INTO " + std::string (table) + " (name) VALUES (:name)");
    insert.bind (":name", name);
    insert.stepDone();
    return writer.ids[key] = lastId (writer.db);
}

// The unit's code is resolved before the insert, because the row stores its id.
void insertCard (RowWriter& writer, const PackCard& card)
{
    const auto unit = codeId (writer, "length_unit", card.unit, "distance unit");
    Statement insert (writer.db, kInsertCard);
    insert.bind (":uid", std::span<const std::uint8_t> (card.uid)).bind (":revision", card.revision);
    insert.bind (":title", card.title).bind (":author", card.author).bind (":unit", unit).bind (":licence", card.licence);
    bindOptionalText (insert, ":credits", card.credits);
    bindOptionalText (insert, ":notes", card.notes);
    insert.bind (":made_with_version", card.madeWithVersion).bind (":made_at", card.madeAt);
    insert.stepDone();
}

// Returns the row of an equal rig when one was already written, so two takes with the same rig
// both point at one row.
std::int64_t insertRig (RowWriter& writer, const PackRig& rig)
{
    for (const auto& [written, id] : writer.rigs)
        if (sameRig (written, rig))
            return id;

    {
        // The size must equal a listed value: with 12 listed, 12.1 is refused. The braces end this
        // statement before the inserts below.
        Statement size (writer.db, kSpeakerSize);
        size.bind (":inches", rig.speakerSizeIn);
        if (! size.step())
            refuse (RefusalKind::breaksRule, "unknown speaker size " + sixDecimals (rig.speakerSizeIn));
    }

    // These calls may themselves insert catalogue rows, so they come before the rig's insert;
    // lastId below then gives the rig's id and not a name's.
    const auto instrument = codeId (writer, "instrument", rig.instrument, "instrument");
    const auto enclosure = codeId (writer, "enclosure", rig.enclosure, "enclosure");
    const auto cabModel = nameId (writer, "cab_model", rig.cabModel);
    const auto ampType = codeId (writer, "amp_type", rig.ampType, "amp type");
    const auto cabBack = codeId (writer, "cab_back", rig.cabBack, "cabinet back");
    std::optional<std::int64_t> speakerModel, ampModel, roomKind;
    if (rig.speakerModel)
        speakerModel = nameId (writer, "speaker_model", *rig.speakerModel);
    if (rig.ampModel)
        ampModel = nameId (writer, "amp_model", *rig.ampModel);
    if (rig.roomKind)
        roomKind = codeId (writer, "room_kind", *rig.roomKind, "room kind");

    Statement insert (writer.db, kInsertRig);
    insert.bind (":instrument", instrument).bind (":enclosure", enclosure).bind (":cab_model", cabModel);
    bindOptionalId (insert, ":speaker_model", speakerModel);
    bindOptionalId (insert, ":amp_model", ampModel);
    insert.bind (":amp_type", ampType).bind (":cab_back", cabBack);
    bindOptionalId (insert, ":room_kind", roomKind);
    insert.bind (":speaker_count", rig.speakerCount).bind (":speaker_size", rig.speakerSizeIn);
    insert.bind (":has_tweeter", rig.hasTweeter ? 1 : 0);
    insert.stepDone();
    const auto id = lastId (writer.db);
    writer.rigs.emplace_back (rig, id);
    return id;
}

// Writes the rig, the take, its channels with their samples, then its mixes. Channels must precede
// mixes, because strips refer to channel rows by id.
void insertTake (RowWriter& writer, const PackTake& take)
{
    const auto rig = insertRig (writer, take.rig);
    Statement insert (writer.db, kInsertTake);
    insert.bind (":number", take.number);
    bindOptionalText (insert, ":name", take.name);
    insert.bind (":captured_at", take.capturedAt).bind (":app_version", take.appVersion).bind (":interface", take.interface);
    insert.bind (":rig", rig).bind (":f1", take.f1Hz).bind (":f2", take.f2Hz).bind (":sweep", take.sweepSeconds);
    insert.bind (":tail", take.tailSeconds);
    insert.stepDone();
    const auto takeId = lastId (writer.db);

    // Maps a channel's ordinal to its new row id. If ordinals 0 and 1 got ids 7 and 8, a strip
    // with ordinal 1 is stored with channel 8. The map is made anew for each take, so a strip
    // cannot reach another take's channel.
    std::map<std::int32_t, std::int64_t> channelOf;
    for (const auto& channel : take.channels)
    {
        const auto slot = codeId (writer, "mic_slot", channel.slot, "mic place");
        const auto mic = nameId (writer, "mic_model", channel.micModel);
        const auto unit = codeId (writer, "length_unit", channel.unit, "distance unit");
        Statement row (writer.db, kInsertChannel);
        row.bind (":take", takeId).bind (":ordinal", channel.ordinal).bind (":slot", slot).bind (":mic", mic);
        bindOptionalReal (row, ":radius", channel.radiusMm);
        bindOptionalReal (row, ":angle", channel.angleDeg);
        bindOptionalReal (row, ":aim", channel.aimDeg);
        row.bind (":distance", channel.distanceMm).bind (":unit", unit).bind (":input", channel.inputChannel);
        row.bind (":peak", channel.gatePeakDbfs).bind (":gate_snr", channel.gateSnr);
        bindOptionalReal (row, ":snr", channel.snrDb);
        row.bind (":latency", channel.latencySamples).bind (":delay", channel.delaySamples);
        row.bind (":clip", channel.clipRun).bind (":ir_len", channel.irLen);
        row.stepDone();
        const auto channelId = lastId (writer.db);
        channelOf[channel.ordinal] = channelId;

        Statement ir (writer.db, kInsertIr);
        ir.bind (":channel", channelId).bind (":rate", take.sampleRate);
        // The frame count comes from the samples being stored, not from irLen, which goes into the
        // channel row as given.
        ir.bind (":frames", static_cast<std::int64_t> (channel.ir.size()));
        vesk::library::detail::bindF32le (ir, ":samples", channel.ir);
        ir.stepDone();
    }

    for (const auto& mix : take.mixes)
    {
        Statement row (writer.db, kInsertMix);
        row.bind (":take", takeId).bind (":name", mix.name);
        row.stepDone();
        const auto mixId = lastId (writer.db);

        Statement master (writer.db, kInsertMaster);
        master.bind (":mix", mixId).bind (":gain", mix.master.gainDb);
        bindFilter (master, mix.master.hpf, ":hpf_on", ":hpf_hz", ":hpf_slope");
        bindFilter (master, mix.master.lpf, ":lpf_on", ":lpf_hz", ":lpf_slope");
        master.stepDone();

        for (const auto& strip : mix.strips)
        {
            // find is used because operator[] would add a missing ordinal with id 0 and hide the
            // mismatch.
            const auto channel = channelOf.find (strip.ordinal);
            if (channel == channelOf.end())
                refuse (RefusalKind::internal, "an internal error", "a strip names no channel of its take");
            const auto& p = strip.params;
            Statement row (writer.db, kInsertStrip);
            row.bind (":mix", mixId).bind (":channel", channel->second).bind (":take", takeId);
            row.bind (":gain", p.gainDb).bind (":phase", p.phaseDeg).bind (":shift", p.shiftMs);
            row.bind (":solo", p.solo ? 1 : 0).bind (":mute", p.mute ? 1 : 0);
            bindFilter (row, p.hpf, ":hpf_on", ":hpf_hz", ":hpf_slope");
            bindFilter (row, p.lpf, ":lpf_on", ":lpf_hz", ":lpf_slope");
            row.stepDone();
        }
    }
}
}

namespace vesk::pack
{
// The catch-all keeps exceptions from reaching the caller, including those of the store kit and
// the file system library.
Written write (const std::filesystem::path& target, const PackModel& model, std::uint64_t byteLimit, detail::FolderLog log,
               const std::atomic<bool>* cancel)
{
    try
    {
        return detail::writeFile (target, model, byteLimit, std::move (log), cancel);
    }
    catch (...)
    {
        return detail::refusalText (detail::kContext, false);
    }
}
}
