/*
 * Applies one small change at a time to the pack from testing::fullPack and checks whether ==
 * still holds against an untouched one. Each table row pairs a label and a change with the
 * expected result, so a new field is covered by adding a row. A second test pins down how NaN
 * compares.
 */
#include "model/PackModel.h"

#include "PackSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace vesk
{
namespace
{
using Change = std::function<void (PackModel&)>;

struct Case
{
    const char* what;
    Change change;
    bool equal;
};

// Returns a reference into the model, so writes change it; take and i must exist, as neither is
// checked.
PackChannel& mic (PackModel& m, std::size_t take = 0, std::size_t i = 0) { return m.takes[take].channels[i]; }

TEST (PackModelEquality, ComparesEveryFieldStrictly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Negative zero separates two kinds of comparison: a radius of -0.0 equals the sample pack's
    // 0, as by value, but an IR sample of -0.0f differs from 0.0f, as by bits.
    const Case cases[] = {
        { "a copy", [] (PackModel&) {}, true },
        { "madeAt 1 ms later", [] (PackModel& m) { ++m.card.madeAt; }, false },
        { "one byte of the uid", [] (PackModel& m) { m.card.uid[15] = 9; }, false },
        { "credits absent", [] (PackModel& m) { m.card.credits.reset(); }, false },
        { "credits empty", [] (PackModel& m) { m.card.credits = ""; }, false },
        { "notes present", [] (PackModel& m) { m.card.notes = "n"; }, false },
        { "radius -0.0", [] (PackModel& m) { mic (m).radiusMm = -0.0; }, true },
        { "radius absent", [] (PackModel& m) { mic (m).radiusMm.reset(); }, false },
        { "an IR sample -0.0", [] (PackModel& m) { mic (m).ir[2] = -0.0f; }, false },
        { "an IR one sample shorter", [] (PackModel& m) { mic (m).ir.pop_back(); }, false },
        { "speaker size off by its last bit", [] (PackModel& m) { m.takes[0].rig.speakerSizeIn = std::nextafter (12.0, 13.0); }, false },
        { "mix name case", [] (PackModel& m) { m.takes[0].mixes[0].name = "main"; }, false },
        { "a take without its mix", [] (PackModel& m) { m.takes[0].mixes.clear(); }, false },
        { "a strip's high-pass off", [] (PackModel& m) { m.takes[0].mixes[0].strips[1].params.hpf.on = false; }, false },
        { "the master's low-pass slope", [] (PackModel& m) { m.takes[0].mixes[0].master.lpf.slopeDb = 24; }, false },
        { "the tweeter of the last take", [] (PackModel& m) { m.takes[2].rig.hasTweeter = false; }, false },
        { "the tail of a take", [] (PackModel& m) { m.takes[1].tailSeconds = 2; }, false },
        { "takes in the other order", [] (PackModel& m) { std::swap (m.takes[1], m.takes[2]); }, false },
        { "channels swapped", [] (PackModel& m) { std::swap (mic (m, 1, 0), mic (m, 1, 1)); }, false },
        { "the room mic's SNR absent", [] (PackModel& m) { mic (m, 0, 1).snrDb.reset(); }, false },
        { "a NaN in a gate SNR", [nan] (PackModel& m) { mic (m).gateSnr = nan; }, false },
    };
    for (const auto& c : cases)
    {
        // A fresh pack for each row keeps the changes from adding up.
        auto changed = testing::fullPack();
        c.change (changed);
        EXPECT_EQ (changed == testing::fullPack(), c.equal) << c.what;
        EXPECT_EQ (testing::fullPack() == changed, c.equal) << c.what;
        EXPECT_EQ (changed != testing::fullPack(), ! c.equal) << c.what;
    }
}

TEST (PackModelEquality, NaNMatchesOnlyTheSameBits)
{
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    auto a = testing::fullPack();
    auto b = testing::fullPack();
    mic (a).gateSnr = quiet;
    mic (b).gateSnr = quiet;
    EXPECT_TRUE (a == b);
    // Negating flips the sign bit and leaves a NaN, so only the bits tell the two apart; plain ==
    // on doubles would have failed the equality above as well.
    mic (b).gateSnr = -quiet;
    EXPECT_FALSE (a == b);
}
}
}
