/*
 * Reads and edits the channels of takes and lists the gear catalogues. Reading joins each channel
 * with its measurement, if it has one, and turns stored ids back into codes. Each edit of a
 * channel opens its own transaction, checks the stored row first and commits last, so a refused
 * edit does not reach its write. The placement binding at the end supplies the parameters that the
 * channel update names.
 */
#include "persist/ChannelQueries.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/ValueBinders.h"
#include "persist/Failure.h"
#include "persist/GearEdits.h"
#include "persist/Library.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"

#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// The LEFT JOIN keeps channels that have no measurement. The "measured" column repeats the joined
// key, so it is NULL exactly when no measurement row was found, which a NULL snr_db alone would
// not tell.
constexpr std::string_view kReadChannels =
    "SELECT c.id AS id, c.ordinal AS ordinal, c.slot_id AS slot_id, c.mic_model_id AS mic_model_id, "
    "c.radius_mm AS radius_mm, c.aim_deg AS aim_deg, c.angle_deg AS angle_deg, c.distance_mm AS distance_mm, "
    "c.distance_unit_id AS distance_unit_id, c.input_channel AS input_channel, c.source_file_name AS source_file_name, "
    "m.channel_id AS measured, m.gate_peak_dbfs AS gate_peak_dbfs, m.gate_snr AS gate_snr, m.snr_db AS snr_db, "
    "m.latency_samples AS latency_samples, m.delay_samples AS delay_samples, m.clip_run AS clip_run, m.ir_len AS ir_len "
    "FROM take_channel c LEFT JOIN channel_measurement m ON m.channel_id = c.id WHERE c.take_id = :take ORDER BY c.ordinal";

constexpr std::string_view kChannelInput = "SELECT input_channel FROM take_channel WHERE id = :id";

// Only the slot passes through COALESCE. The placement columns take whatever is bound, so a caller
// must hand over the whole placement, not just the value that changed.
constexpr std::string_view kUpdateChannel =
    "UPDATE take_channel SET slot_id = COALESCE(:slot_id, slot_id), mic_model_id = :mic_model_id, "
    "radius_mm = :radius_mm, aim_deg = :aim_deg, angle_deg = :angle_deg, distance_mm = :distance_mm, "
    "distance_unit_id = :distance_unit_id WHERE id = :id";

constexpr std::string_view kChannelSource =
    "SELECT t.source_id AS source_id FROM take_channel c JOIN take t ON t.id = c.take_id WHERE c.id = :id";

constexpr std::string_view kDeleteChannel = "DELETE FROM take_channel WHERE id = :id";

constexpr std::string_view kFileImport = "file_import";

Channel readChannelRow (Library& library, const Statement& statement)
{
    Channel channel;
    channel.id = detail::readId<ChannelTag> (statement, "id");
    channel.ordinal = detail::readInt (statement, "ordinal");
    channel.slot = detail::optionalCode (library, statement, "slot_id", Lookup::mic_slot);
    // Checked for NULL first, because SQLite reads a NULL integer as 0 and a missing input would
    // then look like a number.
    if (! statement.isNull ("input_channel"))
        channel.input = detail::readInt (statement, "input_channel");
    channel.sourceFileName = detail::optionalText (statement, "source_file_name");

    auto& placement = channel.placement;
    placement.micModel = detail::optionalId<MicModelTag> (statement, "mic_model_id");
    placement.radiusMm = detail::optionalReal (statement, "radius_mm");
    placement.aimDeg = detail::optionalReal (statement, "aim_deg");
    placement.angleDeg = detail::optionalReal (statement, "angle_deg");
    placement.distanceMm = detail::optionalReal (statement, "distance_mm");
    placement.distanceUnit = detail::optionalCode (library, statement, "distance_unit_id", Lookup::length_unit);

    // Without a measurement row the channel's measurement is left unset instead of being filled
    // with zeros.
    if (! statement.isNull ("measured"))
    {
        Measurement m;
        m.gatePeakDbfs = statement.getDouble ("gate_peak_dbfs");
        m.gateSnr = statement.getDouble ("gate_snr");
        // The one measured value that may be missing although the measurement exists.
        m.snrDb = detail::optionalReal (statement, "snr_db");
        m.latencySamples = statement.getInt64 ("latency_samples");
        m.delaySamples = statement.getInt64 ("delay_samples");
        m.clipRun = statement.getInt64 ("clip_run");
        m.irLen = statement.getInt64 ("ir_len");
        channel.measurement = m;
    }
    return channel;
}
}

