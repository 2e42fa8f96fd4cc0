/*
 * Reads takes' audio and mixes back from the library and checks their order, their values and the
 * failure given when stored rows do not fit together. The fixture starts each test with one
 * captured take of two grille channels, and its helpers store or load through the library's guard.
 * Sound data is written by the inserters and mix saving, while rows those would not write, or
 * whose ids matter, are put in by direct SQL. Loading audio depends on the role asked for and on
 * whether the take was captured, imported or came from a pack.
 */
#include "QueryLibrary.h"

#include "persist/MixSave.h"
#include "persist/TakeInserters.h"
#include "persist/TakeReads.h"

namespace vesk::library::testing
{
namespace
{
// Members are public, and exec is made public too, because the damage functions further down get
// the fixture as an argument and call it from outside the class.
class TakeReads : public QueryLibrary
{
public:
    using QueryLibrary::exec;

    // Sets all four members anew, so a test may call it again after TearDown to get a new library
    // with the same starting rows.
    void SetUp() override
    {
        QueryLibrary::SetUp();
        session = addSession();
        take = addCapture (session, 1);
        a = addGrille (take, 1, "grille_a");
        b = addGrille (take, 2, "grille_b");
    }

    void store (Id<ChannelTag> channel, std::string_view role, std::int32_t rate, std::vector<float> samples)
    {
        const auto stored = lib().guard ("store", [&] { insertChannelAudio (lib(), channel, role, rate, samples); });
        // A fatal assertion returns from this helper only, so the calling test goes on after a
        // failed store.
        ASSERT_TRUE (stored.ok()) << stored.failure().message;
    }

    // Both channels with a raw recording and an IR at 48 kHz.
    void storeBoth()
    {
        store (a, "raw", 48000, { 0.5f, -0.25f });
        store (a, "ir", 48000, { 1.0f, 0.5f, 0.25f });
        store (b, "raw", 48000, { 0.125f, 0.0f });
        store (b, "ir", 48000, { -1.0f, 0.75f, 0.0f });
    }

    Result<TakeAudio> load (Id<TakeTag> t, AudioRole role)
    {
        return lib().guard ("The take's audio could not be loaded", [&] { return loadTakeAudio (lib(), t, role); });
    }

    Result<std::vector<Mix>> mixes()
    {
        return lib().guard ("The mixes could not be read", [&] { return readMixes (lib(), take); });
    }

    Id<MixTag> save (std::string_view name, const std::vector<ChannelStrip>& strips, const korvell::blend::MasterParams& master = {})
    {
        const auto saved = lib().guard ("save", [&] { return saveMix (lib(), take, name, strips, master); });
        EXPECT_TRUE (saved.ok()) << saved.failure().message;
        // A failed save is reported above, and the caller then gets a default id so that the
        // function still returns a value.
        return saved.ok() ? saved.value() : Id<MixTag> {};
    }

    void openedFromAPack (Id<SessionTag> s)
    {
        exec ("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
              "made_with_version, made_at, file_name) VALUES (" + std::to_string (s.value)
              + ", zeroblob(32), zeroblob(16), 1, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.cabpack')");
    }

