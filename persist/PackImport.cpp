/*
 * Writes a pack's contents into the library as a new session, and reads such a session back as a
 * PackModel. importPack checks the contents, looks for the seal, and then writes the session, its
 * origin, and take by take the rig, channels and mixes, all in one transaction that is committed
 * last. Rows are written parents first, since each step needs the ids the earlier ones made.
 * packReportSource goes the other way through readPackTakes, the same reader that packing uses.
 */
#include "persist/PackImport.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "model/PackRules.h"
#include "persist/ChannelQueries.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/MixSave.h"
#include "persist/PackGather.h"
#include "persist/RigWrite.h"
#include "persist/RowReads.h"
#include "persist/SessionReads.h"
#include "persist/TakeInserters.h"
#include "persist/ValueBinders.h"

#include <map>
#include <span>
#include <utility>
#include <vector>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

// 256 * 1024 * 1024 bytes, the same figure as the default of ReadLimits::maxBytes. Were this one
// smaller, a pack the reader accepts could be refused here.
constexpr std::uint64_t kPackByteLimit = 268435456;

constexpr std::string_view kFindBySeal = "SELECT session_id FROM pack_origin WHERE content_sha256 = :seal";
// Touches no row when the session is not deleted, so it can be run without looking first.
constexpr std::string_view kRestoreSession =
    "UPDATE session SET deleted_at = NULL WHERE id = :id AND deleted_at IS NOT NULL";
constexpr std::string_view kInsertSession =
    "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, :author, :unit)";
constexpr std::string_view kInsertOrigin =
    "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, credits, notes, "
    "made_with_version, made_at, file_name) VALUES (:session_id, :seal, :uid, :revision, :title, :author, :licence, "
    ":credits, :notes, :made_with_version, :made_at, :file_name)";
constexpr std::string_view kPointSessionAtRig = "UPDATE session SET rig_id = :rig_id WHERE id = :id";

// Leaves out takes from other sources, which readPackTakes would refuse.
constexpr std::string_view kCapturedTakes =
    "SELECT id FROM take WHERE session_id = :session AND source_id = :capture ORDER BY number";
constexpr std::string_view kTakeChannels = "SELECT id FROM take_channel WHERE take_id = :take ORDER BY ordinal";
// Mixes not marked as the pack's own stay out of the report.
constexpr std::string_view kPackMixes = "SELECT id FROM mix WHERE take_id = :take AND from_pack = 1 ORDER BY id";

// Runs a statement that takes one parameter and names its result column "id", and returns the ids
// in the statement's order. Tag sets only the type of the ids; it is not checked against the table
// the statement reads.
template <typename Tag>
std::vector<Id<Tag>> idsOf (Library& library, std::string_view sql, std::string_view param, std::int64_t value)
{
    std::vector<Id<Tag>> ids;
    Statement rows (library.db, sql);
    rows.bind (param, value);
    while (rows.step())
        ids.push_back (Id<Tag> { rows.getInt64 ("id") });
    return ids;
}

