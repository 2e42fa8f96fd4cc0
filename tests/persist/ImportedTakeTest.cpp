/*
 * Builds imported takes from IRs made up in memory and checks the rows they become: channels,
 * audio, mixes, strips and masters. SetUp adds the session they go into, irs and take make the
 * input, and channelsOf reads a take's channels back as one string. The cases go from the limit of
 * eight IRs through new takes, one of them empty, to additions to a take already stored. Refused
 * calls are followed by row counts, which must stay as they were.
 */
#include "QueryLibrary.h"

#include "persist/ImportedTake.h"
#include "persist/MixSave.h"

namespace vesk::library::testing
{
namespace
{
class ImportedTakes : public QueryLibrary
{
protected:
    void SetUp() override
    {
        // The base class comes first, since addSession needs its library.
        QueryLibrary::SetUp();
        session = addSession();
    }

    // Names run f1.wav, f2.wav and so on. The first IR alone gets a microphone, so a take of two
    // or more shows both a set and an empty mic_model_id. They share the same three samples, hence
    // the 3 frames expected in the audio rows.
    std::vector<ImportedIr> irs (std::size_t count)
    {
        std::vector<ImportedIr> out;
        for (std::size_t i = 0; i < count; ++i)
        {
            ImportedIr ir;
            ir.fileName = "f" + std::to_string (i + 1) + ".wav";
            if (i == 0)
                ir.placement.micModel = Id<MicModelTag> { 1 };
            ir.samples = samples;
            out.push_back (ir);
        }
        return out;
    }

    // Capture time and rate are fixed so the tests can write the expected values out.
    ImportedTake take (std::size_t count, std::optional<std::string> name = std::nullopt)
    {
        return { 1767225600000, "v0.4.0", std::move (name), std::nullopt, 48000, irs (count) };
    }

    // Gives ordinal/file/microphone per channel, with '-' for no microphone, joined by semicolons:
    // two fresh IRs read "1/f1.wav/1;2/f2.wav/-". The inner SELECT sorts the rows before they are
    // joined.
    std::string channelsOf (Id<TakeTag> t)
    {
        return text ("SELECT group_concat(ordinal || '/' || source_file_name || '/' || coalesce(mic_model_id, '-'), ';') AS v "
                     "FROM (SELECT * FROM take_channel WHERE take_id = " + std::to_string (t.value) + " ORDER BY ordinal)");
    }

    Id<SessionTag> session;
    std::vector<float> samples { 0.0f, 1.0f, 0.5f };
};

TEST_F (ImportedTakes, TheCountRuleAllowsEightAtMost)
{
    struct Case
    {
        std::int64_t held, adding;
        bool refused;
    };
    // The limit counts what is held plus what is added: 6 + 2 makes 8 and passes, 6 + 3 makes 9
    // and is refused. A full take passes when nothing is added.
    for (const auto& c : { Case { 0, 8, false }, Case { 6, 2, false }, Case { 6, 3, true }, Case { 0, 9, true }, Case { 8, 0, false } })
    {
        const auto result = lib().guard ("x", [&] { checkIrCount (c.held, c.adding); });
        EXPECT_EQ (! result.ok(), c.refused) << c.held << " + " << c.adding;
        if (! result.ok())
        {
            EXPECT_EQ (result.failure().message,
                       "x: an imported take holds at most 8 IRs; it would hold " + std::to_string (c.held + c.adding));
        }
    }
}

TEST_F (ImportedTakes, ANewIrMixHoldsItsIrsWithAMainMixAndNoRig)
{
    const auto made = insertImportedTake (lib(), take (3, " \tFar\t "), session);
    ASSERT_TRUE (made.ok()) << made.failure().message;
    EXPECT_EQ (made.value().number, 1);
    const auto t = std::to_string (made.value().id.value);
    // '-' stands for NULL, so "Far/-/-/..." shows a trimmed name with neither interface nor rig.
    EXPECT_EQ (text ("SELECT name || '/' || coalesce(interface, '-') || '/' || coalesce(rig_id, '-') || '/' || "
                     "captured_at AS v FROM take WHERE id = " + t),
               "Far/-/-/1767225600000");
    EXPECT_EQ (text ("SELECT s.code AS v FROM take t JOIN take_source s ON s.id = t.source_id WHERE t.id = " + t), "file_import");
    EXPECT_EQ (channelsOf (made.value().id), "1/f1.wav/1;2/f2.wav/-;3/f3.wav/-");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio WHERE sample_rate = 48000 AND frames = 3"), 3);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip"), 3);
    EXPECT_EQ (text ("SELECT name AS v FROM mix"), "Main");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master"), 1);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig"), 0);

    // An empty IR mix, unnamed: the mix "Main" with its master and no strips.
    const auto empty = insertImportedTake (lib(), take (0, std::string (" ")), session);
    ASSERT_TRUE (empty.ok()) << empty.failure().message;
    EXPECT_EQ (empty.value().number, 2);
    // A name of blanks alone is stored as no name, not as empty text.
    EXPECT_EQ (text ("SELECT name AS v FROM take WHERE id = " + std::to_string (empty.value().id.value)), "NULL");
    // These counts span the whole library: one master for each of the two takes, and still the
    // three strips of the first.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master"), 2);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip"), 3);

    const auto nine = failed (insertImportedTake (lib(), take (9), session));
    EXPECT_EQ (nine.kind, FailureKind::invalid);
    EXPECT_EQ (nine.message, "The IRs were not imported: an imported take holds at most 8 IRs; it would hold 9");
    const auto gone = failed (insertImportedTake (lib(), take (1), Id<SessionTag> { 999 }));
    EXPECT_EQ (gone.message, "The IRs were not imported: the session is not in the library");
    // The two refused imports left no take behind.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take"), 2);
}