    Id<SessionTag> session;
    Id<TakeTag> take;
    Id<ChannelTag> a, b;
};

TEST_F (TakeReads, BothRolesReadBackPerChannelInOrdinalOrder)
{
    storeBoth();
    // Recordings have two frames and IRs three, so loading the wrong role shows in the lengths.
    // The sample values are exact in binary, which allows a compare without tolerance.
    for (const auto& [role, expected] : { std::pair { AudioRole::raw, std::vector<std::vector<float>> { { 0.5f, -0.25f }, { 0.125f, 0.0f } } },
                                          std::pair { AudioRole::ir, std::vector<std::vector<float>> { { 1.0f, 0.5f, 0.25f }, { -1.0f, 0.75f, 0.0f } } } })
    {
        const auto audio = load (take, role);
        ASSERT_TRUE (audio.ok()) << audio.failure().message;
        EXPECT_EQ (audio.value().sampleRate, 48000);
        ASSERT_EQ (audio.value().channels.size(), 2u);
        EXPECT_EQ (audio.value().channels[0].channelId, a);
        EXPECT_EQ (audio.value().channels[1].channelId, b);
        EXPECT_EQ (audio.value().channels[1].ordinal, 2);
        EXPECT_EQ (audio.value().samples(), expected);
    }

    const auto empty = addCapture (session, 2);
    const auto none = load (empty, AudioRole::ir);
    ASSERT_TRUE (none.ok());
    // A take without channels loads as a success with rate 0, not as a failure.
    EXPECT_EQ (none.value().sampleRate, 0);
    EXPECT_TRUE (none.value().channels.empty());
}

TEST_F (TakeReads, RawAudioIsRefusedForImportedTakesAndTakesFromAPackWhileIrsStillRead)
{
    const auto imported = addImport (session, 2);
    store (addImported (imported, 1), "ir", 48000, { 1.0f });
    storeBoth();

    auto failure = failed (load (imported, AudioRole::raw));
    EXPECT_EQ (failure.kind, FailureKind::gone);
    EXPECT_EQ (failure.message, "The take's audio could not be loaded: an imported take has no recordings");
    EXPECT_TRUE (load (imported, AudioRole::ir).ok());

    // The recordings stored above are still in the database, so the refusal that follows comes
    // from the session's origin and not from missing rows. IRs still load.
    openedFromAPack (session);
    failure = failed (load (take, AudioRole::raw));
    EXPECT_EQ (failure.kind, FailureKind::gone);
    EXPECT_EQ (failure.message, "The take's audio could not be loaded: a take from a pack carries no recordings");
    EXPECT_TRUE (load (take, AudioRole::ir).ok());

    EXPECT_EQ (failed (load (Id<TakeTag> { 999 }, AudioRole::ir)).kind, FailureKind::gone);
}

// Damaged files are made by taking away the rules that keep a sound library from holding them.
TEST_F (TakeReads, StoredAudioThatDoesNotHangTogetherIsRefusedNamingTheChannel)
{
    struct Case
    {
        const char* name;
        std::function<void (TakeReads&)> damage;
        AudioRole role;
        std::string text;
    };
    const std::vector<Case> cases {
        { "no raw row on channel 2",
          [] (TakeReads& t)
          {
              t.store (t.a, "raw", 48000, { 0.5f });
              t.store (t.a, "ir", 48000, { 1.0f });
              t.store (t.b, "ir", 48000, { 1.0f });
          },
          AudioRole::raw, "channel 2 has no stored audio" },
        { "a blob one byte short",
          [] (TakeReads& t)
          {
              // Both triggers have to go: the update below shortens samples that are already
              // stored, which changes the row and breaks its length.
              t.exec ("DROP TRIGGER audio_data_length");
              t.exec ("DROP TRIGGER audio_data_immutable");
              t.store (t.a, "ir", 48000, { 1.0f, 0.5f });
              // Two samples take 8 bytes. Keeping 7 leaves a blob that no longer fits the row's
              // count of 2 frames.
              t.exec ("UPDATE audio_data SET samples = substr(samples, 1, 7)");
          },
          AudioRole::ir, "channel 1: its samples do not match its length" },
        { "a second rate",
          [] (TakeReads& t)
          {
              t.exec ("DROP TRIGGER audio_one_rate_per_take");
              t.store (t.a, "ir", 48000, { 1.0f });
              t.store (t.b, "ir", 44100, { 1.0f });
          },
          AudioRole::ir, "channel 2: its sample rate differs from the take's" },
        { "another format",
          [] (TakeReads& t)
          {
              t.store (t.a, "ir", 48000, { 1.0f });
              // The added format also has 4 bytes per sample, so the length still fits and the
              // format code alone is wrong.
              t.exec ("INSERT INTO sample_format (code, label, sort, bytes_per_sample) VALUES ('f32be', 'float32 BE', 2, 4)");
              t.exec ("DROP TRIGGER audio_immutable");
              t.exec ("UPDATE audio SET format_id = (SELECT id FROM sample_format WHERE code = 'f32be')");
          },
          AudioRole::ir, "channel 1: its audio is in a format the app does not read" },
    };
    for (const auto& c : cases)
    {
        // The framework has already run SetUp once, so the loop closes that library first. Each
        // case needs a new one because dropped triggers and damaged rows would carry over to the
        // next, and the last one is closed by the framework.
        TearDown();
        SetUp();
        c.damage (*this);
        const auto failure = failed (load (take, c.role));
        EXPECT_EQ (failure.kind, FailureKind::damaged) << c.name;
        EXPECT_EQ (failure.message, "The take's audio could not be loaded: " + c.text) << c.name;
    }
}

TEST_F (TakeReads, MixesComeInIdOrderWithTheirMastersAndStripsByOrdinal)
{
    const auto t = std::to_string (take.value);
    // The values string fills the eleven columns from gain_db to lpf_slope_db, in that order.
    const auto strip = [&] (int mix, Id<ChannelTag> channel, const char* values)
    {
        exec ("INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, "
              "hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (" + std::to_string (mix) + ", " + std::to_string (channel.value)
              + ", " + t + ", " + values + ")");
    };
    // The newer id first, its strips out of ordinal order; the older mix has no strip for b.
    exec ("INSERT INTO mix (id, take_id, name, from_pack) VALUES (7, " + t + ", 'Close', 0), (3, " + t + ", 'Only A', 0)");
    strip (7, b, "3.5, -90.0, 0.25, 1, 0, 1, 120.0, 48, 0, 8000.0, 12");
    strip (7, a, "0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12");
    strip (3, a, "-1.0, 0.0, 0.0, 0, 1, 0, 80.0, 24, 0, 8000.0, 12");
    exec ("INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES "
          "(7, -6.0, 0, 80.0, 24, 1, 6000.0, 72), (3, 0.0, 0, 80.0, 24, 0, 8000.0, 12)");

    const auto read = mixes();
    ASSERT_TRUE (read.ok()) << read.failure().message;
    ASSERT_EQ (read.value().size(), 2u);
    const auto& older = read.value()[0];
    const auto& newer = read.value()[1];
    EXPECT_EQ (older.id.value, 3);
    EXPECT_EQ (older.name, "Only A");
    ASSERT_EQ (older.strips.size(), 1u) << "a channel without a strip row has none";
    EXPECT_TRUE (older.strips[0].params.mute);
    // The row for mix 3 was written with 0 dB, both filters off, 80 Hz at 24 and 8000 Hz at 12,
    // which must equal the default master.
    EXPECT_EQ (older.master, korvell::blend::MasterParams {});

    EXPECT_EQ (newer.id.value, 7);
    EXPECT_EQ (newer.takeId, take);
    EXPECT_FALSE (newer.fromPack);
    korvell::blend::MasterParams master;
    master.gainDb = -6.0;
    master.lpf = { true, 6000.0, 72 };
    EXPECT_EQ (newer.master, master);
    ASSERT_EQ (newer.strips.size(), 2u);
    EXPECT_EQ (newer.strips[0].channel, a);
    EXPECT_EQ (newer.strips[1].channel, b);
    korvell::blend::StripParams loud;
    loud.gainDb = 3.5;
    loud.phaseDeg = -90.0;
    loud.shiftMs = 0.25;
    loud.solo = true;
    loud.hpf = { true, 120.0, 48 };
    // Mute and the low-pass filter are not set on the expected strip, so the stored 0, 8000 and 12
    // must match their defaults.
    EXPECT_EQ (newer.strips[1].params, loud);
}

TEST_F (TakeReads, AMixWithoutItsMasterFailsTheWholeRead)
{
    save ("Close", { { a, {} } });
    // Adds a mix row with no master row. The mix saved before it is complete, yet the read returns
    // no list at all and names the one at fault.
    exec ("INSERT INTO mix (take_id, name, from_pack) VALUES (" + std::to_string (take.value) + ", 'Main', 0)");
    const auto failure = failed (mixes());
    EXPECT_EQ (failure.kind, FailureKind::damaged);
    EXPECT_EQ (failure.message, "The mixes could not be read: the mix 'Main' has no master");
}
}
}
