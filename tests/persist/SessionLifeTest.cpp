/*
 * Follows a session through the library: saving its rig, editing its details, opening it, moving
 * it to the deleted ones, restoring it and removing it for good. The tests change state through
 * the library's functions under guard and then look at the tables with plain SQL, so both the
 * returned value and the stored rows are checked. Where order or time matters, the timestamps are
 * overwritten with fixed numbers. A missing session, or one in the wrong state for the call, is
 * expected to fail as gone.
 */
#include "QueryLibrary.h"

#include "persist/DeletedSessions.h"
#include "persist/RigQueries.h"
#include "persist/RigSave.h"
#include "persist/SessionOps.h"
#include "persist/SessionReads.h"

#include <string>

// A session's life in the library: its rig rows, its notes, unit and author, opening, renaming,
// the live order, Deleted sessions and deleting forever.
namespace vesk::library::testing
{
namespace
{
class SessionLife : public QueryLibrary
{
protected:
    std::int64_t rigRows() { return number ("SELECT count(*) AS v FROM rig"); }

    // Gives -1 when the session has no rig, which the refusal test relies on.
    std::int64_t rigOf (Id<SessionTag> session)
    {
        return number ("SELECT rig_id AS v FROM session WHERE id = " + std::to_string (session.value));
    }

    // An IR of `frames` float samples on a new imported channel of the take.
    void addIr (Id<TakeTag> take, std::int32_t ordinal, std::int64_t frames)
    {
        // The channel must be added before the audio row: last_insert_rowid() below has to name
        // the audio row, so no other insert may come between the two statements.
        const auto channel = addImported (take, ordinal);
        exec ("INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES ("
              + std::to_string (channel.value) + ", (SELECT id FROM audio_role WHERE code = 'ir'), "
              "(SELECT id FROM sample_format WHERE code = 'f32le'), 48000, " + std::to_string (frames) + ")");
        exec ("INSERT INTO audio_data (audio_id, samples) VALUES (last_insert_rowid(), zeroblob("
              + std::to_string (frames * 4) + "))");
    }

