/*
 * Reads a session's rigs and takes from the database and points a take at another rig. A null
 * column comes out as an empty optional, so a field nobody stated stays distinct from a zero or a
 * false. setTakeRig ties the rest together: inside one transaction it reads the take's head, reads
 * both rigs, compares them with rigDifferences, writes the new id and then lets deleteRigIfUnused
 * clear the former row. The other functions open no transaction themselves, so a caller that needs
 * several of them to agree has to hold one.
 */
#include "persist/RigQueries.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/ValueBinders.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"

#include <cmath>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kSessionRigId = "SELECT rig_id FROM session WHERE id = :id";

constexpr std::string_view kReadRig =
    "SELECT r.id AS id, r.instrument_id AS instrument_id, r.enclosure_id AS enclosure_id, "
    "r.cab_model_id AS cab_model_id, r.speaker_model_id AS speaker_model_id, r.amp_model_id AS amp_model_id, "
    "r.amp_type_id AS amp_type_id, r.cab_back_id AS cab_back_id, r.room_kind_id AS room_kind_id, "
    "r.speaker_count AS speaker_count, r.speaker_size_in AS speaker_size_in, r.has_tweeter AS has_tweeter"
    " FROM rig r WHERE r.id = :id";

constexpr std::string_view kReadTakeHead = "SELECT session_id, number, source_id, rig_id FROM take WHERE id = :id";

constexpr std::string_view kRigOfSession = "SELECT id FROM rig WHERE id = :id AND session_id = :session_id";

constexpr std::string_view kSetTakeRig = "UPDATE take SET rig_id = :rig_id WHERE id = :id";

// Both uses are tested in the same statement that deletes, so there is no gap between asking and
// deleting. The session and rig ids each come in under three parameter names, all of which must be
// bound.
constexpr std::string_view kDeleteRigIfUnused =
    "DELETE FROM rig WHERE id = :id AND session_id = :session_id"
    " AND NOT EXISTS (SELECT 1 AS used FROM take WHERE session_id = :s2 AND rig_id = :r2)"
    " AND NOT EXISTS (SELECT 1 AS used FROM session WHERE id = :s3 AND rig_id = :r3)";

// The left join keeps takes that have no sweep row; for those every w column is null, and swept,
// being the join key, tells the two cases apart.
constexpr std::string_view kReadTakes =
    "SELECT t.id AS id, t.session_id AS session_id, t.number AS number, t.name AS name, t.source_id AS source_id, "
    "t.captured_at AS captured_at, t.app_version AS app_version, t.interface AS interface, t.rig_id AS rig_id, "
    "w.take_id AS swept, w.f1_hz AS f1_hz, w.f2_hz AS f2_hz, w.sweep_s AS sweep_s, w.tail_s AS tail_s "
    "FROM take t LEFT JOIN take_sweep w ON w.take_id = t.id WHERE t.session_id = :session ORDER BY t.number";

constexpr std::string_view kCapture = "capture";

// Speaker sizes compare exactly, and a NaN on either side never agrees.
bool sameSize (double a, double b)
{
    return ! std::isnan (a) && ! std::isnan (b) && a == b;
}
}

std::optional<Id<RigTag>> sessionRigId (Library& library, Id<SessionTag> session)
{
    Statement statement (library.db, kSessionRigId);
    statement.bind (":id", session.value);
    // No row means no such session, while a row with a null rig_id means a session without a rig
    // and gives an empty optional.
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the session is not in the library");
    return detail::optionalId<RigTag> (statement, "rig_id");
}

std::optional<Rig> readRig (Library& library, Id<RigTag> rig)
{
    Statement statement (library.db, kReadRig);
    statement.bind (":id", rig.value);
    if (! statement.step())
        return std::nullopt;

    Rig out;
    out.instrument = detail::optionalCode (library, statement, "instrument_id", Lookup::instrument);
    out.enclosure = detail::optionalCode (library, statement, "enclosure_id", Lookup::enclosure);
    out.cabModel = detail::optionalInt64 (statement, "cab_model_id");
    out.speakerModel = detail::optionalInt64 (statement, "speaker_model_id");
    out.ampModel = detail::optionalInt64 (statement, "amp_model_id");
    out.ampType = detail::optionalCode (library, statement, "amp_type_id", Lookup::amp_type);
    out.cabBack = detail::optionalCode (library, statement, "cab_back_id", Lookup::cab_back);
    out.roomKind = detail::optionalCode (library, statement, "room_kind_id", Lookup::room_kind);
    if (! statement.isNull ("speaker_count"))
        out.speakerCount = detail::readInt (statement, "speaker_count");
    out.speakerSizeIn = detail::optionalReal (statement, "speaker_size_in");
    // Three states: null leaves hasTweeter empty, 0 gives false and any other number gives true.
    if (const auto tweeter = detail::optionalInt64 (statement, "has_tweeter"))
        out.hasTweeter = *tweeter != 0;
    return out;
}

std::optional<std::pair<Id<RigTag>, Rig>> sessionRig (Library& library, Id<SessionTag> session)
{
    const auto id = sessionRigId (library, session);
    if (! id)
        return std::nullopt;
    // The session names this id, so a row that cannot be found is refused as damage; returning
    // nothing would look the same as a session with no rig.
    auto rig = readRig (library, *id);
    if (! rig)
        detail::refuse (FailureKind::damaged, "the session points at a rig that is not there");
    return std::pair { *id, std::move (*rig) };
}

