/*
 * Checks what comes back when a session, the origin of an opened pack, the author's own pack card
 * and the cabinet catalogue are read. Rows are put in with plain SQL, so the expected fields
 * follow from the statements beside them and not from the library's own writing code. Absent
 * optional data must come back as an empty optional, while a missing session or a damaged value
 * must become a failure with a kind and a message.
 */
#include "QueryLibrary.h"

#include "persist/ChannelQueries.h"
#include "persist/SessionReads.h"

namespace vesk::library::testing
{
namespace
{
class SessionReads : public QueryLibrary
{
protected:
    // Both seal and uid are pasted into the statement as SQL expressions, so callers pass
    // zeroblob(n) or an x'..' literal, not raw bytes. The defaults have the lengths the reader
    // accepts, 32 and 16 bytes. The notes column is left out, so the origin reads without notes.
    void addOrigin (Id<SessionTag> session, std::string_view seal = "zeroblob(32)", std::string_view uid = "zeroblob(16)")
    {
        exec ("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, credits, "
              "made_with_version, made_at, file_name) VALUES (" + std::to_string (session.value) + ", " + std::string (seal)
              + ", " + std::string (uid) + ", 3, 'Pack', 'Bea', 'CC BY 4.0', 'Thanks', 'v0.3.9', 1690000000000, 'my pack.cabpack')");
    }
};

TEST_F (SessionReads, ANewSessionReadsWithEmptyOptionals)
{
    const auto session = addSession ("Cab 1", "in");
    const auto read = lib().guard ("The session could not be read", [&] { return readSession (lib(), session); });
    ASSERT_TRUE (read.ok());
    const auto& s = read.value();
    EXPECT_EQ (s.id, session);
    EXPECT_EQ (s.name, "Cab 1");
    EXPECT_EQ (s.author, "Ann");
    EXPECT_EQ (s.distanceUnit, "in");
    EXPECT_FALSE (s.rig.has_value());
    EXPECT_EQ (s.lastTakeNumber, 0);
    EXPECT_FALSE (s.lastOpenedAt.has_value());
    EXPECT_FALSE (s.deletedAt.has_value());
    EXPECT_FALSE (s.notes.has_value());
    EXPECT_FALSE (s.exportCab.has_value());
    EXPECT_GT (s.createdAt, 0);

    // Fills the optional columns with distinct values, so that two swapped columns would be
    // noticed.
    exec ("UPDATE session SET deleted_at = 5, notes = 'dry', export_cab = 'PPC-212', last_opened_at = 4 WHERE id = "
          + std::to_string (session.value));
    // A deleted session can still be read here, unlike touching it, which fails as gone.
    const auto deleted = readSession (lib(), session);
    EXPECT_EQ (deleted.deletedAt, std::optional<std::int64_t> (5));
    EXPECT_EQ (deleted.lastOpenedAt, std::optional<std::int64_t> (4));
    EXPECT_EQ (deleted.notes, std::optional<std::string> ("dry"));
    EXPECT_EQ (deleted.exportCab, std::optional<std::string> ("PPC-212"));

    const auto gone = failed (lib().guard ("The session could not be read", [&] { return readSession (lib(), Id<SessionTag> { 99 }); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    // The message is the action passed to guard, a colon and the reason.
    EXPECT_EQ (gone.message, "The session could not be read: the session is not in the library");
}

TEST_F (SessionReads, PackOriginCarriesTheCardWithTheSessionsCurrentUnit)
{
    const auto own = addSession();
    const auto none = lib().guard ("Where the session came from could not be read", [&] { return readPackOrigin (lib(), own); });
    ASSERT_TRUE (none.ok());
    // A session with no origin is a success holding an empty optional; only a session that does
    // not exist is a failure, as the last check of this test shows.
    EXPECT_FALSE (none.value().has_value());

    const auto opened = addSession ("Opened", "cm");
    // Two hex digits make one byte, so 64 of them give the 32 bytes of the seal. The uid has 16
    // different bytes, so reading its index 1 and 15 would reveal a shifted or reversed copy.
    addOrigin (opened, "x'" + std::string (64, 'a') + "'", "x'00112233445566778899aabbccddeeff'");
    auto origin = readPackOrigin (lib(), opened);
    ASSERT_TRUE (origin.has_value());
    EXPECT_EQ (origin->seal[0], 0xaa);
    EXPECT_EQ (origin->seal[31], 0xaa);
    EXPECT_EQ (origin->card.uid[1], 0x11);
    EXPECT_EQ (origin->card.uid[15], 0xff);
    EXPECT_EQ (origin->card.revision, 3);
    EXPECT_EQ (origin->card.title, "Pack");
    EXPECT_EQ (origin->card.author, "Bea");
    EXPECT_EQ (origin->card.unit, "cm");
    EXPECT_EQ (origin->card.licence, "CC BY 4.0");
    EXPECT_EQ (origin->card.credits, std::optional<std::string> ("Thanks"));
    EXPECT_FALSE (origin->card.notes.has_value());
    EXPECT_EQ (origin->card.madeWithVersion, "v0.3.9");
    EXPECT_EQ (origin->card.madeAt, 1690000000000);
    EXPECT_EQ (origin->fileName, "my pack.cabpack");

    // The origin row holds no unit: the card takes it from the session, so changing the session
    // from cm to in must change the card without touching pack_origin.
    exec ("UPDATE session SET distance_unit_id = (SELECT id FROM length_unit WHERE code = 'in') WHERE id = "
          + std::to_string (opened.value));
    EXPECT_EQ (readPackOrigin (lib(), opened)->card.unit, "in");

    const auto gone = failed (lib().guard ("Where the session came from could not be read", [&] { return readPackOrigin (lib(), Id<SessionTag> { 99 }); }));
    EXPECT_EQ (gone.message, "Where the session came from could not be read: the session is not in the library");
}

TEST_F (SessionReads, AuthorCardReadsOrIsAbsent)
{
    const auto session = addSession();
    // Without a pack_card row the result is empty, not a failure.
    EXPECT_FALSE (readPackCard (lib(), session).has_value());

    // The credits are left out of the insert and so stay NULL, while the notes are given; one
    // optional is checked empty and the other filled.
    exec ("INSERT INTO pack_card (session_id, pack_uid, title, licence, notes, last_revision) VALUES ("
          + std::to_string (session.value) + ", x'0102030405060708090a0b0c0d0e0f10', 'My Pack', 'All rights', 'v2 soon', 2)");
    const auto card = lib().guard ("The pack's card could not be read", [&] { return readPackCard (lib(), session); });
    ASSERT_TRUE (card.ok());
    ASSERT_TRUE (card.value().has_value());
    EXPECT_EQ (card.value()->uid[0], 1);
    EXPECT_EQ (card.value()->uid[15], 16);
    EXPECT_EQ (card.value()->title, "My Pack");
    EXPECT_EQ (card.value()->licence, "All rights");
    EXPECT_FALSE (card.value()->credits.has_value());
    EXPECT_EQ (card.value()->notes, std::optional<std::string> ("v2 soon"));
    EXPECT_EQ (card.value()->lastRevision, 2);
}

TEST_F (SessionReads, DigestsOfTheWrongLengthAndOutOfRangeNumbersAreDamage)
{
    // The schema's CHECKs keep such rows out; a damaged or foreign-made file may still hold them.
    exec ("PRAGMA ignore_check_constraints = ON");
    const auto shortUid = addSession ("A");
    // The uid needs exactly 16 bytes; 15 here and 17 below test both sides, so a reader that only
    // asks for enough bytes would fail the second.
    exec ("INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES ("
          + std::to_string (shortUid.value) + ", zeroblob(15), 'T', 'L', 0)");
    const auto longUid = addSession ("B");
    exec ("INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES ("
          + std::to_string (longUid.value) + ", zeroblob(17), 'T', 'L', 0)");
    const auto shortSeal = addSession ("C");
    addOrigin (shortSeal, "zeroblob(31)");
    const auto hugeNumber = addSession ("D");
    // One more than the largest signed 32-bit integer, 2147483647. SQLite stores it without loss
    // in 64 bits, so the reader has to notice that it does not fit instead of cutting it down.
    exec ("UPDATE session SET last_take_number = 2147483648 WHERE id = " + std::to_string (hugeNumber.value));
    exec ("PRAGMA ignore_check_constraints = OFF");

    struct Case
    {
        // Returns void so that reads with different result types fit in one table; the values are
        // dropped because only the failure matters. The lambdas hold the ids by reference, which
        // works because they run within this test.
        std::function<void()> read;
        std::string reason;
    };
    const std::vector<Case> cases = {
        { [&] { readPackCard (lib(), shortUid); }, "a stored digest has the wrong length" },
        { [&] { readPackCard (lib(), longUid); }, "a stored digest has the wrong length" },
        { [&] { readPackOrigin (lib(), shortSeal); }, "a stored digest has the wrong length" },
        { [&] { readSession (lib(), hugeNumber); }, "a stored value is out of range (last_take_number)" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (lib().guard ("The session could not be read", c.read));
        // The kind must be damaged, not gone: the row is there, but its content cannot be used.
        EXPECT_EQ (f.kind, FailureKind::damaged) << c.reason;
        EXPECT_EQ (f.message, "The session could not be read: " + c.reason);
    }
}

TEST_F (SessionReads, TheCabinetListIsOrderedByNameThenId)
{
    // The name starts in lower case on purpose. By byte value it would sort after names with a
    // capital first letter; ignoring case, its second letter puts it at the top.
    exec ("INSERT INTO cab_model (name, factory) VALUES ('aaa Own Cab', 0)");
    const auto cabs = lib().guard ("The list could not be read", [&] { return listCatalog (lib(), Catalog::cabModel); });
    ASSERT_TRUE (cabs.ok());
    // The added cabinet plus the 20 already in the catalogue make 21, so this number changes with
    // the built-in list. As a fatal check it also stops the test before the indexing below could
    // run past a shorter list.
    ASSERT_EQ (cabs.value().size(), 21u);
    EXPECT_EQ (cabs.value()[0].name, "aaa Own Cab");
    EXPECT_FALSE (cabs.value()[0].factory);
    EXPECT_EQ (cabs.value()[1].name, "Ampeg SVT-410HLF");
    EXPECT_TRUE (cabs.value()[1].factory);
    // Compares neighbours without regard to case, starting at 1 because each row looks back at the
    // one before it. The strict comparison also fails if two names differ only in case.
    for (std::size_t i = 1; i < cabs.value().size(); ++i)
        EXPECT_LT (juce::String (cabs.value()[i - 1].name).compareIgnoreCase (cabs.value()[i].name), 0);
}
}
}