// Writes one take under a rig that is already stored. It opens no transaction and relies on
// importPack's to undo a take that fails halfway. Channels go before mixes because a strip needs
// the id of its channel.
void insertPackTake (Library& library, Id<SessionTag> session, const PackTake& take, Id<RigTag> rig)
{
    const auto takeId = insertTake (library, session, take.number, take.name, "capture", take.capturedAt,
                                    take.appVersion, take.interface, rig);
    insertTakeSweep (library, takeId, TakeSweep { take.f1Hz, take.f2Hz, take.sweepSeconds, take.tailSeconds });

    // From the pack's ordinals to the channel ids just made in this library.
    std::map<std::int32_t, Id<ChannelTag>> channels;
    for (const auto& c : take.channels)
    {
        ChannelPlacement placement;
        placement.micModel = matchMicModel (library, session, c.micModel);
        placement.radiusMm = c.radiusMm;
        placement.aimDeg = c.aimDeg;
        placement.angleDeg = c.angleDeg;
        placement.distanceMm = c.distanceMm;
        placement.distanceUnit = c.unit;
        const auto channel = insertTakeChannel (library, takeId, c.ordinal, c.slot, c.inputChannel, std::nullopt, placement);
        insertChannelMeasurement (library, channel, Measurement { c.gatePeakDbfs, c.gateSnr, c.snrDb, c.latencySamples,
                                                                  c.delaySamples, c.clipRun, c.irLen });
        // The role "ir" is the one readPackTakes looks for when the session is read back. All
        // channels get the take's single sample rate.
        insertChannelAudio (library, channel, "ir", take.sampleRate, std::span<const float> (c.ir));
        channels[c.ordinal] = channel;
    }

    for (const auto& m : take.mixes)
    {
        const auto mix = insertMix (library, takeId, m.name, true);
        // at() throws for an ordinal that no channel of the take has, where operator[] would
        // quietly add an empty id.
        for (const auto& s : m.strips)
            insertMixStrip (library, mix, takeId, StripEntry { channels.at (s.ordinal), s.params });
        insertMixMaster (library, mix, m.master);
    }
}
}

std::int64_t matchCabModel (Library& library, Id<SessionTag> session, std::string_view name)
{
    return matchCatalogEntry (library, Catalog::cabModel, session, name);
}

std::int64_t matchSpeakerModel (Library& library, Id<SessionTag> session, std::string_view name)
{
    return matchCatalogEntry (library, Catalog::speakerModel, session, name);
}

std::int64_t matchAmpModel (Library& library, Id<SessionTag> session, std::string_view name)
{
    return matchCatalogEntry (library, Catalog::ampModel, session, name);
}

// The reverse of packRig. A speaker or amp the pack does not name stays empty and is not matched.
// Since names become ids here, importPack can compare the results with sameRig to find takes that
// share a rig.
Rig packGearIds (Library& library, Id<SessionTag> session, const PackRig& rig)
{
    Rig out;
    out.instrument = rig.instrument;
    out.enclosure = rig.enclosure;
    out.cabModel = matchCabModel (library, session, rig.cabModel);
    if (rig.speakerModel)
        out.speakerModel = matchSpeakerModel (library, session, *rig.speakerModel);
    if (rig.ampModel)
        out.ampModel = matchAmpModel (library, session, *rig.ampModel);
    out.ampType = rig.ampType;
    out.cabBack = rig.cabBack;
    out.roomKind = rig.roomKind;
    out.speakerCount = rig.speakerCount;
    out.speakerSizeIn = rig.speakerSizeIn;
    out.hasTweeter = rig.hasTweeter;
    return out;
}

