/*
 * Checks what saving a mix leaves in the mix, mix_strip and mix_master tables, both when the save
 * goes in and when it is refused. The fixture puts two takes in one session and saves through a
 * helper that runs saveMix inside the library's guard, so a refusal comes back as a Result with a
 * kind and a sentence. Rows are then read back with plain SQL. For refusals, a one-line text of
 * the take's mixes is taken before and compared after, which shows that nothing was left behind or
 * lost.
 */
#include "QueryLibrary.h"

#include "persist/MixSave.h"
#include "persist/TakeInserters.h"

#include <limits>

namespace vesk::library::testing
{
namespace
{
using korvell::blend::MasterParams;
using korvell::blend::StripParams;

// NaN compares false with every bound, so a plain range test can let it through, and SQLite stores
// it as NULL. That is why the cases below expect a sentence of its own for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MixSave : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession();
        take = addCapture (session, 1);
        a = addGrille (take, 1, "grille_a");
        b = addGrille (take, 2, "grille_b");
        otherTake = addCapture (session, 2);
        // Same ordinal and slot as a, but under the second take, so only the owning take tells the
        // two apart when a strip naming this channel is refused.
        foreign = addGrille (otherTake, 1, "grille_a");
    }

    Result<Id<MixTag>> save (std::string_view name, const std::vector<StripEntry>& strips, const MasterParams& master = {})
    {
        // The action text becomes the start of a failure's message, with a colon and the reason
        // after it; the expected sentences below are built the same way.
        return lib().guard ("The mix was not saved", [&] { return saveMix (lib(), take, name, strips, master); });
    }

    // Only the channel and the gain are set. The other fields keep the StripParams defaults, so a
    // test can change one of them and know that nothing else is unusual.
    static StripEntry strip (Id<ChannelTag> channel, double gainDb = 0.0)
    {
        StripParams params;
        params.gainDb = gainDb;
        return { channel, params };
    }

    // Every mix row of the take with its strips and master, as one text.
    std::string mixes()
    {
        // One row reads id:name:channel@gain/slope,...:gain/slope/created_at. ifnull puts '-' for
        // a mix without a master, because joining a NULL with || would make the whole row NULL and
        // group_concat would skip it. The master's creation time is part of the text, so a master
        // that was written anew can show up as a change.
        return text ("SELECT group_concat(row, ' | ') AS v FROM (SELECT m.id || ':' || m.name || ':' || "
                     "(SELECT group_concat(s.channel_id || '@' || s.gain_db || '/' || s.hpf_slope_db, ',') FROM mix_strip s WHERE s.mix_id = m.id) "
                     "|| ':' || ifnull((SELECT x.gain_db || '/' || x.lpf_slope_db || '/' || x.created_at FROM mix_master x WHERE x.mix_id = m.id), '-') AS row "
                     "FROM mix m WHERE m.take_id = " + std::to_string (take.value) + " ORDER BY m.id)");
    }

    Id<SessionTag> session;
    Id<TakeTag> take, otherTake;
    Id<ChannelTag> a, b, foreign;
};

TEST_F (MixSave, SavingAgainUnderTheTrimmedNameReplacesStripsAndKeepsTheMaster)
{
    MasterParams master;
    master.gainDb = -3.0;
    const auto first = save ("Main", { strip (a, -1.0), strip (b, -2.0) }, master);
    ASSERT_TRUE (first.ok());
    // Read before the second save, to be compared at the end: a master that was deleted and
    // inserted again could carry another creation time.
    const auto masterCreated = number ("SELECT created_at AS v FROM mix_master WHERE mix_id = " + std::to_string (first.value().value));

    master.gainDb = 2.0;
    master.lpf.slopeDb = 48;
    // The name differs from the first only in the blanks and the tab around it, so it has to reach
    // the same mix id. Strip a is missing from the new list, so its row must go and not linger
    // beside b's.
    const auto again = save ("  Main\t", { strip (b, -4.0) }, master);
    ASSERT_TRUE (again.ok());
    EXPECT_EQ (again.value(), first.value());
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip WHERE mix_id = " + std::to_string (first.value().value)), 1);
    // SQLite writes a REAL joined into text with its decimal point, hence -4.0 and 2.0, while the
    // slope reads 48. No WHERE is needed here, as the library holds a single mix at this point.
    EXPECT_EQ (text ("SELECT channel_id || '@' || gain_db AS v FROM mix_strip"), std::to_string (b.value) + "@-4.0");
    EXPECT_EQ (text ("SELECT gain_db || '/' || lpf_slope_db AS v FROM mix_master"), "2.0/48");
    EXPECT_EQ (number ("SELECT created_at AS v FROM mix_master"), masterCreated);

    // Names compare exactly: another letter case is another mix; no strips stores mix and master.
    const auto other = save ("main", {});
    ASSERT_TRUE (other.ok());
    EXPECT_NE (other.value(), first.value());
    // The second save passes no master, so a default MasterParams is stored: one master row for
    // each of the two mixes.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master"), 2);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip WHERE mix_id = " + std::to_string (other.value().value)), 0);
}