std::string_view catalogTable (Catalog catalog) noexcept
{
    switch (catalog)
    {
        case Catalog::micModel: return "mic_model";
        case Catalog::speakerModel: return "speaker_model";
        case Catalog::cabModel: return "cab_model";
        case Catalog::ampModel: return "amp_model";
    }
    // Reached only by a value outside the enumeration; the cases above cover the named ones.
    return "mic_model";
}

std::vector<Channel> readChannels (Library& library, Id<TakeTag> take)
{
    // The result is dropped on purpose. The query below cannot tell an id without a take from a
    // take without channels, as both give an empty list.
    readTakeHead (library, take);

    Statement statement (library.db, kReadChannels);
    statement.bind (":take", take.value);
    std::vector<Channel> channels;
    while (statement.step())
        channels.push_back (readChannelRow (library, statement));
    return channels;
}

void updateChannel (Library& library, Id<ChannelTag> channel, const std::optional<std::string>& slot,
                    const ChannelPlacement& placement)
{
    Transaction transaction (library.db);
    {
        Statement current (library.db, kChannelInput);
        current.bind (":id", channel.value);
        // An UPDATE that matches no row is no error in SQLite, so a channel that is gone has to be
        // noticed here.
        if (! current.step())
            detail::refuse (FailureKind::gone, "the channel is not in the library");
        // A channel without an input number counts as imported. Its placement can still be edited
        // as long as no slot is passed.
        if (slot && current.isNull ("input_channel"))
            detail::refuse (FailureKind::invalid, "an imported IR has no slot");
    }

    Statement update (library.db, kUpdateChannel);
    // NULL keeps the stored slot.
    detail::bindOptionalCode (update, ":slot_id", library, Lookup::mic_slot, slot);
    detail::bindPlacement (update, library, placement);
    update.bind (":id", channel.value);
    // A taken slot is not looked for beforehand; the clash comes to light when the update runs and
    // is reported with this text.
    detail::stepUnique (FailureKind::invalid, "another channel of the take stands in that slot", update);
    transaction.commit();
}

void deleteChannel (Library& library, Id<ChannelTag> channel)
{
    Transaction transaction (library.db);
    {
        Statement source (library.db, kChannelSource);
        source.bind (":id", channel.value);
        if (! source.step())
            detail::refuse (FailureKind::gone, "the channel is not in the library");
        // The take stores its source as an id, so it is turned into its code before the
        // comparison. Only channels of imported takes may be deleted.
        if (library.lookupCode (Lookup::take_source, source.getInt64 ("source_id")) != kFileImport)
            detail::refuse (FailureKind::invalid, "a captured take keeps every channel it recorded");
    }

    Statement remove (library.db, kDeleteChannel);
    remove.bind (":id", channel.value);
    // The other channels are not renumbered here: deleting ordinal 2 of 1, 2 and 3 leaves 1 and 3.
    // Code that uses an ordinal as a position must allow for such gaps.
    remove.stepDone();
    transaction.commit();
}

std::vector<CatalogEntry> listCatalog (Library& library, Catalog catalog)
{
    // SQL cannot bind a table name as a parameter, so it is joined into the text; catalogTable
    // returns nothing but its own fixed names. Ordering by id as well keeps entries of equal name
    // in a steady order.
    const auto sql = "SELECT id, name, factory FROM " + std::string (catalogTable (catalog)) + " ORDER BY name, id";
    Statement statement (library.db, sql);
    std::vector<CatalogEntry> entries;
    while (statement.step())
        entries.push_back ({ statement.getInt64 ("id"), statement.getText ("name"), statement.getInt64 ("factory") != 0 });
    return entries;
}

Id<MicModelTag> addMicModel (Library& library, std::string_view name)
{
    // addGear works for several catalogues and gives a plain number; the wrapper marks it as a
    // microphone id, so it cannot be mixed up with another kind.
    return Id<MicModelTag> { addGear (library, Catalog::micModel, name) };
}
}

namespace vesk::library::detail
{
// The statement passed in must contain all six of these parameter names. The texts beside the
// numbers name the value concerned. The unit is bound apart from the distance, which is in
// millimetres whatever the unit says.
void bindPlacement (korvell::sql::sqlite::Statement& statement, Library& library, const ChannelPlacement& placement)
{
    bindOptionalId (statement, ":mic_model_id", placement.micModel);
    bindFinite (statement, ":radius_mm", placement.radiusMm, "the radius");
    bindFinite (statement, ":aim_deg", placement.aimDeg, "the aim");
    bindFinite (statement, ":angle_deg", placement.angleDeg, "the position angle");
    bindFinite (statement, ":distance_mm", placement.distanceMm, "the distance");
    bindOptionalCode (statement, ":distance_unit_id", library, Lookup::length_unit, placement.distanceUnit);
}
}
