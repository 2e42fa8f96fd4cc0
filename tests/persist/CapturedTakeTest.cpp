/*
 * Saves captures held in memory with insertCapturedTake and recaptureTake, then checks the rows
 * they leave in the library. The fixture builds a two-microphone row from its own sample buffers;
 * the tests save it, read it back through the library's readers inside lib().guard, and count
 * table rows with plain SQL. A refused save must leave the tables as they were. A re-capture must
 * replace the recording while the take keeps its identity and its mixes.
 */
#include "QueryLibrary.h"

#include "persist/CapturedTake.h"
#include "persist/ChannelQueries.h"
#include "persist/MixSave.h"
#include "persist/TakeReads.h"

#include <cmath>
#include <limits>

namespace vesk::library::testing
{
namespace
{
class CapturedTakes : public QueryLibrary
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because addSession needs the library it sets up.
        QueryLibrary::SetUp();
        session = addSession();
    }

    // k picks the sample buffers and shifts some values so that the channels differ: k = 0 gives a
    // radius of 40 mm and k = 1 gives 41 mm. It indexes raw and irs unchecked, so it must be 0 or
    // 1. The samples are copied, so later changes to the buffers do not reach a channel already
    // built.
    CapturedChannel channel (std::string slot, std::int32_t input, std::size_t k)
    {
        CapturedChannel c;
        c.slot = std::move (slot);
        c.input = input;
        c.placement.micModel = Id<MicModelTag> { 1 };
        c.placement.radiusMm = 40.0 + static_cast<double> (k);
        c.placement.aimDeg = 15.0;
        c.placement.angleDeg = 90.0;
        c.placement.distanceMm = 25.0;
        c.placement.distanceUnit = "cm";
        c.measurement = { -6.5 - static_cast<double> (k), 2.5, 61.0, 128, static_cast<std::int64_t> (k), 0, 3 };
        c.raw = raw[k];
        c.ir = irs[k];
        return c;
    }

    // Two microphones on grille A and B, inputs 1 and 2.
    CapturedTake twoMics()
    {
        // The rig is left unset, which the database shows as a NULL rig_id.
        CapturedTake row;
        row.capturedAt = 1767225600000;
        row.appVersion = "v0.4.0";
        row.interfaceName = "Loopback";
        row.sweep = { 20.0, 20000.0, 3.0, 1.5 };
        row.sampleRate = 48000;
        row.channels = { channel ("grille_a", 1, 0), channel ("grille_b", 2, 1) };
        return row;
    }

    std::int64_t takes() { return number ("SELECT COUNT(*) AS v FROM take"); }

    Id<SessionTag> session;
    // Each channel has samples of its own, so audio stored under the wrong channel fails the
    // comparison.
    std::vector<std::vector<float>> raw { { 0.0f, 0.25f, -0.5f, 0.125f }, { 0.5f, -0.25f, 0.0f, 0.75f } };
    std::vector<std::vector<float>> irs { { 1.0f, 0.5f, 0.25f }, { 0.75f, -0.5f, 0.125f } };
};