TEST_F (MixSave, ARefusedSaveRollsTheWholeMixBack)
{
    // The cases below save under "Main" again. With strips already there, a refused save has
    // something to destroy, and the comparison also covers strips removed before the refusal.
    ASSERT_TRUE (save ("Main", { strip (a, -1.0), strip (b, -2.0) }).ok());
    const auto before = mixes();

    auto slope18 = strip (a);
    slope18.params.hpf.slopeDb = 18;
    MasterParams master18;
    master18.lpf.slopeDb = 18;
    MasterParams nanMaster;
    nanMaster.gainDb = kNaN;
    MasterParams loudMaster;
    loudMaster.gainDb = 6.5;
    auto nanPhase = strip (b);
    nanPhase.params.phaseDeg = kNaN;
    auto nanShift = strip (b);
    // Infinity here and NaN in its neighbours, so the check for a finite number is met with both
    // kinds of value.
    nanShift.params.shiftMs = std::numeric_limits<double>::infinity();
    auto nanHigh = strip (b);
    nanHigh.params.hpf.hz = kNaN;
    auto nanLow = strip (b);
    nanLow.params.lpf.hz = kNaN;
    auto tooLow = strip (b);
    tooLow.params.hpf.hz = 19.9;

    struct Case
    {
        const char* name;
        std::vector<StripEntry> strips;
        MasterParams master;
        FailureKind kind;
        // The part of the message that follows the action and the colon.
        std::string reason;
    };
    // Invalid goes with a sentence that names the problem; rule goes with the general sentence for
    // finite numbers out of range, such as a gain of 7.0 or a frequency of 19.9. The last case
    // uses a new name and a good first strip before the bad one, so neither a new mix row nor a
    // half-written list of strips may remain.
    const Case cases[] = {
        { " \t", { strip (a) }, {}, FailureKind::invalid, "the mix name is empty" },
        { "Main", { strip (a), strip (b), strip (a) }, {}, FailureKind::invalid, "two strips name the same channel" },
        { "Main", { slope18, strip (b) }, {}, FailureKind::invalid, "18 dB per octave is not a slope the mixer offers" },
        { "Main", { strip (a), strip (b) }, master18, FailureKind::invalid, "18 dB per octave is not a slope the mixer offers" },
        { "Main", { strip (a), strip (foreign) }, {}, FailureKind::invalid, "a strip names a channel that is not this take's" },
        { "Main", { strip (a), strip (Id<ChannelTag> { 999 }) }, {}, FailureKind::invalid, "a strip names a channel that is not this take's" },
        { "Main", { strip (a, kNaN) }, {}, FailureKind::invalid, "a strip's gain is not a finite number" },
        { "Main", { nanPhase }, {}, FailureKind::invalid, "a strip's phase is not a finite number" },
        { "Main", { nanShift }, {}, FailureKind::invalid, "a strip's shift is not a finite number" },
        { "Main", { nanHigh }, {}, FailureKind::invalid, "a high-pass frequency is not a finite number" },
        { "Main", { nanLow }, {}, FailureKind::invalid, "a low-pass frequency is not a finite number" },
        { "Main", { strip (a) }, nanMaster, FailureKind::invalid, "the master gain is not a finite number" },
        { "Main", { strip (a, 7.0) }, {}, FailureKind::rule, "a value is outside what the library accepts" },
        { "Main", { tooLow }, {}, FailureKind::rule, "a value is outside what the library accepts" },
        { "Main", { strip (a) }, loudMaster, FailureKind::rule, "a value is outside what the library accepts" },
        { "Other", { strip (a), strip (b, 7.0) }, {}, FailureKind::rule, "a value is outside what the library accepts" },
    };
    // The cases share one library without a reset, so each one must leave it exactly as it was for
    // the next comparison to hold.
    for (const auto& c : cases)
    {
        const auto f = failed (save (c.name, c.strips, c.master));
        EXPECT_EQ (f.kind, c.kind) << c.reason;
        EXPECT_EQ (f.message, "The mix was not saved: " + c.reason);
        EXPECT_EQ (mixes(), before) << c.reason;
    }

    // Calls saveMix directly, because the helper is tied to the fixture's take and this case needs
    // an id that no take has.
    const auto gone = failed (lib().guard ("The mix was not saved", [&] { return saveMix (lib(), Id<TakeTag> { 999 }, "Main", {}, {}); }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The mix was not saved: the take is not in the library");
}

TEST_F (MixSave, TheAuthorsMixFromAPackIsNeverSavedOver)
{
    // Built row by row with the inserters; the last argument marks the mix as one from a pack. The
    // save below then offers a valid strip, so the refusal can only come from that mark.
    const auto author = insertMix (lib(), take, "Author", true);
    insertMixStrip (lib(), author, take, strip (a, -5.0));
    insertMixMaster (lib(), author, {});
    const auto before = mixes();

    const auto f = failed (save ("Author", { strip (a, 1.0) }));
    EXPECT_EQ (f.kind, FailureKind::rule);
    EXPECT_EQ (f.message, "The mix was not saved: the author's mix from a pack never changes; save the change as a mix of your own");
    EXPECT_EQ (mixes(), before);
}

TEST_F (MixSave, TheMasterInserterRefusesASlopeTheMixerDoesNotOffer)
{
    const auto mix = insertMix (lib(), take, "Plain", false);
    MasterParams master;
    master.hpf.slopeDb = 30;
    // The guard is given another action here, and the message starts with it: the inserter
    // supplies the reason, the caller the beginning.
    const auto f = failed (lib().guard ("The take was not saved", [&] { insertMixMaster (lib(), mix, master); }));
    EXPECT_EQ (f.message, "The take was not saved: 30 dB per octave is not a slope the mixer offers");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_master"), 0);
}
}
}
