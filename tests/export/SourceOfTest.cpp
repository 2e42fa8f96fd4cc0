/*
 * Checks what sourceOf gathers from a session for a pack: its captured takes with their channels,
 * mixes, strips and naming inputs. The tests write takes with the persist helpers and then alter
 * rows by SQL, to reach states the helpers do not produce by themselves.
 */
#include "tests/persist/PackTakes.h"
#include "tests/persist/QueryLibrary.h"

#include "export/SourceOf.h"

namespace vesk::library::testing
{
namespace
{
using SourceOf = QueryLibrary;

TEST_F (SourceOf, ListsCapturedTakesOnlyWithDefaultStripsWhereAMixHasNone)
{
    const auto session = addSession ("Cab", "in");
    const auto take = writeCapturedTake (lib(), session, 2);
    // An imported take in the same session, which must not be listed: one take is expected below.
    addImport (session, take.number + 1);
    // The second channel loses its strip row, yet two strips are expected: the gap is filled with
    // default StripParams, keeping strips in step with channels. The first strip's -3 dB shows
    // that stored values are kept.
    exec ("DELETE FROM mix_strip WHERE channel_id = " + std::to_string (take.channels[1].value));
    exec ("UPDATE mix_strip SET gain_db = -3 WHERE channel_id = " + std::to_string (take.channels[0].value));

    const auto source = packexport::sourceOf (lib(), session);
    ASSERT_TRUE (source.ok()) << source.failure().message;
    const auto& s = source.value();
    EXPECT_EQ (s.sessionName, "Cab");
    EXPECT_EQ (s.unit, "in");
    EXPECT_FALSE (s.fromPack);
    EXPECT_FALSE (s.card.has_value());
    ASSERT_EQ (s.takes.size(), 1u);

    const auto& t = s.takes[0];
    EXPECT_EQ (t.take.id, take.id);
    EXPECT_EQ (t.channelIds, take.channels);
    EXPECT_EQ (t.mixIds, std::vector<Id<MixTag>> { take.mainMix });
    EXPECT_FALSE (t.part.unreadable);
    EXPECT_EQ (t.part.channelTicks, (std::vector<bool> { true, true }));
    ASSERT_EQ (t.part.mixes.size(), 1u);
    ASSERT_EQ (t.part.mixes[0].strips.size(), 2u);
    EXPECT_EQ (t.part.mixes[0].strips[0].gainDb, -3.0);
    EXPECT_EQ (t.part.mixes[0].strips[1], korvell::blend::StripParams {});
    EXPECT_EQ (t.part.names.mics.pieces.size(), 2u);
    EXPECT_FALSE (t.part.names.cabName.empty());
    EXPECT_FALSE (t.part.names.typedCode.has_value());

    EXPECT_FALSE (packexport::sourceOf (lib(), Id<SessionTag> { 9999 }).ok());
}

TEST_F (SourceOf, ATakeWhoseRigCannotBeReadStaysListedAsUnreadable)
{
    const auto session = addSession();
    const auto take = writeCapturedTake (lib(), session, 1);
    // With enforcement on, SQLite would reject a rig_id that points at no row.
    exec ("PRAGMA foreign_keys = OFF");
    exec ("UPDATE take SET rig_id = 99999 WHERE id = " + std::to_string (take.id.value));
    exec ("PRAGMA foreign_keys = ON");

    const auto source = packexport::sourceOf (lib(), session);
    // One unreadable rig marks its take and does not fail the whole read, so the take can still be
    // shown.
    ASSERT_TRUE (source.ok()) << source.failure().message;
    ASSERT_EQ (source.value().takes.size(), 1u);
    EXPECT_TRUE (source.value().takes[0].part.unreadable);
    EXPECT_FALSE (source.value().takes[0].part.rig.has_value());
}
}
}
