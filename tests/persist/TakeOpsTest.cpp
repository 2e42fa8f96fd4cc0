/*
 * Runs delete, rename and clone on whole takes and checks which rows are left, plus the function
 * that makes a default name for a clone. The fixture gives each test a session with a rig, and can
 * build a take that has rows in all the tables a clone must copy. To compare two takes it turns
 * their rows into one text that leaves out their own ids, so a source and its clone give equal
 * texts. Operations report through a result, so failures are compared by kind and message.
 */
#include "QueryLibrary.h"

#include "kit/sql/Statement.h"
#include "persist/CloneName.h"
#include "persist/MixSave.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"

namespace vesk::library::testing
{
namespace
{
class TakeOps : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession();
        rig = addRig (session, completeRig());
        // Makes this the session's own rig, which is why it outlives the deletion of a take that
        // used it.
        pointSessionAt (session, rig);
    }

    // A captured take of two channels, each with its measurement, IR and raw recording, a mix of
    // the user's with a strip for the first channel only, and the author's locked mix.
    Id<TakeTag> fullCapture (std::int32_t n)
    {
        const auto take = addCapture (session, n, rig);
        insertTakeSweep (lib(), take, { 20.0, 20000.0, 10.0, 2.0 });
        const auto a = addGrille (take, 1, "grille_a");
        const auto b = addGrille (take, 2, "grille_b");
        for (const auto channel : { a, b })
        {
            insertChannelMeasurement (lib(), channel, { -6.0, 40.0, 55.5, 256, 3, 0, 4 });
            const std::vector<float> ir { 0.0f, 1.0f, -0.5f, 0.25f };
            insertChannelAudio (lib(), channel, "ir", 48000, ir);
            insertChannelAudio (lib(), channel, "raw", 48000, std::vector<float> (16, 0.125f));
        }
        korvell::blend::StripParams loud;
        // Gain and mute differ from the default strip, so a clone that wrote default strips would
        // change the text from contentOf.
        loud.gainDb = -3.0;
        loud.mute = true;
        const auto mine = insertMix (lib(), take, "Mine", false);
        insertMixStrip (lib(), mine, take, { a, loud });
        korvell::blend::MasterParams master;
        master.gainDb = 2.0;
        master.lpf.on = true;
        insertMixMaster (lib(), mine, master);
        const auto author = insertMix (lib(), take, "Author", true);
        insertMixStrip (lib(), author, take, { a, {} });
        insertMixStrip (lib(), author, take, { b, loud });
        insertMixMaster (lib(), author, {});
        return take;
    }

    // Every row that belongs to a take, with ids of its own replaced by their order, as one text.
    std::string contentOf (Id<TakeTag> take)
    {
        const auto t = std::to_string (take.value);
        const std::string channels = "(SELECT id FROM take_channel WHERE take_id = " + t + ")";
        // In SQL, joining text with NULL gives NULL, and group_concat over no rows is NULL.
        // Without coalesce, one empty part, such as the sweep of an imported take, would blank the
        // whole text. The bars keep the six parts apart, and strips name their mix and channel by
        // name and ordinal.
        return text ("SELECT coalesce((SELECT group_concat(f1_hz || '/' || tail_s) FROM take_sweep WHERE take_id = " + t + "), '') || '|' || "
                     "coalesce((SELECT group_concat(ordinal || '/' || slot_id || '/' || mic_model_id || '/' || radius_mm || '/' || input_channel, ';') "
                     " FROM (SELECT * FROM take_channel WHERE take_id = " + t + " ORDER BY ordinal)), '') || '|' || "
                     "coalesce((SELECT group_concat(m.snr_db || '/' || m.latency_samples, ';') FROM channel_measurement m "
                     " JOIN take_channel c ON c.id = m.channel_id WHERE c.take_id = " + t + "), '') || '|' || "
                     "coalesce((SELECT group_concat(a.role_id || '/' || a.sample_rate || '/' || a.frames || '/' || hex(d.samples), ';') "
                     " FROM audio a JOIN audio_data d ON d.audio_id = a.id WHERE a.channel_id IN " + channels + "), '') || '|' || "
                     "coalesce((SELECT group_concat(x.name || '/' || c.ordinal || '/' || s.gain_db || '/' || s.mute, ';') FROM mix_strip s "
                     " JOIN mix x ON x.id = s.mix_id JOIN take_channel c ON c.id = s.channel_id WHERE s.take_id = " + t + "), '') || '|' || "
                     "coalesce((SELECT group_concat(x.name || '/' || m.gain_db || '/' || m.lpf_on, ';') FROM mix_master m "
                     " JOIN mix x ON x.id = m.mix_id WHERE x.take_id = " + t + "), '') AS v");
    }