TEST_F (CapturedTakes, ACaptureIsWrittenWholeAndReadsBack)
{
    const auto row = twoMics();
    const auto made = insertCapturedTake (lib(), row, session);
    ASSERT_TRUE (made.ok()) << made.failure().message;
    EXPECT_EQ (made.value().number, 1);
    const auto t = std::to_string (made.value().id.value);
    // In SQL, joining a NULL to a text makes the whole result NULL, so coalesce puts a dash for
    // the columns expected to be empty.
    EXPECT_EQ (text ("SELECT coalesce(t.name, '-') || '/' || t.interface || '/' || coalesce(t.rig_id, '-') || '/' || "
                     "t.captured_at || '/' || s.code AS v FROM take t JOIN take_source s ON s.id = t.source_id "
                     "WHERE t.id = " + t),
               "-/Loopback/-/1767225600000/capture");
    // SQLite writes a REAL as text with a decimal point, hence 20.0 and not 20 in the expected
    // string.
    EXPECT_EQ (text ("SELECT f1_hz || '/' || f2_hz || '/' || sweep_s || '/' || tail_s AS v FROM take_sweep "
                     "WHERE take_id = " + t),
               "20.0/20000.0/3.0/1.5");

    const auto read = lib().guard ("read", [&]
    {
        return std::tuple { readChannels (lib(), made.value().id), loadTakeAudio (lib(), made.value().id, vesk::library::AudioRole::raw),
                            loadTakeAudio (lib(), made.value().id, vesk::library::AudioRole::ir), readMixes (lib(), made.value().id) };
    });
    ASSERT_TRUE (read.ok()) << read.failure().message;
    const auto& [channels, rawAudio, irAudio, mixes] = read.value();
    ASSERT_EQ (channels.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
    {
        // Ordinals count from 1 in the order the channels were handed over, while the vector index
        // counts from 0.
        EXPECT_EQ (channels[k].ordinal, static_cast<std::int32_t> (k + 1));
        EXPECT_EQ (channels[k].slot, row.channels[k].slot);
        EXPECT_EQ (channels[k].input, row.channels[k].input);
        EXPECT_EQ (channels[k].sourceFileName, std::nullopt);
        EXPECT_EQ (channels[k].placement, row.channels[k].placement);
        EXPECT_EQ (channels[k].measurement, row.channels[k].measurement);
    }
    EXPECT_EQ (rawAudio.sampleRate, 48000);
    EXPECT_EQ (rawAudio.samples(), raw);
    EXPECT_EQ (irAudio.sampleRate, 48000);
    EXPECT_EQ (irAudio.samples(), irs);
    // Saving a capture also makes its first mix, with one strip for each channel in channel order.
    ASSERT_EQ (mixes.size(), 1u);
    EXPECT_EQ (mixes[0].name, "Main");
    ASSERT_EQ (mixes[0].strips.size(), 2u);
    EXPECT_EQ (mixes[0].strips[0].channel, channels[0].id);
    EXPECT_EQ (mixes[0].strips[1].channel, channels[1].id);

    // Saving the same row again is not a duplicate: it makes another take with the session's next
    // number.
    const auto second = insertCapturedTake (lib(), row, session);
    ASSERT_TRUE (second.ok()) << second.failure().message;
    EXPECT_EQ (second.value().number, 2);
}

TEST_F (CapturedTakes, ARefusedCaptureLeavesNothingBehind)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*spoil) (CapturedTake&);
        std::string message;
    };
    // An empty message marks a case where only the failure and its opening words are checked, not
    // its kind or full text.
    const Case cases[] = {
        { "no channel", [] (CapturedTake& r) { r.channels.clear(); }, "a take has at least one channel" },
        { "one slot twice", [] (CapturedTake& r) { r.channels[1].slot = "grille_a"; },
          "two channels stand in the same slot (grille_a)" },
        { "a sweep that is not a number",
          [] (CapturedTake& r) { r.sweep.tailSeconds = std::numeric_limits<double>::quiet_NaN(); },
          "the sweep's tail is not a finite number" },
        // The second channel fails after the take, the sweep and the first channel are written.
        { "an empty recording", [] (CapturedTake& r) { r.channels[1].raw = {}; }, "" },
        { "no interface name", [] (CapturedTake& r) { r.interfaceName.clear(); }, "" },
    };
    for (const auto& c : cases)
    {
        // A fresh row for each case keeps one case's damage out of the next.
        auto row = twoMics();
        c.spoil (row);
        const auto result = insertCapturedTake (lib(), row, session);
        ASSERT_FALSE (result.ok()) << c.what;
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ (result.failure().message.rfind ("The take was not saved: ", 0), 0u) << c.what;
        if (! c.message.empty())
        {
            EXPECT_EQ (result.failure().kind, FailureKind::invalid) << c.what;
            EXPECT_EQ (result.failure().message, "The take was not saved: " + c.message) << c.what;
        }
        // These counts cover whole tables, so they hold only while no earlier statement in this
        // test has saved a take.
        EXPECT_EQ (takes(), 0) << c.what;
        EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 0) << c.what;
        EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio"), 0) << c.what;
    }

    // The numbers refused saves would have used are not spent.
    const auto made = insertCapturedTake (lib(), twoMics(), session);
    ASSERT_TRUE (made.ok()) << made.failure().message;
    EXPECT_EQ (made.value().number, 1);
}

