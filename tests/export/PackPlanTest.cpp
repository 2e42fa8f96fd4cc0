/*
 * Plans the files of a pack from hand-made takes and checks the paths, their order and the
 * problems raised, without rendering audio or writing files. The helpers make an input that raises
 * no problem: take() fills one take, input() adds the card texts and one rate and length, and each
 * test then changes what it is about. paths() and kinds() reduce the Plan to lists that can be
 * compared whole, order included. The last tests cover the licence rule and how ticks become picks
 * and outlive a re-read.
 */
#include "export/PackPlan.h"
#include "export/SourceOf.h"

#include <gtest/gtest.h>

namespace vesk::packexport
{
namespace
{
using Kind = Problem::Kind;

library::Rig completeRig()
{
    // Each field is filled so that the rig raises no problem of its own. A test that wants a rig
    // problem resets the whole rig in its take.
    library::Rig rig;
    rig.instrument = "guitar";
    rig.enclosure = "cabinet";
    rig.cabBack = "closed";
    rig.speakerCount = 4;
    rig.speakerSizeIn = 12.0;
    rig.hasTweeter = false;
    rig.cabModel = 1;
    rig.ampType = "tube";
    return rig;
}

// Take n: one modelled microphone with a distance per piece, every mix with default strips, all
// ticked; named with code AB and cab word Cab.
PlanTake take (std::int32_t number, std::vector<std::string> pieces, std::vector<std::string> mixes = { "Main" })
{
    PlanTake t;
    t.number = number;
    t.rig = completeRig();
    // channels, channelTicks and the name facts grow together, one entry per piece, since they are
    // matched by index. Ids are number * 10 + i, so take 3 gets 30 and 31; they stay unique
    // between takes for up to ten pieces.
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        library::Channel c;
        c.id = { static_cast<std::int64_t> (number * 10 + static_cast<int> (i)) };
        c.ordinal = static_cast<std::int32_t> (i + 1);
        c.slot = "grille_a";
        c.placement.micModel = library::Id<library::MicModelTag> { 1 };
        c.placement.distanceMm = 20.0;
        c.placement.distanceUnit = "cm";
        t.channels.push_back (c);
        t.channelTicks.push_back (true);
        t.names.mics.facts.push_back ({});
    }
    // Moved only now, because the loop above still reads the size of pieces. The mixes come after
    // the loop as well: each needs one strip per channel.
    t.names.mics.pieces = std::move (pieces);
    for (auto& name : mixes)
        t.mixes.push_back ({ name, std::vector<korvell::blend::StripParams> (t.channels.size()), true });
    t.names.author = "Ann Bee";
    t.names.typedCode = "AB";
    t.names.fileCabName = "Cab";
    return t;
}

PlanInput input (std::vector<PlanTake> takes)
{
    PlanInput in;
    in.title = "My Cab";
    in.author = "Ann Bee";
    in.licence = "Mine";
    // One rate and one length give one file per microphone and one per mix, which keeps the
    // expected lists short. Tests that need more set further flags themselves.
    in.selection.rate48k = true;
    in.selection.length1024 = true;
    in.takes = std::move (takes);
    return in;
}

std::vector<std::string> paths (const Plan& plan)
{
    std::vector<std::string> out;
    for (const auto& f : plan.files)
        out.push_back (f.deliverable.path);
    return out;
}

std::vector<Kind> kinds (const Plan& plan)
{
    std::vector<Kind> out;
    for (const auto& p : plan.problems)
        out.push_back (p.kind);
    return out;
}

TEST (PackPlan, NamesFilesLikeTheExportAndGivesEveryMixItsOwnFile)
{
    // The call is qualified because the variable named plan already hides the function of that
    // name inside its own initializer.
    const auto plan = packexport::plan (input ({ take (3, { "P1", "P2" }) }));
    EXPECT_TRUE (plan.problems.empty());
    EXPECT_EQ (paths (plan), (std::vector<std::string> { "48kHz/1024/AB-Cab-P1.wav", "48kHz/1024/AB-Cab-P2.wav",
                                                         "48kHz/1024/AB-Cab-MIX-Main.wav" }));
    EXPECT_EQ (plan.files[1].deliverable.micIndex, 1);
    EXPECT_EQ (plan.files[2].mixName, "Main");
    EXPECT_EQ (plan.files[2].deliverable.micIndex, -1);
}

TEST (PackPlan, ClashingNamesOfDifferentTakesAllGetTheirTakeNumber)
{
    const auto plan = packexport::plan (input ({ take (2, { "P1", "P2" }), take (4, { "Q1", "Q2" }), take (7, { "P1", "P2" }) }));
    EXPECT_TRUE (plan.problems.empty());
    // Each take gives three files, so take 2 has indexes 0 to 2, take 4 has 3 to 5 and take 7 has
    // 6 to 8. The suffix goes by name and not by take: P1 of take 2 gets it although it comes
    // first, and Q1, which nothing else uses, stays plain.
    const auto p = paths (plan);
    ASSERT_EQ (p.size(), 9u);
    EXPECT_EQ (p[0], "48kHz/1024/AB-Cab-P1-take2.wav");
    EXPECT_EQ (p[2], "48kHz/1024/AB-Cab-MIX-Main-take2.wav");
    EXPECT_EQ (p[3], "48kHz/1024/AB-Cab-Q1.wav");
    EXPECT_EQ (p[8], "48kHz/1024/AB-Cab-MIX-Main-take7.wav");
}

TEST (PackPlan, AOneMicrophoneTakeCarriesItsMixesAfterEachRatesMicrophoneFiles)
{
    auto in = input ({ take (1, { "P1" }, { "Warm", "Dark" }) });
    in.selection.rate96k = true;
    in.selection.length200ms = true;
    const auto p = paths (packexport::plan (in));
    // Two rates, two lengths and three names make 12 files. Within a rate the microphone files of
    // both lengths come first, then the mixes length by length. A single microphone does not stop
    // the mixes from getting files.
    EXPECT_EQ (p, (std::vector<std::string> {
                      "48kHz/1024/AB-Cab-P1.wav", "48kHz/200ms/AB-Cab-P1.wav",
                      "48kHz/1024/AB-Cab-MIX-Warm.wav", "48kHz/1024/AB-Cab-MIX-Dark.wav",
                      "48kHz/200ms/AB-Cab-MIX-Warm.wav", "48kHz/200ms/AB-Cab-MIX-Dark.wav",
                      "96kHz/1024/AB-Cab-P1.wav", "96kHz/200ms/AB-Cab-P1.wav",
                      "96kHz/1024/AB-Cab-MIX-Warm.wav", "96kHz/1024/AB-Cab-MIX-Dark.wav",
                      "96kHz/200ms/AB-Cab-MIX-Warm.wav", "96kHz/200ms/AB-Cab-MIX-Dark.wav" }));
}

TEST (PackPlan, MixNamesThatMeetInOnePathAreReportedOnce)
{
    // The first pair differs only in case, the second only in a space, and either pair ends in one
    // path. Both mixes belong to one take, so a take number could not part them, and a single
    // problem is raised for the two files.
    for (const auto& names : { std::vector<std::string> { "Warm", "warm" }, std::vector<std::string> { "My Mix", "MyMix" } })
    {
        const auto plan = packexport::plan (input ({ take (1, { "P1", "P2" }, names) }));
        ASSERT_EQ (kinds (plan), std::vector<Kind> { Kind::doubledPath }) << names[0];
        EXPECT_EQ (problemText (plan.problems[0], "Take 1", {}),
                   "Two files would be named " + juce::String (plan.problems[0].path) + ".");
    }
}

TEST (PackPlan, MixNamesThatAgreeInTheirFirst64BytesGetAFileEach)
{
    const std::string head (80, 'm');
    const auto plan = packexport::plan (input ({ take (1, { "P1", "P2" }, { head + " warm", head + " dark" }) }));
    EXPECT_TRUE (plan.problems.empty());
    const auto p = paths (plan);
    ASSERT_EQ (p.size(), 4u);
    // The 80 m's are cut to 64, which removes the words that told the mixes apart. The second file
    // then gets "-2" instead of a problem, and its mixName keeps the full name so that the right
    // mix is still found.
    EXPECT_EQ (p[2], "48kHz/1024/AB-Cab-MIX-" + std::string (64, 'm') + ".wav");
    EXPECT_EQ (p[3], "48kHz/1024/AB-Cab-MIX-" + std::string (64, 'm') + "-2.wav");
    EXPECT_EQ (plan.files[3].mixName, head + " dark");
}

TEST (PackPlan, ProblemsComeInTheirFixedOrder)
{
    // Each take is broken in its own way. Take 1 raises unreadable alone. Take 3 has no ticked mix
    // either, but raises noMic alone. In take 4 strip 3 is muted, so of the two microphones left
    // out only mic 2 is heard, and the unticked copy "Quiet" raises nothing.
    auto unreadable = take (1, { "P1" });
    unreadable.unreadable = true;
    auto unrigged = take (2, { "P1", "P2", "P3" });
    unrigged.rig.reset();
    unrigged.channels[0].placement.micModel.reset();
    unrigged.channels[1].placement.micModel.reset();
    unrigged.channels[2].placement.distanceMm.reset();
    auto noMic = take (3, { "P1" });
    noMic.channelTicks = { false };
    noMic.mixes[0].ticked = false;
    auto heard = take (4, { "P1", "P2", "P3" });
    heard.channelTicks = { true, false, false };
    heard.mixes[0].strips[2].mute = true;
    heard.mixes.push_back ({ "Quiet", heard.mixes[0].strips, false });
    auto unticked = take (5, { "P1" });
    unticked.ticked = false;
    unticked.channelTicks = { false }; // an unticked take raises nothing

    PlanInput in = input ({ unreadable, unrigged, noMic, heard, unticked });
    in.title = "";
    // One character over the limit of 200.
    in.author = std::string (201, 'a');
    in.licence = "";
    in.selection = {};
    in.busy = true;
    in.fromPack = true;
    const auto plan = packexport::plan (in);
    // Problems with the card and the selection come first, then those of the session, then those
    // of the takes in their order. Within take 2 the rig comes before the missing models, and
    // those before the missing distance.
    EXPECT_EQ (kinds (plan), (std::vector<Kind> { Kind::title, Kind::author, Kind::licence, Kind::noRate, Kind::noLength,
                                                  Kind::capturing, Kind::fromPack, Kind::unreadable, Kind::rig, Kind::noModel,
                                                  Kind::noDistance, Kind::noMic, Kind::heardLeftOut }));
    EXPECT_TRUE (plan.files.empty());

    CardText card;
    card.author = in.author;
    const std::vector<juce::String> texts {
        "Give the pack a title.",
        "The author's name is too long: at most 200 characters.",
        "Pick a licence, or write your own.",
        "Tick at least one rate on the Export page.",
        "Tick at least one length on the Export page.",
        "Wait for the capture to finish.",
        "This session was opened from a pack: its IRs are not packed again.",
        "Take 1: it could not be read.",
        // The export gate's own line for a held-back take.
        "Take 2: no rig was described when it was shot; mics without a model: 1, 2; name every mic's model, then confirm its rig",
        "Take 2: mics 1, 2 name no model.",
        "Take 2: mic 3 states no distance.",
        "Take 3: tick at least one mic.",
        "Take 4: mic 2 is left out but heard in the mix \"Main\": mute it there, or tick it.",
    };
    // texts holds 13 lines, one for each kind in the list above and in the same order, so a new
    // problem needs an entry in both places.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (problemText (plan.problems[i], "Take " + juce::String (plan.problems[i].takeNumber), card), texts[i]) << i;

    // The plural of a heard problem, a take without a ticked mix, and no take at all.
    heard.channelTicks = { true, false, false };
    // With strip 3 no longer muted, mics 2 and 3 are both heard while left out, which turns the
    // message into its plural form.
    heard.mixes[0].strips[2].mute = false;
    heard.mixes[1].ticked = false;
    auto mixless = take (6, { "P1" }, {});
    const auto second = packexport::plan (input ({ heard, mixless }));
    ASSERT_EQ (kinds (second), (std::vector<Kind> { Kind::heardLeftOut, Kind::noMix }));
    EXPECT_EQ (problemText (second.problems[0], "Take 4 - Edge", card),
               "Take 4 - Edge: mics 2, 3 are left out but heard in the mix \"Main\": mute them there, or tick them.");
    // Files are still listed although this plan has problems, so a caller must look at the
    // problems and not take a filled list as leave to build.
    EXPECT_EQ (paths (second).back(), "48kHz/1024/AB-Cab-P1-take6.wav"); // take 4's P1 shares the name
    EXPECT_EQ (kinds (packexport::plan (input ({}))), std::vector<Kind> { Kind::noTake });
    EXPECT_EQ (kinds (packexport::plan (input ({ unticked }))), std::vector<Kind> { Kind::noTake });
}

TEST (PackPlan, ASoloedStripSilencesTheOthersForTheLeftOutCheck)
{
    auto t = take (1, { "P1", "P2" });
    t.channelTicks = { true, false };
    // Only the soloed strip sounds, so mic 2 may be left out without being muted. Once its strip
    // is soloed too, it is heard again and the problem returns.
    t.mixes[0].strips[0].solo = true;
    EXPECT_TRUE (packexport::plan (input ({ t })).problems.empty());
    t.mixes[0].strips[1].solo = true;
    EXPECT_EQ (kinds (packexport::plan (input ({ t }))), std::vector<Kind> { Kind::heardLeftOut });
}

TEST (PackPlan, TheLicenceMustHoldAWordInWellFormedTextOfAtMost20000Characters)
{
    const std::string euro = "\xE2\x82\xAC";
    // 20000 signs of three bytes each are 60000 bytes. They fit and one more letter does not, so
    // the limit counts characters and not bytes.
    std::string euros;
    for (int i = 0; i < 20000; ++i)
        euros += euro;
    struct Case
    {
        std::string licence;
        bool fits;
    };
    // The text with a null byte is built with its length of 3, as it would otherwise end after the
    // "a". Spaces alone hold no word and are refused, but spaces before a word are allowed.
    const std::vector<Case> cases {
        { std::string (20000, 'a'), true },
        { std::string (20001, 'a'), false },
        { euros, true },
        { euros + "a", false },
        { "   ", false },
        { "", false },
        { "  a word", true },
        { std::string ("a\0b", 3), false },
        { "a\xC0\x80", false },
        { "a\xED\xA0\x80", false },     // a surrogate
        { "a\xE0\x80\xAF", false },     // an overlong form
        { "a\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "a\xE2\x82", false },         // cut short
        { "a\xF0\x9F\x8E\xB8", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (licenceFits (c.licence), c.fits) << c.licence.size();
}

TEST (PackPlan, PicksCarryTickedTakesWithTheirTickedMicrophonesAndMixes)
{
    Source source;
    // The ids follow from the number: take 1 is 100 with channels 101 and 102 and mixes 105 and
    // 106. The expected 102 and 106 below are thus its second microphone and the mix "Alt".
    for (std::int32_t n : { 1, 2 })
    {
        SourceTake t;
        t.take.id = { n * 100 };
        t.part = take (n, { "P1", "P2" }, { "Main", "Alt" });
        t.channelIds = { { n * 100 + 1 }, { n * 100 + 2 } };
        t.mixIds = { { n * 100 + 5 }, { n * 100 + 6 } };
        source.takes.push_back (t);
    }
    source.takes[0].part.channelTicks = { false, true };
    source.takes[0].part.mixes[0].ticked = false;
    source.takes[1].part.ticked = false;

    const auto picks = pickedTakes (source);
    ASSERT_EQ (picks.size(), 1u);
    EXPECT_EQ (picks[0].take.value, 100);
    EXPECT_EQ (picks[0].channels, (std::vector<library::Id<library::ChannelTag>> { { 102 } }));
    EXPECT_EQ (picks[0].mixes, (std::vector<library::Id<library::MixTag>> { { 106 } }));

    // A re-read keeps those ticks by id: take 1 moved down a row, take 3 and a channel are new.
    Source fresh = source;
    // Rebuilding each part sets its ticks back to ticked, so an unticked entry found after
    // carryTicks() must have come from the old source.
    for (auto& t : fresh.takes)
        t.part = take (t.part.number, { "P1", "P2" }, { "Main", "Alt" });
    // Channel 103 takes the place of 101, which was unticked. Carried by position, the new channel
    // would wrongly inherit that; carried by id it stays ticked, so both come out true.
    fresh.takes[0].channelIds = { { 103 }, { 102 } };
    SourceTake added;
    added.take.id = { 300 };
    added.part = take (3, { "P1" });
    // Put in front, take 3 moves take 1 to index 1 and take 2 to index 2. Take 2 must still be
    // unticked there, while the new take, with no old ticks to carry, stays ticked.
    fresh.takes.insert (fresh.takes.begin(), added);
    carryTicks (source, fresh);
    EXPECT_TRUE (fresh.takes[0].part.ticked);
    EXPECT_EQ (fresh.takes[1].part.channelTicks, (std::vector<bool> { true, true }));
    EXPECT_FALSE (fresh.takes[1].part.mixes[0].ticked);
    EXPECT_TRUE (fresh.takes[1].part.mixes[1].ticked);
    EXPECT_FALSE (fresh.takes[2].part.ticked);
}
}
}