    Id<SessionTag> session;
    Id<RigTag> rig;
};

TEST_F (TakeOps, DeletingATakeTakesItsRowsAndItsRigWhenNothingElseUsesIt)
{
    const auto first = fullCapture (1);
    // Used by the second take alone and not by the session, so it should go when that take goes.
    const auto own = addRig (session, completeRig());
    const auto second = addCapture (session, 2, own);
    addGrille (second, 1, "grille_a");

    ASSERT_TRUE (deleteTake (lib(), first).ok());
    // Whole tables can be counted because the second take was given no sweep, measurement or mix.
    for (const auto* table : { "take_sweep", "channel_measurement", "mix", "mix_strip", "mix_master" })
        EXPECT_EQ (number (std::string ("SELECT COUNT(*) AS v FROM ") + table), 0) << table;
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio"), 0);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio_data"), 0);
    // The session's rig stays; the second take's own rig stays while the take does.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig WHERE id = " + std::to_string (rig.value)), 1);

    ASSERT_TRUE (deleteTake (lib(), second).ok());
    // The second take's rig went with it, and the one left is the session's.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig"), 1);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 0);
    // Deleting both takes does not turn the counter back, so the numbers 1 and 2 are not given out
    // again.
    EXPECT_EQ (number ("SELECT last_take_number AS v FROM session"), 2);

    const auto gone = failed (deleteTake (lib(), first));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The take was not deleted: the take is not in the library");
}

TEST_F (TakeOps, RenamingTrimsAndABlankNameLeavesTheTakeUnnamed)
{
    const auto take = addCapture (session, 1);
    const auto name = [&] { return text ("SELECT name AS v FROM take WHERE id = " + std::to_string (take.value)); };

    ASSERT_TRUE (renameTake (lib(), take, " \tBright edge\t ").ok());
    EXPECT_EQ (name(), "Bright edge");
    ASSERT_TRUE (renameTake (lib(), take, " \t ").ok());
    // A name of blanks alone is stored as no name, which the text helper shows as the word NULL.
    EXPECT_EQ (name(), "NULL");

    ASSERT_TRUE (renameTake (lib(), take, "Kept").ok());
    // At 201 characters the name is refused by a rule, and the old name must still be there.
    const auto tooLong = failed (renameTake (lib(), take, std::string (201, 'x')));
    EXPECT_EQ (tooLong.kind, FailureKind::rule);
    EXPECT_EQ (name(), "Kept");

    const auto gone = failed (renameTake (lib(), Id<TakeTag> { 999 }, "Any"));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The take was not renamed: the take is not in the library");
}

TEST_F (TakeOps, ACloneCopiesEverythingAndItsMixesAreTheUsersOwn)
{
    const auto source = fullCapture (1);
    // Takes number 2, so the clone must get 3: the session's next number, not the source's plus
    // one.
    addCapture (session, 2);
    const auto before = contentOf (source);
    // A list of n rows has n - 1 semicolons, so the counts give 1 + 1 + 3 + 2 + 1 = 8, and the
    // single sweep adds none. This shows that the text really holds all the rows before it is used
    // for comparing.
    EXPECT_EQ (std::count (before.begin(), before.end(), ';'), 8) << before; // 2 channels, 2 measurements, 4 audio rows, 3 strips, 2 masters

    const auto clone = cloneTake (lib(), source, "  Copy  ");
    ASSERT_TRUE (clone.ok()) << clone.failure().message;
    EXPECT_EQ (clone.value().number, 3);
    const auto c = std::to_string (clone.value().id.value);
    EXPECT_EQ (contentOf (clone.value().id), before);
    EXPECT_EQ (contentOf (source), before);
    // The name is trimmed, the clone points at the same rig row as its source, and the capture
    // time is copied, not set anew.
    EXPECT_EQ (text ("SELECT name || '/' || rig_id || '/' || interface || '/' || captured_at AS v FROM take WHERE id = " + c),
               "Copy/" + std::to_string (rig.value) + "/Test Interface/1700000000000");
    // The source's Author mix was inserted with the pack flag set; in the clone both flags are 0.
    EXPECT_EQ (text ("SELECT group_concat(name || '/' || from_pack) AS v FROM (SELECT * FROM mix WHERE take_id = " + c
                     + " ORDER BY id)"),
               "Mine/0,Author/0");

    // The clone's copy of the author's mix can be saved over; the source's still cannot.
    EXPECT_TRUE (lib().guard ("x", [&] { return saveMix (lib(), clone.value().id, "Author", {}, {}); }).ok());
    EXPECT_FALSE (lib().guard ("x", [&] { return saveMix (lib(), source, "Author", {}, {}); }).ok());

    // Deleting the source leaves the clone whole.
    const auto cloned = contentOf (clone.value().id);
    // The text was read again after the save over Author, so this compares the clone with its
    // state just before the delete.
    ASSERT_TRUE (deleteTake (lib(), source).ok());
    EXPECT_EQ (contentOf (clone.value().id), cloned);
}