    void trash (Id<SessionTag> session)
    {
        // A fatal assertion in a helper leaves only the helper; the calling test goes on after a
        // failure here.
        ASSERT_TRUE (lib().guard ("test", [&] { trashSession (lib(), session); }));
    }
};

// A take refers to its rig by id, so changing a used row would rewrite what the take was shot
// with. The test saves four times: the first creates the row, the second changes it, the third
// finds it used and makes another, and the fourth changes that new row. The row count therefore
// goes 1, 1, 2, 2.
TEST_F (SessionLife, ARigChangesInPlaceUntilATakeUsesItThenBecomesANewRow)
{
    const auto session = addSession();
    const auto first = lib().guard ("test", [&] { return saveRig (lib(), session, completeRig()); });
    ASSERT_TRUE (first) << first.failure().detail;
    EXPECT_EQ (rigOf (session), first.value().value) << "the first save gives the session its rig";
    EXPECT_EQ (rigRows(), 1);

    auto other = completeRig();
    other.cabModel = 2;
    const auto inPlace = lib().guard ("test", [&] { return saveRig (lib(), session, other); });
    ASSERT_TRUE (inPlace);
    EXPECT_EQ (inPlace.value(), first.value()) << "no take uses it: the row changes in place";
    EXPECT_EQ (rigRows(), 1);
    // The query needs no WHERE while the table holds a single rig.
    EXPECT_EQ (number ("SELECT cab_model_id AS v FROM rig"), 2);

    // From here on the first row is in use, which is the only thing that makes the next save
    // behave differently from the last one.
    const auto take = addCapture (session, 1, first.value());
    other.speakerCount = 2;
    const auto fresh = lib().guard ("test", [&] { return saveRig (lib(), session, other); });
    ASSERT_TRUE (fresh) << fresh.failure().detail;
    EXPECT_NE (fresh.value(), first.value());
    EXPECT_EQ (rigOf (session), fresh.value().value) << "the session points at the new row";
    EXPECT_EQ (number ("SELECT rig_id AS v FROM take WHERE id = " + std::to_string (take.value)), first.value().value)
        << "the take keeps the rig it was shot with";
    // The old row still has the 4 speakers of completeRig, not the 2 just saved.
    EXPECT_EQ (number ("SELECT speaker_count AS v FROM rig WHERE id = " + std::to_string (first.value().value)), 4);

    other.speakerCount = 3;
    const auto again = lib().guard ("test", [&] { return saveRig (lib(), session, other); });
    ASSERT_TRUE (again);
    EXPECT_EQ (again.value(), fresh.value()) << "the new row is unused: it changes in place";
    EXPECT_EQ (rigRows(), 2);
}

TEST_F (SessionLife, AnUnchangedRigWritesNothingEvenWhenATakeUsesIt)
{
    const auto session = addSession();
    const auto rig = addRig (session, completeRig());
    pointSessionAt (session, rig);
    addCapture (session, 1, rig);
    // total_changes() counts the rows inserted, updated or deleted since the connection was
    // opened, so it is read after the setup. An UPDATE that sets the same values would still raise
    // it, which makes equality proof that no row was written at all.
    const auto before = number ("SELECT total_changes() AS v");

    const auto saved = lib().guard ("test", [&] { return saveRig (lib(), session, completeRig()); });
    ASSERT_TRUE (saved) << saved.failure().detail;
    // The same id comes back although a take uses the rig: the comparison with the stored rig has
    // to come before the decision to make a new row.
    EXPECT_EQ (saved.value(), rig);
    EXPECT_EQ (number ("SELECT total_changes() AS v"), before);
    EXPECT_EQ (rigRows(), 1);
}

TEST_F (SessionLife, ARigTheLibraryCannotKeepIsRefusedAndNothingIsWritten)
{
    const auto session = addSession();
    auto eleven = completeRig();
    eleven.speakerSizeIn = 11.0;
    auto unknownCode = completeRig();
    unknownCode.ampType = "valve";
    auto nine = completeRig();
    nine.speakerCount = 10;

    struct Case
    {
        const char* what;
        Rig rig;
        FailureKind kind;
        std::string message;
    };
    // A size or code without a match in the library is invalid, while a speaker count of 10 is
    // refused as a rule. An empty message means that only the kind is compared.
    const Case cases[] = {
        { "11 in", eleven, FailureKind::invalid, "the speaker size is not one the library offers" },
        { "unknown amp type", unknownCode, FailureKind::invalid, "unknown amp_type 'valve'" },
        { "ten speakers", nine, FailureKind::rule, "" },
    };
    for (const auto& c : cases)
    {
        const auto failure = failed (lib().guard ("The rig was not saved", [&] { return saveRig (lib(), session, c.rig); }));
        EXPECT_EQ (failure.kind, c.kind) << c.what;
        if (! c.message.empty())
        {
            // Searches for the reason inside the message, because guard puts the action in front
            // of it.
            EXPECT_NE (failure.message.find (c.message), std::string::npos) << c.what << ": " << failure.message;
        }
        // The session starts without a rig, so a save that failed halfway would show up as a row
        // here or as a rig id on the session below.
        EXPECT_EQ (rigRows(), 0) << c.what;
        EXPECT_EQ (rigOf (session), -1) << c.what;
    }

    const auto gone = failed (lib().guard ("test", [&] { return saveRig (lib(), Id<SessionTag> { 999 }, completeRig()); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
}

TEST_F (SessionLife, TouchStampsALiveSessionByTheLibrarysClockAndRefusesOthers)
{
    const auto session = addSession();
    // Takes the time from SQLite, in whole milliseconds, so the stamp is compared with a reading
    // in the same unit. The stamp may fall in the same millisecond, hence greater or equal below.
    const auto before = number ("SELECT CAST(unixepoch('subsec') * 1000 AS INTEGER) AS v");
    const auto touched = lib().guard ("test", [&] { return touchSession (lib(), session); });
    ASSERT_TRUE (touched);
    ASSERT_TRUE (touched.value().lastOpenedAt.has_value());
    EXPECT_GE (*touched.value().lastOpenedAt, before);
    EXPECT_EQ (touched.value(), readSession (lib(), session)) << "the row as stored comes back";

    trash (session);
    // A deleted session and an id that was never added must be refused alike.
    for (const auto id : { session, Id<SessionTag> { 999 } })
    {
        const auto failure = failed (lib().guard ("The session could not be opened", [&] { return touchSession (lib(), id); }));
        EXPECT_EQ (failure.kind, FailureKind::gone);
    }
    // The value from the first touch must survive the refused one; the query can do without a
    // WHERE because the table has one session.
    EXPECT_EQ (number ("SELECT last_opened_at AS v FROM session"), *touched.value().lastOpenedAt)
        << "a deleted session is not stamped";
}

TEST_F (SessionLife, LiveSessionsListLastOpenedThenCreatedThenId)
{
    // The declarators are evaluated from left to right, so E is added after D; the tie between
    // them below depends on it.
    const auto a = addSession ("A"), b = addSession ("B"), c = addSession ("C"), d = addSession ("D"), e = addSession ("E");
    exec ("UPDATE session SET created_at = 1000, last_opened_at = 5000 WHERE name = 'A'");  // opened yesterday
    // B's creation time, 9000, is later than both opening times. A sort that used it in place of
    // the missing opening time would put B first, but B has to follow the opened sessions.
    exec ("UPDATE session SET created_at = 9000, last_opened_at = NULL WHERE name = 'B'");  // never opened, new
    exec ("UPDATE session SET created_at = 1000, last_opened_at = 8000 WHERE name = 'C'");  // opened today
    exec ("UPDATE session SET created_at = 2000, last_opened_at = NULL WHERE name IN ('D', 'E')");
    trash (addSession ("Gone"));

    const auto live = lib().guard ("test", [&] { return readLiveSessions (lib()); });
    ASSERT_TRUE (live);
    std::vector<Id<SessionTag>> order;
    for (const auto& session : live.value())
        order.push_back (session.id);
    // C (8000) and A (5000) come first by opening time, then B (9000) by creation time. D and E
    // tie at 2000, and the one added later comes first.
    EXPECT_EQ (order, (std::vector<Id<SessionTag>> { c, a, b, e, d }));
}

TEST_F (SessionLife, NamesNotesUnitAndAuthorAreStoredTrimmedAndRefusedWhenEmptyOrGone)
{
    const auto session = addSession();
    const auto id = std::to_string (session.value);
    // Spaces and tabs go from both ends of a name, and line breaks as well from notes; the space
    // inside the text stays.
    ASSERT_TRUE (lib().guard ("test", [&] { renameSession (lib(), session, "  Room test\t"); }));
    ASSERT_TRUE (lib().guard ("test", [&] { setSessionAuthor (lib(), session, " Jo "); }));
    ASSERT_TRUE (lib().guard ("test", [&] { setSessionUnit (lib(), session, "in"); }));
    ASSERT_TRUE (lib().guard ("test", [&] { setSessionNotes (lib(), session, "\n  tight room\r\n\t"); }));
    const auto stored = readSession (lib(), session);
    EXPECT_EQ (stored.name, "Room test");
    EXPECT_EQ (stored.author, "Jo");
    EXPECT_EQ (stored.distanceUnit, "in");
    EXPECT_EQ (stored.notes, std::optional<std::string> ("tight room"));

    ASSERT_TRUE (lib().guard ("test", [&] { setSessionNotes (lib(), session, " \n\n\t "); }));
    // Blank notes are stored as NULL, unlike a blank name or author, which is refused below.
    EXPECT_EQ (text ("SELECT notes AS v FROM session WHERE id = " + id), "NULL") << "blank lines are no notes";

    EXPECT_EQ (failed (lib().guard ("t", [&] { renameSession (lib(), session, " \t"); })).kind, FailureKind::invalid);
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionAuthor (lib(), session, ""); })).kind, FailureKind::invalid);
    // A code that is no known unit is invalid; mm is known but breaks a rule, so the two fail with
    // different kinds.
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionUnit (lib(), session, "furlong"); })).kind, FailureKind::invalid);
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionUnit (lib(), session, "mm"); })).kind, FailureKind::rule)
        << "a unit sessions are not offered";
    EXPECT_EQ (failed (lib().guard ("t", [&] { renameSession (lib(), session, std::string (201, 'x')); })).kind, FailureKind::rule);
    EXPECT_EQ (readSession (lib(), session).name, "Room test");

    const Id<SessionTag> missing { 999 };
    // The values passed here are acceptable for a session that exists, so the missing session is
    // the only reason left to fail.
    EXPECT_EQ (failed (lib().guard ("t", [&] { renameSession (lib(), missing, "X"); })).kind, FailureKind::gone);
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionNotes (lib(), missing, "x"); })).kind, FailureKind::gone);
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionAuthor (lib(), missing, "x"); })).kind, FailureKind::gone);
    EXPECT_EQ (failed (lib().guard ("t", [&] { setSessionUnit (lib(), missing, "cm"); })).kind, FailureKind::gone);
}

