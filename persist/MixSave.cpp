/*
 * Writes a mix, its channel strips and its master to the library. saveMix runs the whole sequence
 * in its own transaction: it checks the input, finds or inserts the mix row, writes the strips and
 * then the master, and commits last. The insert functions are the single steps, also used when a
 * new take gets its first mix; they open no transaction and rely on the caller's. The strips and
 * the master need the mix id, so the mix row comes first.
 */
#include "persist/MixSave.h"

#include "kit/sql/ResultCode.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "kit/sql/Transaction.h"
#include "persist/ValueBinders.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"

#include <algorithm>
#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::StoreError;
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kRequireTake = "SELECT id FROM take WHERE id = :id";

constexpr std::string_view kFindMix = "SELECT id FROM mix WHERE take_id = :take AND name = :name";

// Writing the same name again runs the schema's update triggers: the author's mix of a pack is
// refused there, any other mix has its update time renewed.
constexpr std::string_view kRenewMix = "UPDATE mix SET name = :name WHERE id = :id";

constexpr std::string_view kDeleteStrips = "DELETE FROM mix_strip WHERE mix_id = :id";

constexpr std::string_view kInsertMix = "INSERT INTO mix (take_id, name, from_pack) VALUES (:take, :name, :from_pack)";

constexpr std::string_view kInsertStrip =
    "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, "
    "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) "
    "VALUES (:mix_id, :channel_id, :take_id, :gain_db, :phase_deg, :shift_ms, :solo, :mute, "
    ":hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz, :lpf_slope_db)";

// A plain insert, so a second master for the same mix fails instead of overwriting the first.
constexpr std::string_view kInsertMaster =
    "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) "
    "VALUES (:mix_id, :gain_db, :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz, :lpf_slope_db)";

// The master of a saved mix keeps its row: inserted for a new mix, updated in place otherwise.
constexpr std::string_view kUpsertMaster =
    "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) "
    "VALUES (:mix_id, :gain_db, :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz, :lpf_slope_db) "
    "ON CONFLICT (mix_id) DO UPDATE SET gain_db = excluded.gain_db, hpf_on = excluded.hpf_on, "
    "hpf_hz = excluded.hpf_hz, hpf_slope_db = excluded.hpf_slope_db, lpf_on = excluded.lpf_on, "
    "lpf_hz = excluded.lpf_hz, lpf_slope_db = excluded.lpf_slope_db";

// The offered slopes are rows of a table, so the set is defined by the library's data and not by
// this code.
constexpr std::string_view kSlopeOffered = "SELECT id FROM filter_slope WHERE db_per_octave = :db";

// Tells a foreign key failure apart from the other constraint failures, which saveMix passes on
// unchanged.
constexpr int kConstraintForeignKey = korvell::sql::sqlite::resultcode::constraintForeignKey;

void checkSlope (Library& library, std::int32_t slopeDb)
{
    Statement statement (library.db, kSlopeOffered);
    statement.bind (":db", std::int64_t { slopeDb });
    if (! statement.step())
        detail::refuse (FailureKind::invalid, std::to_string (slopeDb) + " dB per octave is not a slope the mixer offers");
}

// Both master statements use the same parameter names, so one set of bindings serves the insert
// and the upsert.
void writeMaster (Library& library, std::string_view sql, Id<MixTag> mix, const korvell::blend::MasterParams& master)
{
    checkFilterSlopes (library, master.hpf, master.lpf);
    Statement statement (library.db, sql);
    statement.bind (":mix_id", mix.value);
    detail::bindFinite (statement, ":gain_db", master.gainDb, "the master gain");
    detail::bindFilters (statement, master.hpf, master.lpf);
    statement.stepDone();
}

void refuseRepeatedChannels (const std::vector<StripEntry>& strips)
{
    std::vector<std::int64_t> channels;
    channels.reserve (strips.size());
    for (const auto& strip : strips)
        channels.push_back (strip.channel.value);
    // Sorting puts equal ids side by side: 7, 3, 7 becomes 3, 7, 7. Only the copied ids are
    // sorted; the strips keep their order.
    std::sort (channels.begin(), channels.end());
    if (std::adjacent_find (channels.begin(), channels.end()) != channels.end())
        detail::refuse (FailureKind::invalid, "two strips name the same channel");
}
}

