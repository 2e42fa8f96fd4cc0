/*
 * Tests the rules for rigs and the takes that name them: which fields are missing, where two rigs
 * differ, what a session's reads return, when a take may change its rig and when a rig row is
 * removed. The first two tests compare plain Rig values without a database. The others write rows
 * through the fixture and mostly call the library inside guard, so a refusal arrives as a Failure
 * whose message is the text given to guard, a colon and the reason.
 */
#include "QueryLibrary.h"

#include "persist/RigQueries.h"
#include "persist/TakeInserters.h"

#include <cmath>
#include <limits>

namespace vesk::library::testing
{
namespace
{
using Fields = std::vector<RigField>;

class RigQueries : public QueryLibrary
{
};

TEST (MissingRigFields, ListsTheRequiredFieldsInCodeOrder)
{
    auto noAmpType = completeRig();
    noAmpType.ampType.reset();
    // States just the two optional fields, so the eight required ones must still be reported.
    auto optionalOnly = Rig {};
    optionalOnly.speakerModel = 1;
    optionalOnly.roomKind = "studio";

    struct Case
    {
        const char* what;
        Rig rig;
        Fields missing;
    };
    const Case cases[] = {
        { "nothing stated", Rig {}, { RigField::instrument, RigField::enclosure, RigField::back, RigField::speakerCount,
                                      RigField::speakerSize, RigField::tweeter, RigField::cabModel, RigField::ampType } },
        { "complete", completeRig(), {} },
        { "no amp type", noAmpType, { RigField::ampType } },
        { "speaker and room are never required", optionalOnly,
          { RigField::instrument, RigField::enclosure, RigField::back, RigField::speakerCount, RigField::speakerSize,
            RigField::tweeter, RigField::cabModel, RigField::ampType } },
    };
    // Comparing vectors checks the order of the fields as well as which ones are there.
    for (const auto& c : cases)
        EXPECT_EQ (missingRigFields (c.rig), c.missing) << c.what;
}

TEST (RigDifferences, NamesWhatTheStatedRigStatesOtherwise)
{
    const auto complete = completeRig();
    auto bass = complete;
    bass.instrument = "bass";
    auto nanSize = Rig {};
    // NaN is unequal to itself, so even the same rig on both sides differs in its size.
    nanSize.speakerSizeIn = std::numeric_limits<double>::quiet_NaN();
    auto withSpeaker = complete;
    // Stated here but not in the complete rig: a field the other side leaves open counts as a
    // difference.
    withSpeaker.speakerModel = 3;
    withSpeaker.roomKind = "garage";

    struct Case
    {
        const char* what;
        Rig stated, other;
        Fields differences;
    };
    // The comparison has a direction, since just the fields of the first rig are looked at. Empty
    // against complete gives nothing, while complete against empty gives all eight stated fields.
    const Case cases[] = {
        { "two empty rigs", Rig {}, Rig {}, {} },
        { "empty against complete", Rig {}, complete, {} },
        { "complete against empty", complete, Rig {},
          { RigField::instrument, RigField::enclosure, RigField::back, RigField::speakerCount, RigField::speakerSize,
            RigField::tweeter, RigField::cabModel, RigField::ampType } },
        { "another instrument", complete, bass, { RigField::instrument } },
        { "a NaN size never agrees", nanSize, nanSize, { RigField::speakerSize } },
        { "optional fields count once stated", withSpeaker, complete, { RigField::speaker, RigField::room } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rigDifferences (c.stated, c.other), c.differences) << c.what;
}

TEST_F (RigQueries, SessionRigReadsEveryFieldOrNothing)
{
    const auto session = addSession();
    auto none = lib().guard ("The session's rig could not be read", [&] { return sessionRig (lib(), session); });
    // A session without a rig is a success holding an empty optional, unlike the unknown session
    // at the end of this test.
    ASSERT_TRUE (none.ok());
    EXPECT_FALSE (none.value().has_value());

    // Fills in the two optional fields and changes the tweeter and the size. A size of 6.5 would
    // lose its half if it were read as an integer.
    auto full = completeRig();
    full.speakerModel = 2;
    full.roomKind = "iso_booth";
    full.hasTweeter = true;
    full.speakerSizeIn = 6.5;
    const auto rig = addRig (session, full);
    // Adding the rig to the session is not enough: sessionRig follows the session's rig_id, which
    // this sets.
    pointSessionAt (session, rig);

    auto read = lib().guard ("The session's rig could not be read", [&] { return sessionRig (lib(), session); });
    ASSERT_TRUE (read.ok());
    ASSERT_TRUE (read.value().has_value());
    EXPECT_EQ (read.value()->first, rig);
    EXPECT_EQ (read.value()->second, full);

    const auto gone = failed (lib().guard ("The session's rig could not be read", [&] { return sessionRig (lib(), Id<SessionTag> { 999 }); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The session's rig could not be read: the session is not in the library");
}

TEST_F (RigQueries, ReadTakesListsASessionsTakesWithTheSweepOfACaptureOnly)
{
    const auto session = addSession();
    const auto empty = lib().guard ("The takes could not be read", [&] { return readTakes (lib(), session); });
    // A known session without takes gives an empty list; the unknown session 77 below gives a
    // failure.
    ASSERT_TRUE (empty.ok());
    EXPECT_TRUE (empty.value().empty());

    const auto rig = addRig (session, completeRig());
    const auto imported = addImport (session, 1);
    // A capture without a rig, so an empty rig is also checked on a take that is not an import.
    const auto second = addCapture (session, 2);
    // Number 5 leaves a gap after 2, so a number taken from the position in the list would be
    // wrong.
    const auto captured = addCapture (session, 5, rig);
    // The sweep is stored by a call of its own after the take, and readTakes has to join the two
    // again.
    insertTakeSweep (lib(), captured, { 20.0, 20000.0, 5.0, 1.0 });

    const auto takes = lib().guard ("The takes could not be read", [&] { return readTakes (lib(), session); });
    ASSERT_TRUE (takes.ok());
    ASSERT_EQ (takes.value().size(), 3u);
    const auto& t = takes.value();
    EXPECT_EQ (t[0].id, imported);
    EXPECT_EQ (t[1].id, second);
    EXPECT_EQ (t[2].id, captured);

    EXPECT_EQ (t[0].source, "file_import");
    EXPECT_EQ (t[0].name, std::optional<std::string> ("Imported"));
    // An import has no interface and no sweep; both must come back empty rather than as blank or
    // zero values.
    EXPECT_FALSE (t[0].interface.has_value());
    EXPECT_FALSE (t[0].sweep.has_value());

    EXPECT_EQ (t[2].session, session);
    EXPECT_EQ (t[2].number, 5);
    EXPECT_EQ (t[2].source, "capture");
    EXPECT_EQ (t[2].capturedAt, 1700000000000);
    EXPECT_EQ (t[2].appVersion, "v0.4.0");
    EXPECT_EQ (t[2].interface, std::optional<std::string> ("Test Interface"));
    EXPECT_EQ (t[2].rig, std::optional<Id<RigTag>> (rig));
    EXPECT_EQ (t[2].sweep, std::optional<TakeSweep> (TakeSweep { 20.0, 20000.0, 5.0, 1.0 }));
    EXPECT_FALSE (t[1].rig.has_value());

    const auto gone = failed (lib().guard ("The takes could not be read", [&] { return readTakes (lib(), Id<SessionTag> { 77 }); }));
    EXPECT_EQ (gone.message, "The takes could not be read: the session is not in the library");
}

TEST_F (RigQueries, SetTakeRigRefusesAndLeavesTheTakeAsItWas)
{
    const auto session = addSession();
    const auto other = addSession ("Other");
    // The take's own rig states one field, so a new rig can contradict it on the instrument alone.
    auto guitarOnly = Rig {};
    guitarOnly.instrument = "guitar";
    const auto oldRig = addRig (session, guitarOnly);
    const auto take = addCapture (session, 1, oldRig);
    const auto imported = addImport (session, 2);

    auto incomplete = completeRig();
    incomplete.cabBack.reset();
    auto bass = completeRig();
    bass.instrument = "bass";
    // This rig agrees on the guitar and belongs to the right session, so its missing cab back is
    // the one thing to refuse.
    const auto incompleteRig = addRig (session, incomplete);
    const auto bassRig = addRig (session, bass);
    // Complete and in agreement with the take's rig, so it can be refused just for belonging to
    // another session.
    const auto foreignRig = addRig (other, completeRig());

    struct Case
    {
        Id<TakeTag> take;
        Id<RigTag> rig;
        FailureKind kind;
        const char* reason;
    };
    // The first two cases use a complete rig of the right session, so the refusal comes from the
    // take. A rig of another session and a rig that does not exist give the same answer. bassRig
    // is complete, so the last case gets past that check and fails on the instrument.
    const Case cases[] = {
        { Id<TakeTag> { 999 }, bassRig, FailureKind::gone, "the take is not in the library" },
        { imported, bassRig, FailureKind::invalid, "an IR mix takes no rig: its IRs were not shot here" },
        { take, foreignRig, FailureKind::gone, "the rig is not one of the take's session" },
        { take, Id<RigTag> { 12345 }, FailureKind::gone, "the rig is not one of the take's session" },
        { take, incompleteRig, FailureKind::invalid, "the rig leaves a field unstated: a take is pointed only at a complete rig" },
        { take, bassRig, FailureKind::invalid, "the rig says otherwise on a field the take's own rig states" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (lib().guard ("The take's rig was not changed", [&] { setTakeRig (lib(), c.take, c.rig); }));
        EXPECT_EQ (f.kind, c.kind) << c.reason;
        EXPECT_EQ (f.message, std::string ("The take's rig was not changed: ") + c.reason);
        // Looks at the original take in all cases, also where the call named another one.
        EXPECT_EQ (number ("SELECT rig_id AS v FROM take WHERE id = " + std::to_string (take.value)), oldRig.value);
        // The four are the old, incomplete, bass and foreign rigs: a refused call must remove none
        // of them.
        EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig"), 4);
    }
}

TEST_F (RigQueries, SetTakeRigCompletesATakeAndDropsTheUnusedOldRig)
{
    const auto session = addSession();
    auto guitarOnly = Rig {};
    guitarOnly.instrument = "guitar";
    const auto oldRig = addRig (session, guitarOnly);
    const auto take = addCapture (session, 1, oldRig);
    // Agrees with the old rig on the guitar and states the rest, so the move is allowed.
    const auto newRig = addRig (session, completeRig());

    ASSERT_TRUE (lib().guard ("The take's rig was not changed", [&] { setTakeRig (lib(), take, newRig); }).ok());
    EXPECT_EQ (number ("SELECT rig_id AS v FROM take WHERE id = " + std::to_string (take.value)), newRig.value);
    // Once the take has moved on, nothing names the old rig, and setTakeRig removes it in the same
    // call.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig WHERE id = " + std::to_string (oldRig.value)), 0);

    // The take's own complete rig again: nothing to write, nothing to refuse.
    const auto before = number ("SELECT updated_at AS v FROM take WHERE id = " + std::to_string (take.value));
    // An unchanged updated_at shows that the repeated call wrote nothing to the take.
    ASSERT_TRUE (lib().guard ("The take's rig was not changed", [&] { setTakeRig (lib(), take, newRig); }).ok());
    EXPECT_EQ (number ("SELECT updated_at AS v FROM take WHERE id = " + std::to_string (take.value)), before);
}

TEST_F (RigQueries, DeleteRigIfUnusedKeepsARigThatIsStillNamed)
{
    const auto session = addSession();
    const auto other = addSession ("Other");
    const auto current = addRig (session, completeRig());
    pointSessionAt (session, current);
    // The four rigs have equal fields, so whether one is in use can be told just from the rows
    // that name its id.
    const auto taken = addRig (session, completeRig());
    addCapture (session, 1, taken);
    const auto loose = addRig (session, completeRig());
    const auto foreign = addRig (other, completeRig());

    // The session names current and a take names taken. Nothing names foreign, but it belongs to
    // the other session, so a call for this session must leave it.
    for (const auto rig : { current, taken, foreign })
        deleteRigIfUnused (lib(), session, rig);
    // Having no rig at all is accepted and deletes nothing, so a caller need not test for it
    // first.
    deleteRigIfUnused (lib(), session, std::nullopt);
    // The loose rig is still among the four, as it has not been passed yet.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig"), 4);

    // Neither a session nor a take names this one, and it belongs to the session given, so it
    // goes.
    deleteRigIfUnused (lib(), session, loose);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig WHERE id = " + std::to_string (loose.value)), 0);
}
}
}
