/*
 * Opens a new library for each test and fills it with the few rows a query needs. Sessions and
 * rigs are written with plain SQL, while takes and channels go through the library's own
 * inserters. Everything shares the connection in lib().db, so an id can be read back right after
 * its insert. SetUp has to succeed before any helper is used, since lib() dereferences the
 * optional library.
 */
#include "QueryLibrary.h"

#include "kit/sql/Statement.h"
#include "persist/ChannelQueries.h"
#include "persist/RowReads.h"
#include "persist/TakeInserters.h"

namespace vesk::library::testing
{
using korvell::sql::sqlite::Statement;

void QueryLibrary::SetUp()
{
    // The base goes first because the library's path is built from its data folder.
    TempFolders::SetUp();
    auto opened = Library::open ((data / "library.db").string(), [] (const std::string&) {}, false, -1);
    // A fatal failure here keeps the test body from running, so lib() is not reached while library
    // is empty.
    ASSERT_TRUE (opened.ok()) << opened.failure().message;
    library.emplace (std::move (opened).value());
}

void QueryLibrary::TearDown()
{
    // Closes the library before the base takes down the folders its file lives in.
    library.reset();
    TempFolders::TearDown();
}

void QueryLibrary::exec (std::string_view sql)
{
    lib().db.exec (sql);
}

std::int64_t QueryLibrary::number (std::string_view sql)
{
    Statement statement (lib().db, sql);
    // The value is looked up by name, so the query must say AS v. A stored -1 looks the same as no
    // value.
    if (! statement.step() || statement.isNull ("v"))
        return -1;
    return statement.getInt64 ("v");
}

std::string QueryLibrary::text (std::string_view sql)
{
    Statement statement (lib().db, sql);
    if (! statement.step())
        return "none";
    // Unlike number, this keeps a NULL apart from a missing row.
    if (statement.isNull ("v"))
        return "NULL";
    return statement.getText ("v");
}

Id<SessionTag> QueryLibrary::addSession (std::string_view name, std::string_view unit)
{
    Statement insert (lib().db, "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, 'Ann', :unit)");
    // The session stores the unit's id, so a code such as cm is looked up first.
    insert.bind (":name", name).bind (":unit", lib().lookupId (Lookup::length_unit, unit));
    insert.stepDone();
    // SQLite keeps this id per connection, so it must be read before anything else is inserted on
    // it.
    return Id<SessionTag> { number ("SELECT last_insert_rowid() AS v") };
}

// Writes the rig as given, complete or not, and leaves the session's current rig alone;
// pointSessionAt sets that.
Id<RigTag> QueryLibrary::addRig (Id<SessionTag> session, const Rig& rig)
{
    Statement insert (lib().db,
                      "INSERT INTO rig (session_id, instrument_id, enclosure_id, cab_model_id, speaker_model_id, "
                      "amp_model_id, amp_type_id, cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter) "
                      "VALUES (:session, :instrument, :enclosure, :cab, :speaker, :amp, :amp_type, :back, :room, "
                      ":count, :size, :tweeter)");
    const auto code = [&] (std::string_view name, Lookup lookup, const std::optional<std::string>& value)
    {
        detail::bindOptionalCode (insert, name, lib(), lookup, value);
    };
    // An unstated field becomes NULL and not 0, so reading it back gives an empty optional again.
    const auto integer = [&] (std::string_view name, std::optional<std::int64_t> value)
    {
        if (value)
            insert.bind (name, *value);
        else
            insert.bind (name, nullptr);
    };

    insert.bind (":session", session.value);
    code (":instrument", Lookup::instrument, rig.instrument);
    code (":enclosure", Lookup::enclosure, rig.enclosure);
    integer (":cab", rig.cabModel);
    integer (":speaker", rig.speakerModel);
    integer (":amp", rig.ampModel);
    code (":amp_type", Lookup::amp_type, rig.ampType);
    code (":back", Lookup::cab_back, rig.cabBack);
    code (":room", Lookup::room_kind, rig.roomKind);
    integer (":count", rig.speakerCount);
    if (rig.speakerSizeIn)
        insert.bind (":size", *rig.speakerSizeIn);
    else
        insert.bind (":size", nullptr);
    // Three states are kept apart: a stated true is 1, a stated false is 0, and unstated is NULL.
    integer (":tweeter", rig.hasTweeter ? std::optional<std::int64_t> (*rig.hasTweeter ? 1 : 0) : std::nullopt);
    insert.stepDone();
    return Id<RigTag> { number ("SELECT last_insert_rowid() AS v") };
}

void QueryLibrary::pointSessionAt (Id<SessionTag> session, std::optional<Id<RigTag>> rig)
{
    Statement update (lib().db, "UPDATE session SET rig_id = :rig WHERE id = :id");
    if (rig)
        update.bind (":rig", rig->value);
    else
        update.bind (":rig", nullptr);
    update.bind (":id", session.value);
    update.stepDone();
}

Id<TakeTag> QueryLibrary::addCapture (Id<SessionTag> session, std::int32_t number, std::optional<Id<RigTag>> rig)
{
    // All takes made here and in addImport share one capture time, so a test can't tell them apart
    // or order them by it.
    return insertTake (lib(), session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                       std::string ("Test Interface"), rig);
}

Id<TakeTag> QueryLibrary::addImport (Id<SessionTag> session, std::int32_t number)
{
    return insertTake (lib(), session, number, std::string ("Imported"), "file_import", 1700000000000, "v0.4.0",
                       std::nullopt, std::nullopt);
}

Id<ChannelTag> QueryLibrary::addGrille (Id<TakeTag> take, std::int32_t ordinal, const std::string& slot)
{
    ChannelPlacement placement;
    placement.micModel = Id<MicModelTag> { 1 };
    placement.radiusMm = 40.0;
    placement.aimDeg = 0.0;
    placement.angleDeg = 90.0;
    return insertTakeChannel (lib(), take, ordinal, slot, ordinal, std::nullopt, placement);
}

Id<ChannelTag> QueryLibrary::addImported (Id<TakeTag> take, std::int32_t ordinal)
{
    // Slot and input stay unset and the placement is empty; ordinal 2 gives the name ir-2.wav.
    return insertTakeChannel (lib(), take, ordinal, std::nullopt, std::nullopt,
                              "ir-" + std::to_string (ordinal) + ".wav", ChannelPlacement {});
}

// speakerModel and roomKind stay unset, because missingRigFields does not ask for them. Tests copy
// this rig and clear or change one field to break a single rule.
Rig completeRig()
{
    Rig rig;
    rig.instrument = "guitar";
    rig.enclosure = "cabinet";
    rig.cabBack = "closed";
    rig.speakerCount = 4;
    rig.speakerSizeIn = 12.0;
    rig.hasTweeter = false;
    rig.cabModel = 1;
    rig.ampType = "tube";
    return rig;
}
}
