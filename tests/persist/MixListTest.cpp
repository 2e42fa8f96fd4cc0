/*
 * Checks the in-memory list of a take's mixes and the rules for selecting, naming, comparing and
 * saving them, with no database involved. Replacing the list and removing from it share one
 * selection rule, while storing a save selects the entry that was saved. Planning a save builds on
 * that selection and on the naming of own copies, so its expected names follow from the naming
 * tests. Most tests walk a table of cases whose first field is printed when a check fails.
 */
#include "persist/MixList.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk::library
{
namespace
{
constexpr std::string_view kMine = "{name} (mine)";

// Leaves the strips and master at their defaults, since selection looks at the id, name and
// origin.
MixList::Entry entry (std::int64_t id, std::string name, bool fromPack = false)
{
    return { Id<MixTag> { id }, std::move (name), fromPack, {}, {} };
}

// The remembered mix wins if it is asked for and present. Otherwise, where pack and own mixes
// stand together, the last own one is taken; where all are of one sort, the one named exactly
// "Main", or else the first. An empty list selects -1.
TEST (MixListReplace, SelectsByTheFirstRuleThatMatches)
{
    struct Case
    {
        const char* name;
        std::vector<MixList::Entry> entries;
        std::int64_t preferred;
        bool usePreferred;
        // An index into the entries, not an id: in the first case 2 stands for the mix with id 9.
        std::int32_t expected;
    };
    const std::vector<Case> cases {
        { "the author's Main and two own mixes: the newer own", { entry (1, "Main", true), entry (4, "Alt"), entry (9, "Close") }, 0, false, 2 },
        { "only the pack's mixes: its Main", { entry (1, "Bright", true), entry (2, "Main", true) }, 0, false, 1 },
        { "only the pack's mixes without Main: the first", { entry (1, "Bright", true), entry (2, "Dark", true) }, 0, false, 0 },
        { "own mixes, the newer named Main", { entry (3, "Alt"), entry (5, "Main") }, 0, false, 1 },
        { "main in other letter case does not count", { entry (3, "Alt"), entry (5, "main") }, 0, false, 0 },
        { "the remembered mix wins", { entry (1, "Main", true), entry (4, "Alt"), entry (9, "Close") }, 4, true, 1 },
        { "a remembered mix that is gone is ignored", { entry (3, "Alt"), entry (5, "Main") }, 8, true, 1 },
        { "a preferred id not asked for is ignored", { entry (3, "Alt"), entry (5, "Main") }, 3, false, 1 },
        { "no mixes", {}, 3, true, -1 },
    };
    for (const auto& c : cases)
    {
        MixList list;
        // A stale selection that no case expects, so replace has to set it even for an empty list.
        list.selected = 7;
        list.replace (c.entries, Id<MixTag> { c.preferred }, c.usePreferred, "Main");
        EXPECT_EQ (list.selected, c.expected) << c.name;
        EXPECT_EQ (list.mixes.size(), c.entries.size()) << c.name;
    }
}

TEST (MixListReplace, StoringASaveUpdatesItsEntryOrAppendsAnOwnOne)
{
    MixList list;
    list.replace ({ entry (1, "Main", true), entry (4, "Alt") }, {}, false, "Main");
    // The pack's Main and an own mix stand together, so the own one at index 1 starts out selected
    // and the save below has to move the selection.
    ASSERT_EQ (list.selected, 1);

    korvell::blend::MasterParams quiet;
    quiet.gainDb = -6.0;
    const std::vector<ChannelStrip> strips { { Id<ChannelTag> { 10 }, {} } };
    // Id 1 is in the list, so its strips and master are replaced in place. The name passed in is
    // dropped, and the entry still counts as the pack's.
    list.storeSaved (Id<MixTag> { 1 }, "ignored", strips, quiet);
    EXPECT_EQ (list.selected, 0);
    EXPECT_EQ (list.mixes[0].name, "Main") << "an updated entry keeps its name";
    EXPECT_TRUE (list.mixes[0].fromPack);
    EXPECT_EQ (list.mixes[0].master, quiet);
    EXPECT_EQ (list.mixes[0].strips.size(), 1u);

    // Id 12 is not in the list, so an entry is appended under the given name, as the user's own,
    // and selected.
    list.storeSaved (Id<MixTag> { 12 }, "Main (mine)", strips, {});
    ASSERT_EQ (list.mixes.size(), 3u);
    EXPECT_EQ (list.selected, 2);
    EXPECT_EQ (list.mixes[2].name, "Main (mine)");
    EXPECT_FALSE (list.mixes[2].fromPack);
}

// Gives the names the ids 1, 2, 3 and so on, none of them from a pack.
std::vector<MixList::NameEntry> named (std::initializer_list<std::string> names)
{
    std::vector<MixList::NameEntry> entries;
    std::int64_t id = 1;
    for (const auto& n : names)
        entries.push_back ({ Id<MixTag> { id++ }, n, false });
    return entries;
}

TEST (MineMixName, NumbersAfterMineAndCutsLongNamesByWholeCharactersBeforeIt)
{
    EXPECT_EQ (mineMixName (named ({ "Main" }), "Main", kMine), "Main (mine)");
    // The bare name and number 2 are both taken, so the first free number is 3.
    EXPECT_EQ (mineMixName (named ({ "Main", "Main (mine)", "Main (mine) 2" }), "Main", kMine), "Main (mine) 3");

    const std::string long195 (195, 'x');
    const auto first = mineMixName ({}, long195, kMine);
    // A name may hold 200 characters and " (mine)" takes 7, which leaves 193 for the original
    // name.
    EXPECT_EQ (first, std::string (193, 'x') + " (mine)");
    EXPECT_EQ (first.size(), 200u);
    // The number takes two more characters, " 2", so the name is cut again, to 191, and the total
    // stays at 200.
    EXPECT_EQ (mineMixName (named ({ first }), long195, kMine), std::string (191, 'x') + " (mine) 2");

    // A two-byte character at the cut goes whole, and a space left at the end is trimmed away.
    const auto accented = mineMixName ({}, std::string (194, 'x') + "\xc3\xa9", kMine);
    EXPECT_EQ (accented, std::string (193, 'x') + " (mine)");
    // The cut after 193 characters leaves 192 letters and a space. The space is dropped so that
    // two do not stand before the bracket, and the result is 199 characters long.
    EXPECT_EQ (mineMixName ({}, std::string (192, 'x') + " yy", kMine), std::string (192, 'x') + " (mine)");
    std::string twoByte;
    for (int i = 0; i < 195; ++i)
        twoByte += "\xc3\xa9";
    std::string cut;
    for (int i = 0; i < 193; ++i)
        cut += "\xc3\xa9";
    // 193 two-byte characters are 386 bytes, well past 200, so the limit counts characters and not
    // bytes.
    EXPECT_EQ (mineMixName ({}, twoByte, kMine), cut + " (mine)");
}

TEST (PlanMixSave, TheAuthorsMixIsCopiedOnlyWhenAllowedAndNoSelectionFallsBackToMain)
{
    MixList pack;
    pack.replace ({ entry (1, "Main", true), entry (2, "Main (mine)", true) }, {}, false, "Main");
    ASSERT_EQ (pack.selected, 0);
    EXPECT_EQ (planMixSave (pack, false, "Main", true, kMine), std::nullopt) << "solo and mute never copy";
    // "Main (mine)" is already in the list, so the copy becomes number 2. The flag marks the
    // target as a copy.
    EXPECT_EQ (planMixSave (pack, true, "Main", true, kMine), (MixSaveTarget { "Main (mine) 2", true }));

    MixList own;
    own.replace ({ entry (3, "Close") }, {}, false, "Main");
    // An own mix is saved under its own name even when copying is not allowed.
    EXPECT_EQ (planMixSave (own, false, "Main", false, kMine), (MixSaveTarget { "Close", false }));

    MixList none;
    // With nothing selected the default name is used, and in a pack's session it first goes
    // through the pattern for own mixes.
    EXPECT_EQ (planMixSave (none, true, "Main", false, kMine), (MixSaveTarget { "Main", false }));
    EXPECT_EQ (planMixSave (none, true, "Main", true, kMine), (MixSaveTarget { "Main (mine)", false }))
        << "a first save in a pack's session is the user's own, not a copy";
}

TEST (MixDiffers, SoloAndMuteNeverCountEverythingElseDoes)
{
    const Id<ChannelTag> a { 1 }, b { 2 };
    const std::vector<ChannelStrip> applied { { a, {} }, { b, {} } };
    using Change = std::function<void (std::vector<ChannelStrip>&, korvell::blend::MasterParams&)>;
    struct Case
    {
        const char* name;
        Change change;
        bool differs;
    };
    const std::vector<Case> cases {
        { "nothing", [] (auto&, auto&) {}, false },
        { "solo and mute", [] (auto& s, auto&) { s[0].params.solo = true; s[1].params.mute = true; }, false },
        { "a gain", [] (auto& s, auto&) { s[1].params.gainDb = 0.1; }, true },
        { "a phase", [] (auto& s, auto&) { s[0].params.phaseDeg = 180.0; }, true },
        { "a shift", [] (auto& s, auto&) { s[0].params.shiftMs = -0.01; }, true },
        { "a filter slope", [] (auto& s, auto&) { s[0].params.lpf.slopeDb = 24; }, true },
        { "the master's high-pass", [] (auto&, auto& m) { m.hpf.on = true; }, true },
        { "a strip fewer", [] (auto& s, auto&) { s.pop_back(); }, true },
        { "a channel the applied mix lacks", [] (auto& s, auto&) { s[0].channel = Id<ChannelTag> { 3 }; }, true },
    };
    for (const auto& c : cases)
    {
        // Each case changes a fresh copy, so one case's change cannot leak into the next.
        auto current = applied;
        korvell::blend::MasterParams master;
        c.change (current, master);
        EXPECT_EQ (mixDiffers (applied, {}, current, master), c.differs) << c.name;
    }
    EXPECT_FALSE (mixDiffers ({}, {}, {}, {}));

    korvell::blend::StripParams loud;
    loud.gainDb = 3.0;
    // The applied list names channel a twice, first with defaults and then with 3.0 dB. Matching
    // the first would report a difference.
    EXPECT_FALSE (mixDiffers ({ { a, {} }, { a, loud } }, {}, { { a, loud }, { a, loud } }, {}))
        << "of two applied strips for one channel the last one counts";
}

TEST (MixListRemove, PicksTheNextMixByTheSameRuleAndNoneWhenEmpty)
{
    struct Case
    {
        const char* name;
        std::vector<MixList::Entry> entries;
        std::int64_t removed;
        // An id and not an index, because removal shifts the entries behind it.
        std::int64_t expectedId; // 0: none left
    };
    // In the first case A and B remain beside the locked Main, so the last own mix, id 3, is
    // chosen. In the third, "main" does not match "Main", so the first remaining entry is taken.
    const std::vector<Case> cases {
        { "locked and own mixes remain: the last own", { entry (1, "Main", true), entry (2, "A"), entry (3, "B"), entry (4, "C") }, 4, 3 },
        { "only own mixes remain: Main", { entry (1, "A"), entry (2, "Main"), entry (3, "B") }, 3, 2 },
        { "no Main: the first", { entry (1, "A"), entry (2, "main"), entry (3, "B") }, 1, 2 },
        { "only locked mixes remain: Main among them", { entry (1, "Dark", true), entry (2, "Main", true), entry (3, "Mine") }, 3, 2 },
        { "the only mix", { entry (5, "Main") }, 5, 0 },
    };
    for (const auto& c : cases)
    {
        MixList list;
        list.mixes = c.entries;
        // Index 0 stays selected even where a later entry is removed, so remove has to choose anew
        // in those cases too.
        list.selected = 0;
        const auto* next = list.remove (Id<MixTag> { c.removed }, "Main");
        EXPECT_EQ (list.mixes.size(), c.entries.size() - 1) << c.name;
        if (c.expectedId == 0)
        {
            EXPECT_EQ (next, nullptr) << c.name;
            EXPECT_EQ (list.selected, -1) << c.name;
        }
        else
        {
            ASSERT_NE (next, nullptr) << c.name;
            EXPECT_EQ (next->id.value, c.expectedId) << c.name;
            // The returned pointer refers to the selected entry inside the list, not to a copy of
            // it.
            EXPECT_EQ (list.selectedEntry(), next) << c.name;
        }
    }
}

TEST (CheckMixName, TrimsCountsCharactersAndBytesAndComparesByteForByte)
{
    std::vector<MixList::NameEntry> entries { { Id<MixTag> { 1 }, "Main", false },
                                              { Id<MixTag> { 2 }, "Author", true },
                                              { Id<MixTag> { 3 }, "Dark", false } };
    std::string twoByte;
    for (int i = 0; i < 200; ++i)
        twoByte += "\xC3\xA9"; // é
    struct Case
    {
        std::string typed;
        // The index of the entry being renamed, whose own name does not count as taken, or -1 for
        // a new name.
        std::int32_t own;
        MixNameCheck expected;
    };
    // 200 characters pass even at 400 bytes, and 201 fail. Bytes are limited as well: 199 * 4 + 5
    // gives 801 bytes, while the five continuation bytes add no characters, so a count of
    // characters alone would let that text through.
    const std::vector<Case> cases {
        { "", -1, MixNameCheck::empty },
        { " \t\n\v\f\r ", -1, MixNameCheck::empty },
        { "  Bright \t", -1, MixNameCheck::ok },
        { twoByte, -1, MixNameCheck::ok },
        { twoByte + "\xC3\xA9", -1, MixNameCheck::tooLong },
        { std::string (200, 'x'), -1, MixNameCheck::ok },
        { std::string (201, 'x'), -1, MixNameCheck::tooLong },
        // 801 bytes in 199 characters: four-byte characters, then five bytes that only continue.
        { [] { std::string t; for (int i = 0; i < 199; ++i) t += "\xF0\x9F\x8E\xB8"; return t + "\x80\x80\x80\x80\x80"; }(), -1, MixNameCheck::tooLong },
        { " Main ", -1, MixNameCheck::taken },
        { "main", -1, MixNameCheck::ok },
        { "Author", -1, MixNameCheck::taken },
        { "Main", 0, MixNameCheck::ok },
        { "Dark", 0, MixNameCheck::taken },
    };
    for (const auto& c : cases)
        EXPECT_EQ (checkMixName (entries, c.typed, c.own), c.expected) << c.typed.substr (0, 20) << " own " << c.own;
    EXPECT_EQ (trimmedMixName ("\t My mix \r\n"), "My mix");
}
}
}
