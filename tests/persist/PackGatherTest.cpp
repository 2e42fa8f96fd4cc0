/*
 * Checks how picked takes, microphones and mixes are gathered from the library into a PackModel.
 * Takes are written first, picked by their ids and handed to gatherPack with a small card; the
 * answer is either a whole model or one failure for all picks together. The solo and mute flags of
 * the stored strips matter as well, because they decide whether a microphone may be left out of a
 * mix.
 */
#include "PackTakes.h"
#include "QueryLibrary.h"

#include "persist/PackGather.h"
#include "persist/TakeReads.h"

#include <functional>

namespace vesk::library::testing
{
namespace
{
class PackGather : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession ("Cab", "in");
    }

    static PickedTake pickAll (const WrittenTake& take)
    {
        // Every microphone of the take and its main mix: a complete pick, which the refusal cases
        // then spoil in one respect.
        return { take.id, take.channels, { take.mainMix } };
    }

    Result<PackModel> gather (const std::vector<PickedTake>& picks)
    {
        PackCard card;
        card.title = "Pack";
        // Differs from the "in" of the session on purpose: the model must come back with the
        // session's unit and not with this one.
        card.unit = "cm";
        return gatherPack (lib(), session, card, picks);
    }

    void setStrip (const WrittenTake& take, std::size_t channel, bool solo, bool mute)
    {
        // The channel argument counts from 0 while ordinals and messages count from 1, so 1 here
        // is microphone 2.
        exec ("UPDATE mix_strip SET solo = " + std::to_string (solo ? 1 : 0) + ", mute = " + std::to_string (mute ? 1 : 0)
              + " WHERE mix_id = " + std::to_string (take.mainMix.value) + " AND channel_id = "
              + std::to_string (take.channels[channel].value));
    }

    Id<SessionTag> session;
};

TEST_F (PackGather, TakesComeInNumberOrderWithTheirPickedMicrophonesAndTheSessionsUnit)
{
    const auto one = writeCapturedTake (lib(), session, 1);
    const auto two = writeCapturedTake (lib(), session, 3);
    const auto three = writeCapturedTake (lib(), session, 1);
    setStrip (two, 1, false, true); // the microphone left out is muted in Main

    // The takes are picked last first and the microphones third before first, so the order found
    // in the model is gatherPack's own doing.
    const auto model = gather ({ pickAll (three), { two.id, { two.channels[2], two.channels[0] }, { two.mainMix } }, pickAll (one) });
    ASSERT_TRUE (model.ok()) << model.failure().message;
    EXPECT_EQ (model.value().card.unit, "in");
    ASSERT_EQ (model.value().takes.size(), 3u);
    EXPECT_EQ (model.value().takes[0].number, one.number);
    EXPECT_EQ (model.value().takes[2].number, three.number);

    const auto& take = model.value().takes[1];
    EXPECT_EQ (take.sampleRate, 48000);
    EXPECT_EQ (take.rig.cabBack, "closed");
    EXPECT_EQ (take.interface, "Test Interface");
    ASSERT_EQ (take.channels.size(), 2u);
    EXPECT_EQ (take.channels[0].ordinal, 1);
    // The ordinals stay as they are in the library: with microphone 2 left out they read 1 and 3,
    // not 1 and 2. The strips below carry the same numbers.
    EXPECT_EQ (take.channels[1].ordinal, 3);
    EXPECT_EQ (take.channels[1].slot, "grille_c");
    EXPECT_EQ (take.channels[1].distanceMm, 20.0);

    const auto stored = lib().guard ("read", [&] { return loadTakeAudio (lib(), two.id, AudioRole::ir).samples(); });
    ASSERT_TRUE (stored.ok());
    // Index 1 in the model is the third microphone, which stands at index 2 among the audio of the
    // whole take.
    EXPECT_EQ (take.channels[1].ir, stored.value()[2]);

    ASSERT_EQ (take.mixes.size(), 1u);
    EXPECT_EQ (take.mixes[0].name, "Main");
    ASSERT_EQ (take.mixes[0].strips.size(), 2u);
    EXPECT_EQ (take.mixes[0].strips[0].ordinal, 1);
    EXPECT_EQ (take.mixes[0].strips[1].ordinal, 3);

    // Nothing was written: the transaction only read.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM pack_card"), 0);
}

