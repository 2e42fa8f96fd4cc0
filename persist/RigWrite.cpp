/*
 * Turns a Rig record into the parameters of a rig statement, and compares two records. bindRig
 * serves both insertRig here and the update in saveRig, so both writes pass the same checks.
 */
#include "persist/RigWrite.h"

#include "kit/sql/Statement.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/ValueBinders.h"

#include <cmath>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kInsertRig =
    "INSERT INTO rig (session_id, instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, "
    "amp_type_id, cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter) "
    "VALUES (:session_id, :instrument_id, :enclosure_id, :cab_model_id, :speaker_model_id, :amp_model_id, "
    ":amp_type_id, :cab_back_id, :room_kind_id, :speaker_count, :speaker_size_in, :has_tweeter)";

constexpr std::string_view kSpeakerSize = "SELECT id FROM speaker_size WHERE inches = :inches";
}

// Touches only the rig's own fields: a :session_id or :id in the same statement is bound by the
// caller.
void bindRig (Library& library, Statement& statement, const Rig& rig)
{
    detail::bindOptionalCode (statement, ":instrument_id", library, Lookup::instrument, rig.instrument);
    detail::bindOptionalCode (statement, ":enclosure_id", library, Lookup::enclosure, rig.enclosure);
    detail::bindOptionalId (statement, ":cab_model_id", rig.cabModel);
    detail::bindOptionalId (statement, ":speaker_model_id", rig.speakerModel);
    detail::bindOptionalId (statement, ":amp_model_id", rig.ampModel);
    detail::bindOptionalCode (statement, ":amp_type_id", library, Lookup::amp_type, rig.ampType);
    detail::bindOptionalCode (statement, ":cab_back_id", library, Lookup::cab_back, rig.cabBack);
    detail::bindOptionalCode (statement, ":room_kind_id", library, Lookup::room_kind, rig.roomKind);
    detail::bindOptionalId (statement, ":speaker_count",
                            rig.speakerCount ? std::optional<std::int64_t> (*rig.speakerCount) : std::nullopt);
    // An unstated size skips both checks, so a rig may be stored without one.
    if (rig.speakerSizeIn)
    {
        if (! std::isfinite (*rig.speakerSizeIn))
            detail::refuse (FailureKind::invalid, "the speaker size is not a finite number");
        // The match on inches is exact: if the table holds 12 and not 12.1, a size of 12.1 is
        // refused.
        Statement size (library.db, kSpeakerSize);
        size.bind (":inches", *rig.speakerSizeIn);
        if (! size.step())
            detail::refuse (FailureKind::invalid, "the speaker size is not one the library offers");
    }
    detail::bindFinite (statement, ":speaker_size_in", rig.speakerSizeIn, "the speaker size");
    // A true is bound as 1 and a false as 0, while an unstated value stays empty and so differs
    // from a stated false; readRig reads it back the same way.
    detail::bindOptionalId (statement, ":has_tweeter",
                            rig.hasTweeter ? std::optional<std::int64_t> (*rig.hasTweeter ? 1 : 0) : std::nullopt);
}

Id<RigTag> insertRig (Library& library, Id<SessionTag> session, const Rig& rig)
{
    Statement statement (library.db, kInsertRig);
    statement.bind (":session_id", session.value);
    bindRig (library, statement, rig);
    statement.stepDone();
    // Read directly after the insert, since a later insert on the same connection would replace
    // the value.
    return Id<RigTag> { detail::lastInsertedId (library) };
}

bool sameRig (const Rig& a, const Rig& b)
{
    // The record's own comparison is field by field, and NaN never equals itself.
    return a == b;
}
}
