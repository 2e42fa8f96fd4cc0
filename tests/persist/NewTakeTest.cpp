/*
 * Covers the steps that make up a new take: drawing its number from the session, choosing its rig
 * row and writing its main mix. Each step is tried alone, then they run together in one
 * transaction that fails near its end. The number follows the session's last_take_number and not
 * the takes present, so the tests set that column directly to reach its upper end. Results are
 * checked by counting and reading rows with SQL.
 */
#include "QueryLibrary.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/NewTake.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"

namespace vesk::library::testing
{
namespace
{
using korvell::sql::sqlite::Transaction;

class NewTakeRows : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession();
    }

    std::int32_t next()
    {
        // Unwraps the number, so this suits only calls that must succeed; the refusals below go
        // through guard themselves to keep the failure.
        return lib().guard ("test", [&] { return nextTakeNumber (lib(), session); }).value();
    }

    Result<std::optional<Id<RigTag>>> rigFor (const std::optional<Rig>& rig)
    {
        return lib().guard ("test", [&]
        {
            // The commit has to come before the return, because a transaction that ends without
            // one is undone and the id would then name no row. In the result, a failure is the
            // outer layer and "no rig" is the empty optional inside it.
            Transaction transaction (lib().db);
            auto id = rigForNewTake (lib(), session, rig);
            transaction.commit();
            return id;
        });
    }

    std::int64_t rigRows() { return number ("SELECT COUNT(*) AS v FROM rig"); }

    Id<SessionTag> session;
};

TEST_F (NewTakeRows, TakeNumbersRiseAndAreNeverGivenTwice)
{
    EXPECT_EQ (next(), 1);
    for (std::int32_t n = 1; n <= 5; ++n)
        addCapture (session, n);
    const auto fifth = Id<TakeTag> { number ("SELECT id AS v FROM take WHERE number = 5") };
    ASSERT_TRUE (deleteTake (lib(), fifth).ok());
    // After the delete the highest number present is 4, so counting from the rows would give 5
    // again. The answer 6 shows that the session remembers what it has handed out.
    EXPECT_EQ (next(), 6);

    exec ("UPDATE session SET last_take_number = 2147483646");
    // 2147483647 is the largest std::int32_t. With the counter one below it, the last number is
    // still given; with the counter at it, one more would overflow, so the session is refused as
    // full.
    EXPECT_EQ (next(), 2147483647);
    exec ("UPDATE session SET last_take_number = 2147483647");
    const auto full = failed (lib().guard ("The take was not saved", [&] { return nextTakeNumber (lib(), session); }));
    EXPECT_EQ (full.kind, FailureKind::rule);
    EXPECT_EQ (full.message, "The take was not saved: the session has used every take number");

    const auto gone = failed (lib().guard ("x", [&] { return nextTakeNumber (lib(), Id<SessionTag> { 999 }); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "x: the session is not in the library");
}

TEST_F (NewTakeRows, TheRigIsTheSessionsWhenItSaysTheSameAndANewRowOtherwise)
{
    // No rig given: no row, whatever the session has.
    EXPECT_EQ (rigFor (std::nullopt).value(), std::nullopt);
    EXPECT_EQ (rigRows(), 0);

    // A session without a rig: the given one becomes a new row of the session.
    const auto first = rigFor (completeRig()).value();
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (rigRows(), 1);
    EXPECT_EQ (number ("SELECT session_id AS v FROM rig"), session.value);
    // rigForNewTake makes the row but does not point the session at it. The session still has no
    // rig, which this read reports as -1, until pointSessionAt is called.
    EXPECT_EQ (number ("SELECT rig_id AS v FROM session"), -1);

    pointSessionAt (session, first);
    // The same rig as before now matches the one the session points at, so its id comes back and
    // the count stays at 1.
    EXPECT_EQ (rigFor (completeRig()).value(), first);
    EXPECT_EQ (rigRows(), 1);

    // One field apart, and a rig that leaves fields unstated: a new row each, the session unmoved.
    auto tweeter = completeRig();
    tweeter.hasTweeter = true;
    const auto other = rigFor (tweeter).value();
    ASSERT_TRUE (other.has_value());
    EXPECT_NE (*other, *first);
    Rig partial;
    partial.instrument = "bass";
    EXPECT_TRUE (rigFor (partial).value().has_value());
    // The first row, one for the tweeter and one for the partial rig make 3.
    EXPECT_EQ (rigRows(), 3);
    EXPECT_EQ (number ("SELECT rig_id AS v FROM session"), first->value);
}

TEST_F (NewTakeRows, TheMainMixHasADefaultStripPerChannelInOrderAndADefaultMaster)
{
    // A take without channels: its main mix and master must be written all the same, only without
    // strips.
    const auto empty = addImport (session, 1);
    const auto take = addCapture (session, 2);
    std::vector<Id<ChannelTag>> channels { addGrille (take, 1, "grille_a"), addGrille (take, 2, "grille_b"), addGrille (take, 3, "grille_c") };
    ASSERT_TRUE (lib().guard ("test", [&]
    {
        insertMainMix (lib(), empty, {});
        // The order 3, 1, 2 follows neither the ids nor the ordinals, so sorting anywhere on the
        // way would show in the check of the strips below.
        insertMainMix (lib(), take, std::vector<Id<ChannelTag>> { channels[2], channels[0], channels[1] });
    }).ok());

    EXPECT_EQ (text ("SELECT group_concat(name || '/' || from_pack) AS v FROM mix"), "Main/0,Main/0");
    // Counts only the masters that hold all of these values, so a single wrong field lowers the
    // count below 2. The strip check further down works in the same way.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master m JOIN mix x ON x.id = m.mix_id WHERE m.gain_db = 0 "
                       "AND m.hpf_on = 0 AND m.hpf_hz = 80 AND m.hpf_slope_db = 24 AND m.lpf_on = 0 AND m.lpf_hz = 8000 "
                       "AND m.lpf_slope_db = 12"),
               2);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip s JOIN mix m ON m.id = s.mix_id WHERE m.take_id = "
                       + std::to_string (empty.value)),
               0);
    // Strips in the order given, each at the defaults.
    EXPECT_EQ (text ("SELECT group_concat(channel_id) AS v FROM (SELECT channel_id FROM mix_strip ORDER BY rowid)"),
               std::to_string (channels[2].value) + "," + std::to_string (channels[0].value) + ","
                   + std::to_string (channels[1].value));
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip WHERE gain_db = 0 AND phase_deg = 0 AND shift_ms = 0 AND "
                       "solo = 0 AND mute = 0 AND hpf_on = 0 AND hpf_hz = 80 AND hpf_slope_db = 24 AND lpf_on = 0 AND "
                       "lpf_hz = 8000 AND lpf_slope_db = 12"),
               3);
}