// Refuses bad contents or a bad file name before the transaction opens. The search for the seal
// lies inside the transaction along with the inserts that depend on its answer. Leaving by an
// exception before a commit keeps nothing of the import.
ImportedPack importPack (Library& library, const PackModel& contents, const pack::Seal& seal, std::string_view fileName)
{
    if (const auto broken = pack::checkContents (contents, kPackByteLimit); ! broken.empty())
        detail::refuse (FailureKind::invalid, broken);
    const auto name = detail::trimmedOrRefuse (fileName, "the pack's file name");
    // A view of the caller's seal, not a copy; it is used for the search and again for the origin
    // row.
    const std::span<const std::uint8_t> sealBytes (seal);

    Transaction transaction (library.db);
    {
        Statement find (library.db, kFindBySeal);
        find.bind (":seal", sealBytes);
        // The seal alone decides: the same pack under another file name lands here too, and
        // neither that name nor the contents are stored again.
        if (find.step())
        {
            const Id<SessionTag> before { find.getInt64 ("session_id") };
            Statement restore (library.db, kRestoreSession);
            restore.bind (":id", before.value);
            restore.stepDone();
            transaction.commit();
            return { before, true };
        }
    }

    const auto& card = contents.card;
    {
        Statement session (library.db, kInsertSession);
        session.bind (":name", card.title).bind (":author", card.author)
            .bind (":unit", library.lookupId (Lookup::length_unit, card.unit));
        session.stepDone();
    }
    // Read straight after the session's insert, because the next insert would change the answer.
    const Id<SessionTag> session { detail::lastInsertedId (library) };
    {
        // Stores the seal that kFindBySeal searches for at the next import. Title and author are
        // kept here as well as in the session row.
        Statement origin (library.db, kInsertOrigin);
        origin.bind (":session_id", session.value)
            .bind (":seal", sealBytes)
            .bind (":uid", std::span<const std::uint8_t> (card.uid))
            .bind (":revision", std::int64_t { card.revision })
            .bind (":title", card.title)
            .bind (":author", card.author)
            .bind (":licence", card.licence)
            .bind (":made_with_version", card.madeWithVersion)
            .bind (":made_at", card.madeAt)
            .bind (":file_name", name);
        detail::bindOptionalText (origin, ":credits", card.credits);
        detail::bindOptionalText (origin, ":notes", card.notes);
        origin.stepDone();
    }

    // Rigs written during this import, with their ids. If takes 1 and 2 share a rig and take 3 has
    // another, two rigs are inserted and take 2 gets the id of the first.
    std::vector<std::pair<Rig, Id<RigTag>>> rigs;
    std::optional<Id<RigTag>> lastRig;
    for (const auto& take : contents.takes)
    {
        auto rig = packGearIds (library, session, take.rig);
        std::optional<Id<RigTag>> id;
        for (const auto& [written, writtenId] : rigs)
            if (sameRig (written, rig))
            {
                id = writtenId;
                break;
            }
        if (! id)
        {
            id = insertRig (library, session, rig);
            // The rig is moved away only after insertRig has read it; from here on the id stands
            // for it.
            rigs.emplace_back (std::move (rig), *id);
        }
        insertPackTake (library, session, take, *id);
        lastRig = id;
    }

    {
        // Done last because the rigs need the session's id first. The session ends up with the rig
        // of the last take in the pack's order, or with none if the pack has no takes.
        Statement point (library.db, kPointSessionAtRig);
        detail::bindOptionalId (point, ":rig_id", lastRig);
        point.bind (":id", session.value);
        point.stepDone();
    }
    transaction.commit();
    return { session, false };
}

// Rebuilds the model from the stored origin and the session's rows. Nothing is written, so the
// transaction is left without a commit.
Result<PackModel> packReportSource (Library& library, Id<SessionTag> session)
{
    return library.guard (kPackReportAction, [&]
    {
        Transaction transaction (library.db);
        const auto origin = readPackOrigin (library, session);
        if (! origin)
            detail::refuse (FailureKind::gone, "the session was not opened from a pack");

        PackModel model;
        model.card = origin->card;
        Statement takes (library.db, kCapturedTakes);
        takes.bind (":session", session.value).bind (":capture", library.lookupId (Lookup::take_source, "capture"));
        std::vector<Id<TakeTag>> takeIds;
        // All ids are collected before the takes are read, so this statement has run to its end
        // when the next ones start.
        while (takes.step())
            takeIds.push_back (Id<TakeTag> { takes.getInt64 ("id") });
        for (const auto take : takeIds)
        {
            // Picks all the take's channels, so no strip can be refused for a left-out microphone.
            PickedTake pick { take, idsOf<ChannelTag> (library, kTakeChannels, ":take", take.value),
                              idsOf<MixTag> (library, kPackMixes, ":take", take.value) };
            // A pack may hold a take without mixes, and that must not make its report fail.
            model.takes.push_back (readPackTakes (library, session, pick, MixNeeded::no));
        }
        return model;
    });
}
}
