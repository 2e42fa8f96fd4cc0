/*
 * Imports model packs into a library session and checks, through SQL and through packReportSource,
 * what came in. Each import goes through the fixture's helper, which runs importPack inside the
 * library's guard, so a test sees failures as Result values. Two inputs steer a test: the model,
 * varied from a sample with three takes, and the seal, by which an earlier import of the same pack
 * is recognised. Row counts taken before and after an import show whether it added rows, reused
 * them or undid them.
 */
#include "QueryLibrary.h"

#include "persist/PackImport.h"

#include "../model/PackSample.h"

namespace vesk::library::testing
{
namespace
{
// Every take carries a mix, as packs made by the app do.
PackModel packOfThree()
{
    // The sample's second take has no mixes, so it borrows the first take's. The new name keeps
    // the two lists apart: a mix read back under the wrong take makes the models differ.
    auto model = vesk::testing::fullPack();
    model.takes[1].mixes = model.takes[0].mixes;
    model.takes[1].mixes[0].name = "Edge mix";
    return model;
}

pack::Seal sealOf (std::uint8_t first)
{
    // The braces zero the whole seal, so two seals made here differ in their first byte alone.
    // sealOf (1) and sealOf (2) stand for two packs, sealOf (1) used twice for one pack.
    pack::Seal seal {};
    seal[0] = first;
    seal[31] = 7;
    return seal;
}

class PackImport : public QueryLibrary
{
protected:
    Result<ImportedPack> import (const PackModel& model, const pack::Seal& seal, std::string_view fileName = "Pack.zip")
    {
        // The seal is handed in and not worked out from the model, so a test can pair any model
        // with any seal.
        return lib().guard (kOpenPackAction, [&] { return importPack (lib(), model, seal, fileName); });
    }

