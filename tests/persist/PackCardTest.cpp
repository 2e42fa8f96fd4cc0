/*
 * Checks saving the author's card of a pack for a session, and the session's author name. The
 * first save of a card makes its uid and starts the revision at 1; later saves keep the uid and
 * add one. What savePackCard returns is compared with the stored row, so the answer and the table
 * must agree. A session with an origin row may not have a card at all.
 */
#include "QueryLibrary.h"

#include "persist/PackCard.h"
#include "persist/SessionOps.h"

namespace vesk::library::testing
{
namespace
{
class PackCardSave : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession();
    }

    void addOrigin()
    {
        // It is the presence of this row that marks the session as opened from a pack; the test
        // does not look at the values in it.
        exec ("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
              "made_with_version, made_at, file_name) VALUES (" + std::to_string (session.value)
              + ", zeroblob(32), zeroblob(16), 1, 'Pack', 'Bea', 'CC BY 4.0', 'v0.3.9', 1690000000000, 'p.cabpack')");
    }

    std::string stored()
    {
        // Without ifnull, missing credits would turn the whole joined text into NULL.
        return text ("SELECT hex(pack_uid) || '|' || title || '|' || ifnull(credits, 'NULL') || '|' || last_revision AS v "
                     "FROM pack_card WHERE session_id = " + std::to_string (session.value));
    }

    static AuthorCard card (std::optional<std::string> credits)
    {
        AuthorCard c;
        c.title = "Cab Pack";
        c.licence = "Mine";
        c.credits = std::move (credits);
        // Ignored: the library owns the uid and the revision.
        c.uid.fill (0xAB);
        // If this were taken over, the first save would not answer with revision 1.
        c.lastRevision = 41;
        return c;
    }

    Id<SessionTag> session;
};

TEST_F (PackCardSave, TheFirstSaveMakesAUidAndLaterSavesKeepItAndCountUp)
{
    const auto first = savePackCard (lib(), session, card (std::string ("Thanks")));
    ASSERT_TRUE (first.ok()) << first.failure().message;
    EXPECT_EQ (first.value().lastRevision, 1);
    // Together with the next check this rules out two mistakes: keeping the uid that was handed
    // in, and returning an array that was never filled.
    EXPECT_NE (first.value().uid, card ({}).uid);
    EXPECT_NE (first.value().uid, (std::array<std::uint8_t, 16> {}));
    // A group size of 0 leaves out the spaces between bytes, and the upper case matches what
    // SQLite's hex() writes.
    const auto uidHex = juce::String::toHexString (first.value().uid.data(), 16, 0).toUpperCase().toStdString();
    EXPECT_EQ (stored(), uidHex + "|Cab Pack|Thanks|1");

    // Without credits the stored ones are cleared; the uid stays, the revision rises by one.
    const auto second = savePackCard (lib(), session, card ({}));
    ASSERT_TRUE (second.ok());
    EXPECT_EQ (second.value().uid, first.value().uid);
    EXPECT_EQ (second.value().lastRevision, 2);
    EXPECT_EQ (stored(), uidHex + "|Cab Pack|NULL|2");

    // Another session gets a uid of its own.
    const auto other = savePackCard (lib(), addSession ("Other"), card ({}));
    ASSERT_TRUE (other.ok());
    EXPECT_NE (other.value().uid, first.value().uid);
}

TEST_F (PackCardSave, RefusesASessionOpenedFromAPackAndOneNotInTheLibrary)
{
    addOrigin();
    const auto refused = failed (savePackCard (lib(), session, card ({})));
    EXPECT_EQ (refused.kind, FailureKind::rule);
    EXPECT_EQ (refused.message, "The pack's card was not kept: a session opened from a pack is not packed again");

    // No origin row, no card: the insert meets the reference to the session.
    EXPECT_FALSE (savePackCard (lib(), Id<SessionTag> { 9999 }, card ({})).ok());
    // One count for both refusals: neither the session from a pack nor the unknown one has left a
    // card.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM pack_card"), 0);
}

TEST_F (PackCardSave, TheAuthorIsStoredTrimmedAndRefusedWhenEmptyOrItsSessionGone)
{
    const auto author = [this] (Id<SessionTag> id, std::string_view text)
    {
        // setSessionAuthor runs inside a guard here, and the constant supplies the beginning of
        // the expected message.
        return lib().guard (kSaveAuthorAction, [&] { setSessionAuthor (lib(), id, text); });
    };
    // The blanks and the tab at the ends go; the one inside the name stays.
    ASSERT_TRUE (author (session, "  Bea Voss\t").ok());
    EXPECT_EQ (text ("SELECT author AS v FROM session WHERE id = " + std::to_string (session.value)), "Bea Voss");

    const auto empty = failed (author (session, " \t "));
    EXPECT_EQ (empty.kind, FailureKind::invalid);
    EXPECT_EQ (empty.message, "The author was not saved: the author is empty");

    const auto gone = failed (author (Id<SessionTag> { 9999 }, "Bea"));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    // The name from the first call is still there, so neither the empty name nor the unknown
    // session changed it.
    EXPECT_EQ (text ("SELECT author AS v FROM session WHERE id = " + std::to_string (session.value)), "Bea Voss");
}
}
}