TEST_F (SessionLife, DeletedSessionsListNewestFirstWithTheirTakesAndStoredBytes)
{
    const auto older = addSession ("Older"), newer = addSession ("Newer"), live = addSession ("Live");
    const auto take = addImport (newer, 1);
    addIr (take, 1, 1000);
    addIr (take, 2, 500);
    // This take has no audio: it must count as a take and add no bytes.
    addImport (newer, 2);
    addImport (live, 1);
    trash (older);
    trash (newer);
    // Two calls in quick succession could get the same deletion time, so fixed times make the
    // order certain.
    exec ("UPDATE session SET deleted_at = 100 WHERE name = 'Older'");
    exec ("UPDATE session SET deleted_at = 200 WHERE name = 'Newer'");

    const auto read = lib().guard ("test", [&] { return readDeletedSessions (lib()); });
    ASSERT_TRUE (read) << read.failure().detail;
    // The fields are id, name, deletion time, takes and bytes. Newer has 2 takes and (1000 + 500)
    // * 4 = 6000 bytes; its first take has two channels and must still count once. Older is listed
    // with zeros although it has nothing to join.
    EXPECT_EQ (read.value(), (std::vector<DeletedSession> { { newer, "Newer", 200, 2, 6000 }, { older, "Older", 100, 0, 0 } }));

    EXPECT_EQ (failed (lib().guard ("t", [&] { trashSession (lib(), older); })).kind, FailureKind::gone) << "already deleted";
    ASSERT_TRUE (lib().guard ("t", [&] { restoreSession (lib(), older); }));
    EXPECT_EQ (text ("SELECT deleted_at AS v FROM session WHERE name = 'Older'"), "NULL");
    const auto again = failed (lib().guard ("The session was not restored", [&] { restoreSession (lib(), older); }));
    EXPECT_EQ (again.kind, FailureKind::gone);
    EXPECT_NE (again.message.find ("the session is not among the deleted ones"), std::string::npos) << again.message;
}