TEST_F (NewTakeRows, AFailureInAStripRollsTheWholeTakeBack)
{
    const auto written = lib().guard ("The take was not saved", [&]
    {
        // One transaction spans the number, the rig, the take, its channels and the mix, so a
        // failure at any of them has to undo the others too.
        Transaction transaction (lib().db);
        const auto number = nextTakeNumber (lib(), session);
        const auto rig = rigForNewTake (lib(), session, completeRig());
        const auto take = insertTake (lib(), session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                                      std::string ("Interface"), rig);
        const auto a = addGrille (take, 1, "grille_a");
        const auto b = addGrille (take, 2, "grille_b");
        // A channel of no take: its strip breaks the mix's foreign key.
        insertMainMix (lib(), take, std::vector<Id<ChannelTag>> { a, b, Id<ChannelTag> { 9999 } });
        // The bad strip keeps this from completing, so the transaction ends uncommitted.
        transaction.commit();
        return number;
    });
    EXPECT_FALSE (written.ok());
    // The set-up adds only a session, so each of these tables was empty before and must count 0
    // again.
    for (const auto* table : { "take", "take_channel", "mix", "mix_strip", "mix_master", "rig" })
        EXPECT_EQ (number (std::string ("SELECT COUNT(*) AS v FROM ") + table), 0) << table;
    // The counter is back as well: the number drawn in the failed attempt was 1, and it is not
    // used up.
    EXPECT_EQ (number ("SELECT last_take_number AS v FROM session"), 0);
}
}
}