TEST_F (CapturedTakes, AGoneSessionIsRefused)
{
    // The fixture adds a single session, so an id 100 higher belongs to none.
    const auto result = insertCapturedTake (lib(), twoMics(), Id<SessionTag> { session.value + 100 });
    ASSERT_FALSE (result.ok());
    EXPECT_EQ (result.failure().kind, FailureKind::gone);
}
TEST_F (CapturedTakes, AReCaptureKeepsNumberNameAndMixSettings)
{
    const auto first = insertCapturedTake (lib(), twoMics(), session);
    ASSERT_TRUE (first.ok()) << first.failure().message;
    const auto take = first.value().id;
    const auto t = std::to_string (take.value);
    // A capture is saved without a name, so one is set here for the re-capture to keep.
    exec ("UPDATE take SET name = 'Edge' WHERE id = " + t);
    // A second mix beside Main, with a gain that differs from the default, shows whether the strip
    // settings survive.
    const auto saved = lib().guard ("mix", [&]
    {
        const auto channels = readChannels (lib(), take);
        korvell::blend::StripParams quiet;
        quiet.gainDb = -9.0;
        return saveMix (lib(), take, "Close", { StripEntry { channels[0].id, {} }, StripEntry { channels[1].id, quiet } }, {});
    });
    ASSERT_TRUE (saved.ok()) << saved.failure().message;

    auto row = twoMics();
    row.capturedAt += 60000;
    row.interfaceName = "Other";
    row.rig = Rig { .instrument = "bass" };
    // twoMics has already copied the old samples, so the channels are built again after the swap.
    // Only the raw recordings change places; the impulse responses stay as they were.
    std::swap (raw[0], raw[1]);
    row.channels = { channel ("grille_a", 1, 0), channel ("grille_b", 2, 1) };
    const auto again = recaptureTake (lib(), row, take);
    ASSERT_TRUE (again.ok()) << again.failure().message;
    // The result carries the take's id and number, and both must be those of the first save.
    EXPECT_EQ (again.value(), first.value());

    EXPECT_EQ (text ("SELECT number || '/' || name || '/' || interface || '/' || captured_at || '/' || "
                     "(rig_id IS NOT NULL) AS v FROM take WHERE id = " + t),
               "1/Edge/Other/1767225660000/1");
    const auto read = lib().guard ("read", [&]
    {
        return std::tuple { readChannels (lib(), take), loadTakeAudio (lib(), take, vesk::library::AudioRole::raw), readMixes (lib(), take) };
    });
    ASSERT_TRUE (read.ok()) << read.failure().message;
    const auto& [channels, rawAudio, mixes] = read.value();
    ASSERT_EQ (channels.size(), 2u);
    EXPECT_EQ (rawAudio.samples(), raw);
    ASSERT_EQ (mixes.size(), 2u);
    // Strips refer to channels by id, so both mixes are checked against the ids read after the
    // re-capture, not those from before it.
    for (const auto& mix : mixes)
    {
        ASSERT_EQ (mix.strips.size(), 2u) << mix.name;
        EXPECT_EQ (mix.strips[0].channel, channels[0].id) << mix.name;
        EXPECT_EQ (mix.strips[1].channel, channels[1].id) << mix.name;
    }
    EXPECT_EQ (mixes[1].name, "Close");
    EXPECT_EQ (mixes[1].strips[1].params.gainDb, -9.0);
    // The old rows are replaced, not added to: two channels with a raw and an ir recording each
    // make 4 audio rows.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 2);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio"), 4);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_sweep"), 1);

    // Back to no rig: the rig row the first re-capture made is no longer used and goes.
    row.rig.reset();
    ASSERT_TRUE (recaptureTake (lib(), row, take).ok());
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM rig"), 0);
}

TEST_F (CapturedTakes, AReCaptureKeepsTheTakesMicrophonesAndSource)
{
    const auto captured = insertCapturedTake (lib(), twoMics(), session);
    ASSERT_TRUE (captured.ok()) << captured.failure().message;
    const auto imported = addImport (session, 2);

    auto oneMic = twoMics();
    oneMic.channels.pop_back();
    struct Case
    {
        const char* what;
        Id<TakeTag> take;
        CapturedTake row;
        std::string message;
    };
    // The imported take has no channels and its row has two, yet the expected message is about the
    // source: that check comes before the comparison of channel counts.
    const Case cases[] = {
        { "fewer microphones", captured.value().id, oneMic,
          "the take has 2 channels and the new capture 1: a re-capture keeps the take's microphones" },
        { "an imported take", imported, twoMics(), "only a captured take is re-captured" },
    };
    for (const auto& c : cases)
    {
        const auto result = recaptureTake (lib(), c.row, c.take);
        ASSERT_FALSE (result.ok()) << c.what;
        EXPECT_EQ (result.failure().kind, FailureKind::invalid) << c.what;
        EXPECT_EQ (result.failure().message, "The take was not replaced: " + c.message) << c.what;
    }
    // The refused re-capture with one microphone must not have removed a channel.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel WHERE take_id = " + std::to_string (captured.value().id.value)), 2);

    const auto gone = recaptureTake (lib(), twoMics(), Id<TakeTag> { 999 });
    ASSERT_FALSE (gone.ok());
    EXPECT_EQ (gone.failure().kind, FailureKind::gone);
}
}
}
