/*
 * Feeds models to checkContents and compares the exact text it returns: empty when the contents
 * are accepted, otherwise the message of the first rule broken. Cases start from
 * testing::smallestPack, which already passes, and make a small change to it, so a message can be
 * traced to that change. The last two tests cover the total of IR bytes over all takes and the
 * rounding of sizes in messages.
 */
#include "model/PackRules.h"

#include "PackSample.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vesk::pack
{
namespace
{
// 256 MiB, far above the IR data of these small models, so the size rule stays out of the way of
// the others.
constexpr std::uint64_t kLimit = 268435456;

using Change = std::function<void (PackModel&)>;

// Each character takes four bytes, so 200 of them are 800 bytes; a title of that length passes
// only if the limit counts characters rather than bytes.
std::string fourByteChars (int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xF0\x9F\x8E\xB8";
    return s;
}

PackChannel& mic (PackModel& m, std::size_t i = 0) { return m.takes[0].channels[i]; }

// Appends a copy of the first microphone with a new ordinal and slot. It neither sorts nor checks,
// so a caller can build a wrong order or a duplicate; take 0 must still hold a microphone to copy.
void addChannel (PackModel& m, std::int32_t ordinal, const char* slot)
{
    auto c = mic (m);
    c.ordinal = ordinal;
    c.slot = slot;
    m.takes[0].channels.push_back (c);
}

// Each ordinal becomes a strip with default parameters, whether or not the take has such a
// microphone.
void addMix (PackModel& m, const char* name, std::vector<std::int32_t> strips = {})
{
    PackMix mix;
    mix.name = name;
    for (const auto o : strips)
        mix.strips.push_back ({ o, {} });
    m.takes[0].mixes.push_back (mix);
}

TEST (PackRules, TheSmallestPackAndTheLimitsThemselvesPass)
{
    const auto s = testing::smallestPack();
    EXPECT_EQ (checkContents (s, kLimit), "");

    // These rows sit on a limit or use something permitted. At 8 kHz, 16000 samples are exactly
    // two seconds, and 8.0f and -8.0f are still within range. A licence of one letter and 19999
    // spaces is exactly 20000 characters and may end in spaces, unlike a title. Ordinals 1, 3, 4
    // leave a gap, mix names differing in case are distinct, and a mix may have no strips.
    const Change passes[] = {
        [] (PackModel& m) { m.card.title = std::string (200, 't'); },
        [] (PackModel& m) { m.card.title = fourByteChars (200); },
        [] (PackModel& m) { m.card.licence = "L" + std::string (19999, ' '); },
        [] (PackModel& m) { m.card.credits.reset(); },
        [] (PackModel& m) { mic (m).ir.assign (16000, 0.5f); },
        [] (PackModel& m) { mic (m).ir = { 8.0f, -8.0f, -0.0f }; },
        [] (PackModel& m) { addChannel (m, 3, "grille_b"); addChannel (m, 4, "room"); },
        [] (PackModel& m) { addMix (m, "Main"); addMix (m, "main"); },
        [] (PackModel& m) { addMix (m, "Empty"); },
        [] (PackModel& m) { m.takes[0].name = "Take one"; },
    };
    for (std::size_t i = 0; i < std::size (passes); ++i)
    {
        auto m = s;
        passes[i] (m);
        EXPECT_EQ (checkContents (m, kLimit), "") << "case " << i;
    }
}

TEST (PackRules, NamesTheFirstRuleBroken)
{
    const std::string rule200 = " (at most 200 characters, no space at either end)";
    struct Case
    {
        Change change;
        std::string message;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Some rows break two rules and so fix the order of checking. Resizing to 501 copies take 1
    // with its number, so the count must be tested before the ascending order. Adding ordinals 2
    // to 7 makes seven microphones, six of them in slot "x", so the count also comes before the
    // test for two in one place. Equal take numbers break the ascending order too, and the message
    // names the later take. 1e-40f is below the smallest normal float, about 1.18e-38, and is
    // therefore subnormal. The explicit length 3 keeps the zero byte inside the interface name.
    const Case cases[] = {
        { [] (PackModel& m) { m.card.title = std::string (201, 't'); }, "the pack's title is empty or too long" + rule200 },
        { [] (PackModel& m) { m.card.title = "Title "; }, "the pack's title is empty or too long" + rule200 },
        { [] (PackModel& m) { m.card.title = "A\xC0\x80"; }, "the pack's title is empty or too long" + rule200 },
        { [] (PackModel& m) { m.card.author = ""; }, "the pack's author is empty or too long" + rule200 },
        { [] (PackModel& m) { m.card.licence = "   "; }, "the pack has no licence, or it is longer than 20000 characters" },
        { [] (PackModel& m) { m.card.licence = std::string (20001, 'l'); },
          "the pack has no licence, or it is longer than 20000 characters" },
        { [] (PackModel& m) { m.card.credits = ""; }, "the credits are empty (leave them out instead) or too long" },
        { [] (PackModel& m) { m.card.notes = " "; }, "the notes are empty (leave them out instead) or too long" },
        { [] (PackModel& m) { m.card.unit = ""; }, "the pack names no distance unit, or not as a code" },
        { [] (PackModel& m) { m.card.revision = 0; }, "the revision is below 1" },
        { [] (PackModel& m) { m.card.madeWithVersion = std::string (201, 'v'); },
          "the version of the app that made the pack is empty or too long" },
        { [] (PackModel& m) { m.card.madeAt = 0; }, "the pack does not say when it was made" },
        { [] (PackModel& m) { m.takes.clear(); }, "the pack holds no take" },
        { [] (PackModel& m) { m.takes.resize (501, m.takes[0]); }, "the pack holds more than 500 takes" },
        { [] (PackModel& m) { m.takes[0].number = 0; }, "the takes are not in ascending order of their numbers (take 0)" },
        { [] (PackModel& m) { m.takes[0].number = 3; m.takes.push_back (m.takes[0]); m.takes[1].number = 2; },
          "the takes are not in ascending order of their numbers (take 2)" },
        { [] (PackModel& m) { m.takes[0].number = 3; m.takes.push_back (m.takes[0]); },
          "the takes are not in ascending order of their numbers (take 3)" },
        { [] (PackModel& m) { m.takes[0].name = ""; }, "take 1: its name is empty or too long" + rule200 },
        { [] (PackModel& m) { m.takes[0].capturedAt = 0; }, "take 1: it does not say when it was captured" },
        { [] (PackModel& m) { m.takes[0].appVersion = ""; }, "take 1: the version of the app that captured it is empty or too long" },
        { [] (PackModel& m) { m.takes[0].interface = std::string ("a\0b", 3); },
          "take 1: its audio interface's name is empty or too long" },
        { [] (PackModel& m) { m.takes[0].rig.speakerCount = 10; }, "take 1: its rig does not state every fact" },
        { [nan] (PackModel& m) { m.takes[0].rig.speakerSizeIn = nan; }, "take 1: its rig does not state every fact" },
        { [] (PackModel& m) { m.takes[0].rig.ampModel = " Plexi"; }, "take 1: its rig does not state every fact" },
        { [nan] (PackModel& m) { m.takes[0].tailSeconds = nan; }, "take 1: its sweep is not finite" },
        { [] (PackModel& m) { m.takes[0].sampleRate = 7999; }, "take 1: its sample rate is outside 8 to 384 kHz" },
        { [] (PackModel& m) { m.takes[0].channels.clear(); }, "take 1: it holds no microphone, or more than 6" },
        { [] (PackModel& m) { for (int i = 2; i <= 7; ++i) addChannel (m, i, "x"); },
          "take 1: it holds no microphone, or more than 6" },
        { [] (PackModel& m) { mic (m).ordinal = 2; addChannel (m, 2, "room"); }, "take 1: its microphones are not in ascending order" },
        { [] (PackModel& m) { mic (m).slot = "room"; addChannel (m, 2, "room"); }, "take 1, microphone 2: two microphones in one place" },
        { [] (PackModel& m) { mic (m).inputChannel = 0; }, "take 1, microphone 1: its place, model, distance unit or input is missing" },
        { [] (PackModel& m) { mic (m).micModel = ""; }, "take 1, microphone 1: its place, model, distance unit or input is missing" },
        { [nan] (PackModel& m) { mic (m).snrDb = nan; }, "take 1, microphone 1: a number is not finite" },
        { [] (PackModel& m) { mic (m).ir.clear(); }, "take 1, microphone 1: its IR is empty or longer than two seconds" },
        { [] (PackModel& m) { mic (m).ir.assign (16001, 0.0f); }, "take 1, microphone 1: its IR is empty or longer than two seconds" },
        { [] (PackModel& m) { mic (m).ir = { 8.0001f }; },
          "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000" },
        { [] (PackModel& m) { mic (m).ir = { 0.5f, 1e-40f }; },
          "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000" },
        { [] (PackModel& m) { for (int i = 0; i < 33; ++i) addMix (m, std::to_string (i).c_str()); }, "take 1: it holds more than 32 mixes" },
        { [] (PackModel& m) { addMix (m, "Main "); }, "take 1: a mix's name is empty or too long" + rule200 },
        { [] (PackModel& m) { addMix (m, "Main"); addMix (m, "Main"); }, "take 1: two mixes called \"Main\"" },
        { [nan] (PackModel& m) { addMix (m, "Main"); m.takes[0].mixes[0].master.lpf.hz = nan; },
          "take 1, mix \"Main\": a number is not finite" },
        { [] (PackModel& m) { addMix (m, "Main"); m.takes[0].mixes[0].master.gainDb = 6.5; },
          "take 1, mix \"Main\": the master gain is off the fader" },
        { [] (PackModel& m) { addChannel (m, 2, "room"); addMix (m, "Main", { 2, 1 }); },
          "take 1, mix \"Main\": its strips are not in ascending order" },
        { [] (PackModel& m) { addChannel (m, 2, "room"); addMix (m, "Main", { 1, 3 }); },
          "take 1, mix \"Main\": a strip names a microphone the take does not have" },
        { [nan] (PackModel& m) { addMix (m, "Main", { 1 }); m.takes[0].mixes[0].strips[0].params.shiftMs = nan; },
          "take 1, mix \"Main\": a number is not finite" },
        { [] (PackModel& m) { addMix (m, "Main", { 1 }); m.takes[0].mixes[0].strips[0].params.gainDb = -24.5; },
          "take 1, mix \"Main\": a strip's gain is off the fader" },
    };
    for (const auto& c : cases)
    {
        // The base has one microphone, ordinal 1, and no mixes, so rows with two strips add
        // microphone 2 first: strips { 2, 1 } then break only the order, and { 1, 3 } name one
        // that is absent.
        auto m = testing::smallestPack();
        c.change (m);
        EXPECT_EQ (checkContents (m, kLimit), c.message);
    }
}

TEST (PackRules, CountsTheIrBytesOfAllTakesAgainstTheLimit)
{
    auto m = testing::smallestPack();
    mic (m).ir.assign (200, 0.0f);
    m.takes.push_back (m.takes[0]);
    // Without a higher number the copied take would break the ascending order as well.
    m.takes[1].number = 2;
    m.takes[1].channels[0].ir.assign (51, 0.0f);
    // 200 and 51 samples of four bytes make 800 + 204 = 1004 bytes, so a limit of 1000 refuses
    // while 1004 passes: reaching the limit is allowed. Neither take alone would exceed 1000. The
    // message shows 1000 / 1024 rounded down, hence 0 KiB.
    EXPECT_EQ (checkContents (m, 1000), "the pack would be larger than a pack can be (0 KiB)");
    EXPECT_EQ (checkContents (m, 1004), "");
}

TEST (SizeText, RoundsDownToKiBOrMiB)
{
    // The unit changes at 1048576 bytes, and the remainder is dropped: 5242879 is one byte short
    // of 5 MiB and reads 4 MiB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        { 1048575, "1023 KiB" }, { 1048576, "1 MiB" }, { 5242879, "4 MiB" }, { 1023, "0 KiB" }, { 268435456, "256 MiB" } };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ (sizeText (bytes), text);
}
}
}