    std::int64_t count (const std::string& table) { return number ("SELECT count(*) AS v FROM " + table); }
};

TEST_F (PackImport, APackBecomesASessionThatReadsBackAsThePack)
{
    const auto model = packOfThree();
    // The blanks and tabs around the name must be trimmed before it is stored: file_name becomes
    // "Cab Pack.zip", with its inner space kept.
    const auto imported = import (model, sealOf (1), " \tCab Pack.zip\t ");
    ASSERT_TRUE (imported.ok()) << imported.failure().message;
    EXPECT_FALSE (imported.value().openedBefore);
    const auto session = imported.value().sessionId;

    const auto back = packReportSource (lib(), session);
    ASSERT_TRUE (back.ok()) << back.failure().message;
    EXPECT_TRUE (back.value() == model);

    const auto id = std::to_string (session.value);
    EXPECT_EQ (text ("SELECT file_name AS v FROM pack_origin WHERE session_id = " + id), "Cab Pack.zip");
    EXPECT_EQ (text ("SELECT name AS v FROM session WHERE id = " + id), model.card.title);
    // Takes 1 and 4 share a rig; take 7 has a tweeter and the session points at its rig.
    EXPECT_EQ (number ("SELECT count(*) AS v FROM rig WHERE session_id = " + id), 2);
    EXPECT_EQ (number ("SELECT s.rig_id = t.rig_id AS v FROM session s JOIN take t ON t.session_id = s.id WHERE t.number = 7"), 1);
    // The takes are numbered 1, 4 and 7, so the session must record the highest number, 7, and not
    // the count of takes, 3.
    EXPECT_EQ (number ("SELECT last_take_number AS v FROM session WHERE id = " + id), 7);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM mix WHERE from_pack = 0"), 0);

    // A mix the user adds later is not the pack's.
    exec ("INSERT INTO mix (take_id, name, from_pack) SELECT id, 'Mine', 0 FROM take WHERE number = 1");
    EXPECT_TRUE (packReportSource (lib(), session).value() == model);
}

TEST_F (PackImport, ATakeWithoutMixesReadsBackAsThePackHeldIt)
{
    // The pack rules let a take carry no mix; the report reads it back as it is.
    const auto model = vesk::testing::fullPack();
    // Guards the premise: if the sample ever gained a mix here, the test would still pass but
    // prove nothing about empty takes.
    ASSERT_TRUE (model.takes[1].mixes.empty());
    const auto imported = import (model, sealOf (3));
    ASSERT_TRUE (imported.ok()) << imported.failure().message;
    const auto back = packReportSource (lib(), imported.value().sessionId);
    ASSERT_TRUE (back.ok()) << back.failure().message;
    EXPECT_TRUE (back.value() == model);
}

TEST_F (PackImport, APackOpenedBeforeIsFoundBySealAndTakenBackFromDeletedSessions)
{
    const auto model = packOfThree();
    const auto first = import (model, sealOf (1)).value();
    const auto sessions = count ("session");

    const auto again = import (model, sealOf (1));
    ASSERT_TRUE (again.ok());
    EXPECT_TRUE (again.value().openedBefore);
    EXPECT_EQ (again.value().sessionId, first.sessionId);
    EXPECT_EQ (count ("session"), sessions);

    // A value in deleted_at marks the session as deleted while its row stays, so the seal still
    // finds it. The next import must return that session and set deleted_at back to NULL.
    exec ("UPDATE session SET deleted_at = 5 WHERE id = " + std::to_string (first.sessionId.value));
    EXPECT_TRUE (import (model, sealOf (1)).value().openedBefore);
    EXPECT_EQ (number ("SELECT deleted_at IS NULL AS v FROM session WHERE id = " + std::to_string (first.sessionId.value)), 1);

    // Another seal (a new revision or another build) is another session; a session deleted for good
    // took its origin along, so the pack comes in afresh.
    EXPECT_FALSE (import (model, sealOf (2)).value().openedBefore);
    exec ("DELETE FROM session WHERE id = " + std::to_string (first.sessionId.value));
    const auto afresh = import (model, sealOf (1)).value();
    EXPECT_FALSE (afresh.openedBefore);
    EXPECT_NE (afresh.sessionId, first.sessionId);
}

TEST_F (PackImport, GearNamesMatchWithoutAsciiCaseAndKeepThePacksSpelling)
{
    exec ("INSERT INTO cab_model (name, factory) VALUES ('Big Box', 0)");
    exec ("INSERT INTO mic_model (name, factory) VALUES ('ÉCHO', 0)");
    const auto cabs = count ("cab_model");
    const auto mics = count ("mic_model");

    auto model = packOfThree();
    for (auto& take : model.takes)
    {
        // The spelling differs from the stored "Big Box" in ASCII case alone, so the existing
        // entry has to be reused. The accented microphone name differs from its entry in a letter
        // outside ASCII.
        take.rig.cabModel = "BIG box";
        take.channels[0].micModel = "écho";
    }
    const auto session = import (model, sealOf (3)).value().sessionId;
    const auto id = std::to_string (session.value);

    EXPECT_EQ (count ("cab_model"), cabs);
    // The lower-case word finds the row because the column compares without ASCII case. The entry
    // keeps the user's spelling, and the pack's own goes to pack_cab_spelling.
    EXPECT_EQ (text ("SELECT name AS v FROM cab_model WHERE name = 'big box'"), "Big Box");
    EXPECT_EQ (text ("SELECT name AS v FROM pack_cab_spelling WHERE session_id = " + id), "BIG box");
    // Only ASCII letters fold: "écho" is a new user entry; so is the pack's "Ribbon".
    EXPECT_EQ (count ("mic_model"), mics + 2);
    EXPECT_EQ (number ("SELECT factory AS v FROM mic_model WHERE name = 'écho'"), 0);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM pack_mic_spelling WHERE session_id = " + id), 2);
    // One spelling per entry however many takes use it; a stated speaker has one too, the unstated amp none.
    EXPECT_EQ (number ("SELECT count(*) AS v FROM pack_cab_spelling WHERE session_id = " + id), 1);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM pack_speaker_spelling WHERE session_id = " + id), 1);
    EXPECT_EQ (number ("SELECT count(*) AS v FROM pack_amp_spelling WHERE session_id = " + id), 0);

    // Renamed later, the entry still reads under the pack's word.
    exec ("UPDATE cab_model SET name = 'Box' WHERE name = 'Big Box'");
    EXPECT_EQ (packReportSource (lib(), session).value().takes[0].rig.cabModel, "BIG box");
}

TEST_F (PackImport, AFailedImportLeavesNothingBehind)
{
    const auto before = std::vector { count ("session"), count ("cab_model"), count ("mic_model"), count ("pack_origin") };
    const auto counts = [&] { return std::vector { count ("session"), count ("cab_model"), count ("mic_model"), count ("pack_origin") }; };

    // Nothing is left of this file name once it is trimmed, so the import is refused as invalid.
    EXPECT_EQ (failed (import (packOfThree(), sealOf (4), " \t ")).kind, FailureKind::invalid);

    auto spelledTwice = packOfThree();
    // The sample spells this microphone "Ribbon" elsewhere. Both spellings fold to one entry, and
    // a session keeps one spelling per entry, so the pack could not read back as it was; the
    // import is refused instead.
    spelledTwice.takes[2].channels[1].micModel = "RIBBON";
    const auto twice = failed (import (spelledTwice, sealOf (4)));
    EXPECT_EQ (twice.kind, FailureKind::invalid);
    EXPECT_NE (twice.message.find ("The pack was not opened"), std::string::npos);
    EXPECT_EQ (counts(), before);

    // Makes inserts into mix_master fail, so this import breaks off in the database and not at a
    // check of the model. The unchanged counts show that session, gear and origin rows are undone
    // together.
    exec ("CREATE TEMP TRIGGER no_master BEFORE INSERT ON mix_master BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_EQ (failed (import (packOfThree(), sealOf (4))).kind, FailureKind::rule);
    EXPECT_EQ (counts(), before);
    exec ("DROP TRIGGER no_master");
    // The same model and seal are accepted once the trigger is gone, so the failed attempts left
    // nothing that blocks a retry.
    EXPECT_TRUE (import (packOfThree(), sealOf (4)).ok());
}

TEST_F (PackImport, TheReportSourceRefusesASessionNotFromAPack)
{
    const auto own = addSession ("Mine");
    const auto refused = failed (packReportSource (lib(), own));
    EXPECT_EQ (refused.kind, FailureKind::gone);
    EXPECT_NE (refused.message.find ("the session was not opened from a pack"), std::string::npos);
    // A session that does not exist gets the same kind as one that exists without a pack's origin.
    EXPECT_EQ (failed (packReportSource (lib(), Id<SessionTag> { 999 })).kind, FailureKind::gone);
}
}
}