TakeHead readTakeHead (Library& library, Id<TakeTag> take)
{
    Statement statement (library.db, kReadTakeHead);
    statement.bind (":id", take.value);
    if (! statement.step())
        detail::refuse (FailureKind::gone, "the take is not in the library");

    TakeHead head;
    head.session = detail::readId<SessionTag> (statement, "session_id");
    head.number = detail::readInt (statement, "number");
    head.source = library.lookupCode (Lookup::take_source, statement.getInt64 ("source_id"));
    head.rig = detail::optionalId<RigTag> (statement, "rig_id");
    return head;
}

void setTakeRig (Library& library, Id<TakeTag> take, Id<RigTag> rig)
{
    // Opened before the first read, so the checks and the writes below belong to one transaction;
    // each refusal throws before the commit.
    Transaction transaction (library.db);
    const auto head = readTakeHead (library, take);
    if (head.source != kCapture)
        detail::refuse (FailureKind::invalid, "an IR mix takes no rig: its IRs were not shot here");

    {
        // Asks for id and session together, so a rig of another session is refused just like one
        // that does not exist.
        Statement ofSession (library.db, kRigOfSession);
        ofSession.bind (":id", rig.value).bind (":session_id", head.session.value);
        if (! ofSession.step())
            detail::refuse (FailureKind::gone, "the rig is not one of the take's session");
    }

    const auto wanted = readRig (library, rig);
    if (! wanted || ! missingRigFields (*wanted).empty())
        detail::refuse (FailureKind::invalid, "the rig leaves a field unstated: a take is pointed only at a complete rig");

    // The take's own rig is the stating side, so the new rig may fill gaps but not contradict. If
    // the old one states 4 speakers and no room, a complete rig that agrees on the 4 passes with
    // any room, while one with 2 is refused. A take without a rig skips this test.
    if (head.rig)
    {
        const auto old = readRig (library, *head.rig);
        if (! old || ! rigDifferences (*old, *wanted).empty())
            detail::refuse (FailureKind::invalid, "the rig says otherwise on a field the take's own rig states");
    }

    // Pointing a take at the rig it already has passes the checks and writes nothing.
    if (head.rig != rig)
    {
        Statement update (library.db, kSetTakeRig);
        update.bind (":rig_id", rig.value).bind (":id", take.value);
        update.stepDone();
        // Has to follow the update: before it, this take still points at the former rig and the
        // delete would find it in use.
        deleteRigIfUnused (library, head.session, head.rig);
    }
    transaction.commit();
}

std::vector<RigField> rigDifferences (const Rig& stated, const Rig& other)
{
    std::vector<RigField> out;
    // Only what a states can count as a difference, so the result depends on the argument order.
    // With a = 2 and b empty the field is listed; with a empty and b = 2 it is not.
    const auto compare = [&out] (const auto& a, const auto& b, RigField field)
    {
        if (a && (! b || *a != *b))
            out.push_back (field);
    };

    compare (stated.instrument, other.instrument, RigField::instrument);
    compare (stated.enclosure, other.enclosure, RigField::enclosure);
    compare (stated.cabBack, other.cabBack, RigField::back);
    compare (stated.speakerCount, other.speakerCount, RigField::speakerCount);
    if (stated.speakerSizeIn && (! other.speakerSizeIn || ! sameSize (*stated.speakerSizeIn, *other.speakerSizeIn)))
        out.push_back (RigField::speakerSize);
    compare (stated.hasTweeter, other.hasTweeter, RigField::tweeter);
    compare (stated.cabModel, other.cabModel, RigField::cabModel);
    compare (stated.speakerModel, other.speakerModel, RigField::speaker);
    compare (stated.ampModel, other.ampModel, RigField::amp);
    compare (stated.ampType, other.ampType, RigField::ampType);
    compare (stated.roomKind, other.roomKind, RigField::room);
    return out;
}

void deleteRigIfUnused (Library& library, Id<SessionTag> session, std::optional<Id<RigTag>> rig)
{
    if (! rig)
        return;
    Statement statement (library.db, kDeleteRigIfUnused);
    statement.bind (":id", rig->value).bind (":r2", rig->value).bind (":r3", rig->value);
    statement.bind (":session_id", session.value).bind (":s2", session.value).bind (":s3", session.value);
    statement.stepDone();
}

std::vector<Take> readTakes (Library& library, Id<SessionTag> session)
{
    // Called only for its refusal; the id is dropped. Without it an unknown session would give an
    // empty list, the same as a session with no takes.
    sessionRigId (library, session);

    Statement statement (library.db, kReadTakes);
    statement.bind (":session", session.value);
    std::vector<Take> takes;
    while (statement.step())
    {
        Take take;
        take.id = detail::readId<TakeTag> (statement, "id");
        take.session = detail::readId<SessionTag> (statement, "session_id");
        take.number = detail::readInt (statement, "number");
        take.name = detail::optionalText (statement, "name");
        take.source = library.lookupCode (Lookup::take_source, statement.getInt64 ("source_id"));
        take.capturedAt = statement.getInt64 ("captured_at");
        take.appVersion = statement.getText ("app_version");
        take.interface = detail::optionalText (statement, "interface");
        take.rig = detail::optionalId<RigTag> (statement, "rig_id");
        // The four numbers are read only when the sweep row is there; otherwise they would be
        // nulls read as doubles.
        if (! statement.isNull ("swept"))
            take.sweep = TakeSweep { statement.getDouble ("f1_hz"), statement.getDouble ("f2_hz"),
                                     statement.getDouble ("sweep_s"), statement.getDouble ("tail_s") };
        takes.push_back (std::move (take));
    }
    return takes;
}
}