TEST_F (PackGather, ALeftOutMicrophoneMayStayOnlyWhereTheMixDoesNotPlayIt)
{
    struct Case
    {
        const char* what;
        // The one left out is microphone 2; the other is microphone 1, which is picked.
        bool leftOutSolo, leftOutMute, otherSolo;
        bool refused;
    };
    // While no strip is soloed, a strip plays unless it is muted. Once one is soloed, only soloed
    // strips play, so an unmuted strip falls silent in the third case. Solo outweighs mute: in the
    // last case the microphone has both flags and still counts as played.
    const Case cases[] {
        { "muted, nothing soloed", false, true, false, false },
        { "playing, nothing soloed", false, false, false, true },
        { "another soloed", false, false, true, false },
        { "itself soloed", true, true, false, true },
    };
    for (const auto& c : cases)
    {
        // A new take for each case, so the flags set for one do not reach the next.
        const auto take = writeCapturedTake (lib(), session, 2);
        setStrip (take, 1, c.leftOutSolo, c.leftOutMute);
        setStrip (take, 0, c.otherSolo, false);
        const auto model = gather ({ { take.id, { take.channels[0] }, { take.mainMix } } });
        EXPECT_EQ (! model.ok(), c.refused) << c.what;
        if (model.ok())
            EXPECT_EQ (model.value().takes[0].mixes[0].strips.size(), 1u) << c.what;
        else
            EXPECT_EQ (model.failure().message, "The pack could not be made: take " + std::to_string (take.number)
                                                    + ", mix 'Main': microphone 2 is left out but the mix plays it") << c.what;
    }
}

TEST_F (PackGather, RefusalsNameTheTakeAndEndTheWholeGathering)
{
    const auto a = writeCapturedTake (lib(), session, 1);
    const auto b = writeCapturedTake (lib(), session, 1);
    // a and b have numbers 1 and 2, so this import takes number 3, the one its sentence names.
    const auto imported = addImport (session, 3);
    const auto ta = "take " + std::to_string (a.number);

    struct Case
    {
        std::vector<PickedTake> picks;
        FailureKind kind;
        std::string sentence;
    };
    // An id that is not found where it should be gives gone; a pick that contradicts itself or
    // cannot ship gives invalid. The import and the unknown take are picked with empty lists and
    // are still refused for what they are, not for lacking a microphone. The last case puts a good
    // take first, and the bad pick ends the gathering all the same.
    const std::vector<Case> cases {
        { { pickAll (a), pickAll (a) }, FailureKind::invalid, ta + " is picked twice" },
        { { { imported, {}, {} } }, FailureKind::invalid, "take 3 is an IR mix: a pack carries captured takes only" },
        { { { a.id, { b.channels[0] }, { a.mainMix } } }, FailureKind::gone, ta + ": a picked microphone is not the take's" },
        { { { a.id, a.channels, { b.mainMix } } }, FailureKind::gone, ta + ": a picked mix is not the take's" },
        { { { a.id, a.channels, {} } }, FailureKind::invalid, ta + ": a take ships at least one microphone and one mix" },
        { { { a.id, { a.channels[0], a.channels[0] }, { a.mainMix } } }, FailureKind::invalid, ta + ": a microphone is picked twice" },
        { { { a.id, a.channels, { a.mainMix, a.mainMix } } }, FailureKind::invalid, ta + ": a mix is picked twice" },
        { { pickAll (b), { Id<TakeTag> { 9999 }, {}, {} } }, FailureKind::gone, "a picked take is not in the session" },
    };
    for (const auto& c : cases)
    {
        const auto failure = failed (gather (c.picks));
        EXPECT_EQ (failure.kind, c.kind) << c.sentence;
        EXPECT_EQ (failure.message, "The pack could not be made: " + c.sentence);
    }

    // A microphone whose model was cleared since the capture.
    exec ("UPDATE take_channel SET mic_model_id = NULL WHERE id = " + std::to_string (b.channels[0].value));
    // Comes after the table, whose last case picks b whole and needs it complete. This is the same
    // pick, now refused because of the cleared model alone.
    const auto unnamed = failed (gather ({ pickAll (b) }));
    EXPECT_EQ (unnamed.kind, FailureKind::invalid);
    EXPECT_EQ (unnamed.message, "The pack could not be made: take " + std::to_string (b.number) + ", microphone 1 names no model");
}
}
}