Id<MixTag> saveMix (Library& library, Id<TakeTag> take, std::string_view name, const std::vector<StripEntry>& strips,
                    const korvell::blend::MasterParams& master)
{
    const auto trimmed = detail::trimmedOrRefuse (name, "the mix name");
    // The name and the channels are checked before the transaction opens, so input refused here
    // never starts a write.
    refuseRepeatedChannels (strips);

    Transaction transaction (library.db);
    // Checked inside the transaction, so the take cannot disappear between this check and the
    // inserts.
    requireTake (library, take);

    std::optional<Id<MixTag>> existing;
    {
        Statement find (library.db, kFindMix);
        find.bind (":take", take.value).bind (":name", std::string_view (trimmed));
        if (find.step())
            existing = detail::readId<MixTag> (find, "id");
    }

    Id<MixTag> mix;
    if (existing)
    {
        mix = *existing;
        // Renewing comes before the strips are deleted, so a pack's locked mix is refused before
        // its strips are touched.
        Statement renew (library.db, kRenewMix);
        renew.bind (":name", std::string_view (trimmed)).bind (":id", mix.value);
        renew.stepDone();
        Statement clear (library.db, kDeleteStrips);
        clear.bind (":id", mix.value);
        clear.stepDone();
    }
    else
    {
        // A mix added by a save is the user's own, hence false for the pack flag.
        mix = insertMix (library, take, trimmed, false);
    }

    // An existing mix has lost its old strips by now, so afterwards it holds just the strips
    // given; an empty list leaves it with none.
    for (const auto& strip : strips)
    {
        try
        {
            insertMixStrip (library, mix, take, strip);
        }
        catch (const StoreError& e)
        {
            // The take and the slopes have been checked and the mix row exists, which leaves the
            // channel as the cause of a foreign key failure. Any other error keeps its own meaning
            // and is rethrown.
            if (e.code() != kConstraintForeignKey)
                throw;
            // Filled in by hand so that SQLite's text and code travel with the readable message.
            detail::Refusal refusal;
            refusal.kind = FailureKind::invalid;
            refusal.message = "a strip names a channel that is not this take's";
            refusal.detail = e.what();
            refusal.sqliteCode = e.code();
            throw refusal;
        }
    }

    // The upsert serves both branches: a new mix has no master row yet, an existing one has its
    // row updated.
    writeMaster (library, kUpsertMaster, mix, master);
    transaction.commit();
    return mix;
}

void requireTake (Library& library, Id<TakeTag> take)
{
    Statement statement (library.db, kRequireTake);
    statement.bind (":id", take.value);
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the take is not in the library");
}

// Stores the name as given; trimming is up to the caller, as saveMix does.
Id<MixTag> insertMix (Library& library, Id<TakeTag> take, std::string_view name, bool fromPack)
{
    Statement statement (library.db, kInsertMix);
    statement.bind (":take", take.value).bind (":name", name);
    detail::bindFlag (statement, ":from_pack", fromPack);
    statement.stepDone();
    // Must be read before any other insert on this connection, which would replace the id.
    return Id<MixTag> { detail::lastInsertedId (library) };
}

void insertMixStrip (Library& library, Id<MixTag> mix, Id<TakeTag> take, const StripEntry& strip)
{
    const auto& p = strip.params;
    checkFilterSlopes (library, p.hpf, p.lpf);

    Statement statement (library.db, kInsertStrip);
    statement.bind (":mix_id", mix.value).bind (":channel_id", strip.channel.value).bind (":take_id", take.value);
    // SQLite stores a bound NaN as NULL, so values that are not finite are refused before they
    // reach the row.
    detail::bindFinite (statement, ":gain_db", p.gainDb, "a strip's gain");
    detail::bindFinite (statement, ":phase_deg", p.phaseDeg, "a strip's phase");
    detail::bindFinite (statement, ":shift_ms", p.shiftMs, "a strip's shift");
    detail::bindFlag (statement, ":solo", p.solo);
    detail::bindFlag (statement, ":mute", p.mute);
    detail::bindFilters (statement, p.hpf, p.lpf);
    statement.stepDone();
}

void insertMixMaster (Library& library, Id<MixTag> mix, const korvell::blend::MasterParams& master)
{
    writeMaster (library, kInsertMaster, mix, master);
}

// Both slopes are checked whether or not the filter is on, so a filter that is switched off still
// needs an offered slope.
void checkFilterSlopes (Library& library, const korvell::blend::FilterParams& highPass,
                        const korvell::blend::FilterParams& lowPass)
{
    checkSlope (library, highPass.slopeDb);
    checkSlope (library, lowPass.slopeDb);
}
}

namespace vesk::library::detail
{
// The statement must contain all six parameters; the strip and master inserts share these names
// for that reason. The slopes are integers and need no check for finiteness.
void bindFilters (korvell::sql::sqlite::Statement& statement, const korvell::blend::FilterParams& highPass,
                  const korvell::blend::FilterParams& lowPass)
{
    bindFlag (statement, ":hpf_on", highPass.on);
    bindFinite (statement, ":hpf_hz", highPass.hz, "a high-pass frequency");
    statement.bind (":hpf_slope_db", std::int64_t { highPass.slopeDb });
    bindFlag (statement, ":lpf_on", lowPass.on);
    bindFinite (statement, ":lpf_hz", lowPass.hz, "a low-pass frequency");
    statement.bind (":lpf_slope_db", std::int64_t { lowPass.slopeDb });
}
}
