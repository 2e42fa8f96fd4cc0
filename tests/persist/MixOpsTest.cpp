/*
 * Checks renaming and deleting mixes, and deleting DI samples, against a real library. The fixture
 * fills two takes with mixes, one of them locked as the author's, and the tests call the
 * operations and then query the tables directly. Failures are compared by kind and full message,
 * and the list of names shows that a refused call changed nothing.
 */
#include "QueryLibrary.h"

#include "persist/DiSamples.h"
#include "persist/MixOps.h"
#include "persist/MixSave.h"

namespace vesk::library::testing
{
namespace
{
class MixOps : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        const auto session = addSession();
        take = addCapture (session, 1);
        other = addCapture (session, 2);
        channel = addGrille (take, 1, "grille_a");
        main = insertMix (lib(), take, "Main", false);
        // Main alone gets a strip and a master, so the delete test has dependent rows to look for.
        insertMixStrip (lib(), main, take, { channel, {} });
        insertMixMaster (lib(), main, {});
        dark = insertMix (lib(), take, "Dark", false);
        author = insertMix (lib(), take, "Author", true);
        // Stands in the other take, so that a rename to "Bright" in the first one shows that names
        // are compared within a take.
        insertMix (lib(), other, "Bright", false);
    }

    // The inner query sorts by id, so the names come in the order the mixes were added and a
    // rename does not move them.
    std::string names (Id<TakeTag> t)
    {
        return text ("SELECT group_concat(name, ',') AS v FROM (SELECT name FROM mix WHERE take_id = " + std::to_string (t.value)
                     + " ORDER BY id)");
    }

    Id<TakeTag> take, other;
    Id<ChannelTag> channel;
    Id<MixTag> main, dark, author;
};

TEST_F (MixOps, RenameTrimsAndRefusesANameTakenInTheSameTakeOnly)
{
    ASSERT_TRUE (renameMix (lib(), main, " \tClose  ").ok());
    // Another take's mix name is free; letter case counts.
    ASSERT_TRUE (renameMix (lib(), dark, "Bright").ok());
    EXPECT_EQ (names (take), "Close,Bright,Author");

    const auto taken = failed (renameMix (lib(), dark, "Author"));
    EXPECT_EQ (taken.kind, FailureKind::nameTaken);
    EXPECT_EQ (taken.message, "The mix was not renamed: the take already has a mix called 'Author'");
    // It differs from "Author" in letter case alone, and names are compared exactly.
    EXPECT_TRUE (renameMix (lib(), dark, "author").ok());

    EXPECT_EQ (failed (renameMix (lib(), dark, "  ")).kind, FailureKind::invalid);
    const auto gone = failed (renameMix (lib(), Id<MixTag> { 999 }, "X"));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The mix was not renamed: the mix is not in the library");
    // The author's mix is the schema's to refuse.
    EXPECT_FALSE (renameMix (lib(), author, "Mine").ok());
    // The three refused renames left no trace; the second name comes from the rename to "author"
    // that succeeded.
    EXPECT_EQ (names (take), "Close,author,Author");
}

TEST_F (MixOps, DeleteTakesTheStripsAndMasterAndRefusesWhatIsGoneOrLocked)
{
    ASSERT_TRUE (deleteMix (lib(), main).ok());
    EXPECT_EQ (names (take), "Dark,Author");
    // Counts cannot be negative, so a sum of 0 means that both tables are clear of the mix.
    EXPECT_EQ (number ("SELECT (SELECT count(*) FROM mix_strip WHERE mix_id = " + std::to_string (main.value)
                       + ") + (SELECT count(*) FROM mix_master WHERE mix_id = " + std::to_string (main.value) + ") AS v"),
               0);

    // Deleting the same mix again is reported as gone and does not pass as a success.
    const auto gone = failed (deleteMix (lib(), main));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The mix was not deleted: the mix is not in the library");
    EXPECT_FALSE (deleteMix (lib(), author).ok());
    EXPECT_EQ (names (take), "Dark,Author");
}

TEST_F (MixOps, DeletingADiSampleTakesItsAudioAndRefusesOneThatIsGone)
{
    const auto kept = insertDiSample (lib(), "Kept", 1, { 0.5f }, 48000, std::nullopt);
    const auto riff = insertDiSample (lib(), "Riff", 1, { 0.5f, 0.25f }, 48000, std::nullopt);
    ASSERT_TRUE (kept.ok() && riff.ok());
    ASSERT_TRUE (deleteDiSample (lib(), riff.value()).ok());
    // Packs two counts into one number: 11 is one sample and one audio row, those of "Kept". Audio
    // left behind by "Riff" would push it above 11.
    EXPECT_EQ (number ("SELECT (SELECT count(*) FROM di_sample) * 10 + (SELECT count(*) FROM di_sample_data) AS v"), 11);

    const auto gone = failed (deleteDiSample (lib(), riff.value()));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The DI sample was not deleted: the DI sample is not in the library");
}
}
}