TEST_F (SessionLife, DeleteForeverTakesEverythingButNeverALiveSession)
{
    const auto kept = addSession ("Restored meanwhile"), gone = addSession ("Gone");
    for (const auto session : { kept, gone })
    {
        // Session and rig refer to each other through session.rig_id and rig.session_id, so
        // deleting forever has to cope with links in both directions.
        pointSessionAt (session, addRig (session, completeRig()));
        addIr (addImport (session, 1), 1, 10);
        trash (session);
    }

    // Another path restores the session after the deleted list was read.
    ASSERT_TRUE (lib().guard ("t", [&] { restoreSession (lib(), kept); }));
    // Deleting must test the session's state at the time of the call, since a list read earlier
    // may be out of date.
    const auto refused = failed (lib().guard ("The session was not deleted", [&] { forgetSession (lib(), kept); }));
    EXPECT_EQ (refused.kind, FailureKind::gone);
    EXPECT_NE (refused.message.find ("the session is not among the deleted ones"), std::string::npos) << refused.message;
    EXPECT_EQ (number ("SELECT count(*) AS v FROM take WHERE session_id = " + std::to_string (kept.value)), 1)
        << "the live session keeps its takes";

    ASSERT_TRUE (lib().guard ("t", [&] { forgetSession (lib(), gone); }));
    const auto id = std::to_string (gone.value);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM session WHERE id = " + id), 0);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM take WHERE session_id = " + id), 0);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM rig WHERE session_id = " + id), 0);
    // Each session had one IR, so 2 blobs were stored; 1 left means the deletion reached down
    // through take, channel and audio.
    EXPECT_EQ (number ("SELECT count(*) AS v FROM audio_data"), 1) << "only the kept session's audio stays";
    EXPECT_EQ (failed (lib().guard ("t", [&] { forgetSession (lib(), gone); })).kind, FailureKind::gone);
}
}
}