TEST_F (ImportedTakes, AddedIrsFollowTheLastOrdinalWithAStripInEveryMix)
{
    const auto made = insertImportedTake (lib(), take (2), session);
    ASSERT_TRUE (made.ok());
    const auto t = made.value().id;
    // A second mix, so the added IRs have more than one place to get a strip.
    ASSERT_TRUE (lib().guard ("x", [&] { return saveMix (lib(), t, "Second", {}, {}); }).ok());
    // Leaves ordinal 2 as the single channel. The three new IRs must get 3, 4 and 5: counting the
    // channels would give 2 again, and filling the gap would give 1.
    exec ("DELETE FROM take_channel WHERE ordinal = 1");

    auto more = irs (3);
    const auto added = addIrsToTake (lib(), more, t, 48000);
    ASSERT_TRUE (added.ok()) << added.failure().message;
    ASSERT_EQ (added.value().size(), 3u);
    EXPECT_EQ (channelsOf (t), "2/f2.wav/-;3/f1.wav/1;4/f2.wav/-;5/f3.wav/-");
    const auto last = std::to_string (added.value().back().value);
    EXPECT_EQ (text ("SELECT group_concat(m.name) AS v FROM mix_strip s JOIN mix m ON m.id = s.mix_id WHERE s.channel_id = " + last),
               "Main,Second");
    // Adding IRs makes strips but no masters; there is still one per mix.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master"), 2);
}

TEST_F (ImportedTakes, AddingIsRefusedForTheWrongTakeRateOrCount)
{
    // Six IRs leave room for two more, so the case that adds three goes over the limit with 9.
    const auto made = insertImportedTake (lib(), take (6), session);
    ASSERT_TRUE (made.ok());
    const auto t = made.value().id;
    const auto capture = addCapture (session, 2);

    struct Case
    {
        Id<TakeTag> take;
        std::size_t count;
        std::int32_t rate;
        FailureKind kind;
        std::string reason;
    };
    // Each refusal has its own cause: no files, a captured take, an id no take has, too many IRs,
    // and a rate other than the 48000 the take was made with.
    const std::vector<Case> cases {
        { t, 0, 48000, FailureKind::invalid, "no IR file was given" },
        { capture, 1, 48000, FailureKind::invalid, "a captured take keeps what it recorded; IR files go into an imported take" },
        { Id<TakeTag> { 999 }, 1, 48000, FailureKind::gone, "the take is not in the library" },
        { t, 3, 48000, FailureKind::invalid, "an imported take holds at most 8 IRs; it would hold 9" },
        { t, 1, 44100, FailureKind::invalid, "the take's IRs are at 48000 Hz: the files are brought to that rate first" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (addIrsToTake (lib(), irs (c.count), c.take, c.rate));
        EXPECT_EQ (f.kind, c.kind) << c.reason;
        EXPECT_EQ (f.message, "The IRs were not added: " + c.reason);
    }
    // Both counts are those of the first import, so no refused addition wrote part of its rows.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 6);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip"), 6);
}
}
}