TEST_F (TakeOps, CloningAnIrMixWritesNoSweepOrMeasurements)
{
    const auto mix = addImport (session, 4);
    const auto ir = addImported (mix, 1);
    insertChannelAudio (lib(), ir, "ir", 44100, std::vector<float> { 0.5f, 0.25f });
    const auto main = insertMix (lib(), mix, "Main", false);
    insertMixStrip (lib(), main, mix, { ir, {} });
    insertMixMaster (lib(), main, {});

    const auto clone = cloneTake (lib(), mix, "");
    ASSERT_TRUE (clone.ok()) << clone.failure().message;
    // The import was added as number 4, so the session goes on with 5 although it holds one take.
    EXPECT_EQ (clone.value().number, 5);
    const auto c = std::to_string (clone.value().id.value);
    EXPECT_EQ (text ("SELECT name AS v FROM take WHERE id = " + c), "NULL");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_sweep"), 0);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM channel_measurement"), 0);
    EXPECT_EQ (contentOf (clone.value().id), contentOf (mix));
    EXPECT_EQ (text ("SELECT source_file_name AS v FROM take_channel WHERE take_id = " + c), "ir-1.wav");
}

TEST_F (TakeOps, ACloneThatCannotBeWrittenLeavesNothing)
{
    const auto source = fullCapture (1);
    // This is the largest 32-bit signed number, so there is no next one to give. The clone must
    // fail and leave the source as the only take.
    exec ("UPDATE session SET last_take_number = 2147483647");
    const auto full = failed (cloneTake (lib(), source, "x"));
    EXPECT_EQ (full.message, "The take was not cloned: the session has used every take number");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take"), 1);

    const auto gone = failed (cloneTake (lib(), Id<TakeTag> { 999 }, "x"));
    EXPECT_EQ (gone.kind, FailureKind::gone);
}

TEST (DefaultCloneName, FillsTheTemplatesAndKeepsTwoHundredCharacters)
{
    const auto name = [] (std::optional<std::string> n, bool irMix, std::int32_t number)
    {
        // The first template serves a take with a name, the second one without. The last text
        // stands in for the name of an unnamed IR mix, which therefore uses the first template.
        return defaultCloneName (n, irMix, number, "{name} (copy of {n})", "Copy of {n}", "IR mix");
    };
    EXPECT_EQ (name (std::nullopt, false, 7), "Copy of 7");
    EXPECT_EQ (name (std::string (" \t "), false, 7), "Copy of 7");
    EXPECT_EQ (name (std::nullopt, true, 3), "IR mix (copy of 3)");
    EXPECT_EQ (name (std::string (" \tBright\t "), false, 2), "Bright (copy of 2)");
    // Placeholders inside the take's own name are kept as they are and not filled in a second
    // time.
    EXPECT_EQ (name (std::string ("A {n} and {name}"), false, 4), "A {n} and {name} (copy of 4)");

    // " (copy of 12)" is 13 characters: a 195-character name loses 8.
    const auto long195 = name (std::string (195, 'a'), false, 12);
    EXPECT_EQ (long195, std::string (187, 'a') + " (copy of 12)");
    // A cut that ends in blanks loses them too.
    const auto blanks = name (std::string (180, 'a') + std::string (10, ' ') + std::string (5, 'b'), false, 12);
    // Cutting the 195 characters to 187 leaves 180 letters and 7 blanks, and the blanks are then
    // dropped, so the result is shorter than 200.
    EXPECT_EQ (blanks, std::string (180, 'a') + " (copy of 12)");
    // Characters, not bytes: each "é" is two bytes and one character, and is never split.
    std::string accents;
    for (int i = 0; i < 195; ++i)
        accents += "\xC3\xA9";
    const auto cut = name (accents, false, 12);
    // The 187 characters kept take up 374 bytes; with the 13 of the ending that makes 200
    // characters in 387 bytes.
    EXPECT_EQ (cut, accents.substr (0, 2 * 187) + " (copy of 12)");
}
}
}
