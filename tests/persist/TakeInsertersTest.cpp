/*
 * Writes takes through the inserters, then checks with plain SQL and the channel reader that the
 * database holds exactly what was passed in and turns down what breaks its rules. One fixture
 * helper reads the stored bytes of a recording, and the other builds the bytes to expect from the
 * floats. Rows go in from parent to child: a take, then its channels, then each channel's
 * measurement and audio. Writes that must fail run inside the library's guard, which gives back a
 * kind and a message to compare.
 */
#include "tests/support/Signals.h"
#include "QueryLibrary.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/ChannelQueries.h"
#include "persist/TakeInserters.h"

#include <bit>
#include <cstring>
#include <limits>
#include <random>

namespace vesk::library::testing
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kRate = 96000;
constexpr std::size_t kRawFrames = 20 * kRate; // a 20-second recording
constexpr std::size_t kIrFrames = kRate / 2;   // the trimmed IR's 0.5 s

class TakeInserters : public QueryLibrary
{
protected:
    // The stored bytes of one channel's audio of a role, with the row's frame count and format.
    struct Stored
    {
        std::vector<std::uint8_t> bytes;
        // Stays -1 when no row matches, so a missing recording fails the frame check instead of
        // passing for an empty one.
        std::int64_t frames = -1;
        std::string format;
    };

    // Takes the first row that matches both channel and role. With no match the result keeps its
    // defaults: no bytes, -1 frames and an empty format.
    Stored stored (Id<ChannelTag> channel, std::string_view role)
    {
        Statement read (lib().db, "SELECT a.frames AS frames, f.code AS format, d.samples AS samples FROM audio a "
                                  "JOIN audio_data d ON d.audio_id = a.id JOIN sample_format f ON f.id = a.format_id "
                                  "JOIN audio_role r ON r.id = a.role_id WHERE a.channel_id = :channel AND r.code = :role");
        read.bind (":channel", channel.value).bind (":role", role);
        Stored out;
        if (! read.step())
            return out;
        const auto blob = read.getBlob ("samples");
        out.bytes.assign (blob.begin(), blob.end());
        out.frames = read.getInt64 ("frames");
        out.format = read.getText ("format");
        return out;
    }

    // Builds the expected blob without the inserter. Shifting the bit pattern puts the lowest byte
    // first on a machine of either byte order: 1.0f has the bits 0x3F800000 and becomes 00 00 80
    // 3F.
    static std::vector<std::uint8_t> littleEndian (const std::vector<float>& samples)
    {
        std::vector<std::uint8_t> bytes;
        bytes.reserve (samples.size() * 4);
        for (const float s : samples)
        {
            const auto bits = std::bit_cast<std::uint32_t> (s);
            for (int b = 0; b < 4; ++b)
                bytes.push_back (static_cast<std::uint8_t> (bits >> (8 * b)));
        }
        return bytes;
    }
};

// Noise with the awkward values a float can hold: denormals, signed zeros, extremes.
std::vector<float> noise (std::size_t frames, unsigned seed)
{
    auto samples = testsignals::noise (frames, seed);
    // The four writes need at least four frames. Negative zero equals 0.0f as a float, so a lost
    // sign shows in a compare of bytes but not in one of values.
    samples[0] = -0.0f;
    samples[1] = std::numeric_limits<float>::denorm_min();
    samples[2] = std::numeric_limits<float>::max();
    samples[3] = std::numeric_limits<float>::lowest();
    return samples;
}

TEST_F (TakeInserters, ASixChannelTakeRoundTripsByteForByte)
{
    const auto session = addSession();
    auto rig = completeRig();
    rig.cabBack = "open"; // the rear mic needs it
    const auto rigId = addRig (session, rig);
    const char* slots[] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };

    std::vector<Channel> written;
    std::vector<std::vector<float>> raws, irs;
    Id<TakeTag> take;
    {
        Transaction transaction (lib().db);
        take = insertTake (lib(), session, 1, std::nullopt, "capture", 1700000000123, "v0.4.0", std::string ("Box"), rigId);
        insertTakeSweep (lib(), take, { 20.0, 20000.0, 20.0, 1.0 });
        for (std::int32_t i = 0; i < 6; ++i)
        {
            Channel c;
            c.ordinal = i + 1;
            c.slot = slots[i];
            // Inputs run from 3 to 8 while ordinals run from 1 to 6, so swapping the two would
            // make the later compare fail.
            c.input = i + 3;
            c.placement.micModel = Id<MicModelTag> { i + 1 };
            if (i < 4)
            {
                c.placement.radiusMm = 12.5 * i;
                c.placement.aimDeg = 5.0 * i;
                c.placement.angleDeg = 359.5;
            }
            else
            {
                // The value is in millimetres whichever unit goes with it: 304.8 mm is 12 inches
                // for the room mic and 30.48 cm for the rear one. The unit has to survive the
                // round trip as well.
                c.placement.distanceMm = 304.8;
                c.placement.distanceUnit = i == 4 ? "in" : "cm";
            }
            // The channel at index 2 has no SNR, so an absent value also goes through the database
            // and must come back absent, not as zero.
            c.measurement = Measurement { -3.25 - i, 55.5, i == 2 ? std::nullopt : std::optional<double> (60.0 + i),
                                          128 + i, 40 + i, i, static_cast<std::int64_t> (kIrFrames) };
            c.id = insertTakeChannel (lib(), take, c.ordinal, c.slot, c.input, std::nullopt, c.placement);
            insertChannelMeasurement (lib(), c.id, *c.measurement);
            // Seeds 100 to 105 for recordings and 200 to 205 for IRs keep the twelve signals
            // apart, so audio filed under another channel or role is noticed.
            raws.push_back (noise (kRawFrames, 100u + static_cast<unsigned> (i)));
            irs.push_back (noise (kIrFrames, 200u + static_cast<unsigned> (i)));
            insertChannelAudio (lib(), c.id, "raw", kRate, raws.back());
            insertChannelAudio (lib(), c.id, "ir", kRate, irs.back());
            written.push_back (c);
        }
        transaction.commit();
    }

    const auto channels = lib().guard ("The take's channels could not be read", [&] { return readChannels (lib(), take); });
    ASSERT_TRUE (channels.ok());
    EXPECT_EQ (channels.value(), written);

    for (std::size_t i = 0; i < written.size(); ++i)
    {
        const auto raw = stored (written[i].id, "raw");
        EXPECT_EQ (raw.frames, static_cast<std::int64_t> (kRawFrames));
        EXPECT_EQ (raw.format, "f32le");
        ASSERT_EQ (raw.bytes.size(), kRawFrames * 4);
        EXPECT_TRUE (raw.bytes == littleEndian (raws[i])) << "raw of channel " << i;

        const auto ir = stored (written[i].id, "ir");
        EXPECT_EQ (ir.frames, static_cast<std::int64_t> (kIrFrames));
        ASSERT_EQ (ir.bytes.size(), kIrFrames * 4);
        EXPECT_TRUE (ir.bytes == littleEndian (irs[i])) << "IR of channel " << i;
    }
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio WHERE sample_rate = 96000"), 12);
}

// Each case tries one write that must fail, with the exact kind and text to expect. A value that
// is not finite or not known gives the kind invalid; a well-formed write that breaks a rule about
// takes gives the kind rule.
TEST_F (TakeInserters, RefusalsNameTheFirstBadValueOrTheSchemasRule)
{
    const auto session = addSession();
    const auto capture = addCapture (session, 1);
    const auto grille = addGrille (capture, 1, "grille_a");
    // This IR sets the take's rate to 48000 and uses up the channel's one IR, which the cases of a
    // second rate and a second IR depend on.
    insertChannelAudio (lib(), grille, "ir", 48000, std::vector<float> (8, 0.25f));
    const auto import = addImport (session, 2);
    const auto file = addImported (import, 1);
    const auto good = Measurement { -6.0, 40.0, 58.0, 0, 0, 0, 100 };

    ChannelPlacement nanAim;
    // Radius and angle are finite, which leaves the aim as the one value to be named.
    nanAim.radiusMm = 1.0;
    nanAim.aimDeg = kNaN;
    nanAim.angleDeg = 0.0;

    struct Case
    {
        const char* what;
        std::function<void()> write;
        FailureKind kind;
        std::string reason;
    };
    // The first case has both a NaN gate peak and an infinite SNR and expects the SNR to be named,
    // so the checks do not follow the order of the members. The second case has a finite SNR, and
    // then the gate peak is named.
    const std::vector<Case> cases = {
        { "infinite SNR before a NaN gate peak",
          [&] { insertChannelMeasurement (lib(), grille, { kNaN, 40.0, kInf, 0, 0, 0, 1 }); },
          FailureKind::invalid, "the SNR is not a finite number" },
        { "gate peak", [&] { insertChannelMeasurement (lib(), grille, { kNaN, 40.0, 3.0, 0, 0, 0, 1 }); },
          FailureKind::invalid, "the gate peak is not a finite number" },
        { "gate SNR", [&] { insertChannelMeasurement (lib(), grille, { 0.0, -kInf, std::nullopt, 0, 0, 0, 1 }); },
          FailureKind::invalid, "the gate SNR is not a finite number" },
        { "sweep", [&] { insertTakeSweep (lib(), capture, { kNaN, 20000.0, 5.0, 1.0 }); },
          FailureKind::invalid, "the sweep's start is not a finite number" },
        { "sweep tail", [&] { insertTakeSweep (lib(), capture, { 20.0, 20000.0, 5.0, kInf }); },
          FailureKind::invalid, "the sweep's tail is not a finite number" },
        { "aim", [&] { insertTakeChannel (lib(), capture, 2, std::string ("grille_b"), 2, std::nullopt, nanAim); },
          FailureKind::invalid, "the aim is not a finite number" },
        { "unknown role", [&] { insertChannelAudio (lib(), grille, "dry", 48000, std::vector<float> (4)); },
          FailureKind::invalid, "unknown audio_role 'dry'" },
        { "measurement of an import", [&] { insertChannelMeasurement (lib(), file, good); },
          FailureKind::rule, "only a captured channel is measured" },
        { "raw audio of an import", [&] { insertChannelAudio (lib(), file, "raw", 48000, std::vector<float> (4)); },
          FailureKind::rule, "only a captured channel has a raw recording" },
        { "a second rate in one take", [&] { insertChannelAudio (lib(), grille, "raw", 44100, std::vector<float> (4)); },
          FailureKind::rule, "every channel of a take has the same sample rate" },
        { "a second IR of a channel", [&] { insertChannelAudio (lib(), grille, "ir", 48000, std::vector<float> (4)); },
          FailureKind::rule, "a recording is written once, never replaced" },
        { "a sweep on an import", [&] { insertTakeSweep (lib(), import, { 20.0, 20000.0, 5.0, 1.0 }); },
          FailureKind::rule, "only a captured take has a sweep" },
        { "a capture without interface",
          [&] { insertTake (lib(), session, 3, std::nullopt, "capture", 1, "v0.4.0", std::nullopt, std::nullopt); },
          FailureKind::rule, "a capture names its interface, a file import names none" },
        { "a room mic without its distance",
          [&] { insertTakeChannel (lib(), capture, 2, std::string ("room"), 2, std::nullopt, ChannelPlacement {}); },
          FailureKind::rule, "a room or rear mic states its distance" },
        { "a rear mic without an open back", [&] {
              // Distance and unit are filled in so that the rule about stating a distance is met
              // and the one about the open back decides.
              ChannelPlacement rear;
              rear.distanceMm = 100.0;
              rear.distanceUnit = "cm";
              insertTakeChannel (lib(), capture, 2, std::string ("rear"), 2, std::nullopt, rear);
          },
          FailureKind::rule, "a rear mic needs an open back, and the take's rig does not say it is open" },
    };
    for (const auto& c : cases)
    {
        const auto f = failed (lib().guard ("The take was not saved", [&] {
            // Opened inside the guarded call, so a write that fails leaves this scope before the
            // commit, and the next case starts from the same rows.
            Transaction transaction (lib().db);
            c.write();
            transaction.commit();
        }));
        EXPECT_EQ (f.kind, c.kind) << c.what;
        EXPECT_EQ (f.message, "The take was not saved: " + c.reason) << c.what;
    }
    // The failed writes must leave nothing behind. What remains is the one IR from the set-up and
    // its two channels, the grille mic and the imported file.
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM channel_measurement"), 0);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio"), 1);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_sweep"), 0);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel"), 2);
}

// Deletes the newest rows and inserts again. An ordinary SQLite rowid table hands out its highest
// id plus one, so deleting the top row would free its id; here the new ids must lie above the
// deleted ones.
TEST_F (TakeInserters, NothingIsReplacedAndNoIdIsGivenTwiceAcrossADelete)
{
    const auto session = addSession();
    const auto take = addCapture (session, 1);
    const auto channel = addGrille (take, 1, "grille_a");
    insertChannelAudio (lib(), channel, "ir", 48000, std::vector<float> (4, 1.0f));
    const auto audio = number ("SELECT MAX(id) AS v FROM audio");
    const auto model = addMicModel (lib(), "Gone Soon");
    exec ("DELETE FROM take WHERE id = " + std::to_string (take.value));
    exec ("DELETE FROM mic_model WHERE id = " + std::to_string (model.value));

    // The take's row is gone, but its number stays used within the session, so adding number 1
    // again breaks a rule.
    const auto reused = failed (lib().guard ("The take was not saved", [&] { return addCapture (session, 1); }));
    EXPECT_EQ (reused.kind, FailureKind::rule);
    EXPECT_EQ (reused.message, "The take was not saved: this number was already used in the session");

    const auto take2 = addCapture (session, 2);
    const auto channel2 = addGrille (take2, 1, "grille_a");
    insertChannelAudio (lib(), channel2, "ir", 48000, std::vector<float> (4, 1.0f));
    EXPECT_GT (take2.value, take.value);
    EXPECT_GT (channel2.value, channel.value);
    EXPECT_GT (number ("SELECT MAX(id) AS v FROM audio"), audio);
    EXPECT_GT (addMicModel (lib(), "Gone Soon").value, model.value);

    // Written once: the bytes of an audio row are neither replaced nor changed.
    const auto again = failed (lib().guard ("The take was not saved", [&] {
        // Inserts each stored row a second time under its own id. The IR written above is needed:
        // from an empty table the select would give no rows and the insert would succeed.
        exec ("INSERT INTO audio_data (audio_id, samples) SELECT audio_id, samples FROM audio_data");
    }));
    EXPECT_EQ (again.message, "The take was not saved: samples are written once, never replaced");
}

// A pack's model names are matched without regard to case. A match keeps the catalogue's spelling
// and records the pack's own beside it, while an unknown name becomes a new entry.
TEST_F (TakeInserters, APacksModelNamesMatchTheCatalogueAndKeepTheirSpelling)
{
    const auto session = addSession ("Opened");
    exec ("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
          "made_with_version, made_at, file_name) VALUES (" + std::to_string (session.value)
          + ", zeroblob(32), zeroblob(16), 1, 'Pack', 'Ann', 'CC BY', 'v0.4.0', 1, 'pack.cabpack')");
    const auto sm57 = number ("SELECT id AS v FROM mic_model WHERE name = 'Shure SM57'");

    const auto matched = matchMicModel (lib(), session, "SHURE SM57");
    EXPECT_EQ (matched.value, sm57);
    EXPECT_EQ (matchMicModel (lib(), session, "SHURE SM57").value, sm57);
    EXPECT_EQ (text ("SELECT name AS v FROM pack_mic_spelling WHERE mic_model_id = " + std::to_string (sm57)), "SHURE SM57");
    EXPECT_EQ (text ("SELECT name AS v FROM mic_model WHERE id = " + std::to_string (sm57)), "Shure SM57");

    // This differs from the recorded spelling only in case. A second spelling of one model within
    // the session is refused, and the message names the later one.
    const auto twice = failed (lib().guard ("The pack was not opened", [&] { return matchMicModel (lib(), session, "Shure sm57"); }));
    EXPECT_EQ (twice.kind, FailureKind::invalid);
    EXPECT_EQ (twice.message, "The pack was not opened: the pack spells 'Shure sm57' in two ways");

    const auto added = matchMicModel (lib(), session, "Pack Special");
    // The 0 after the slash is the factory flag, which sets the added entry apart from the
    // catalogue's built-in ones.
    EXPECT_EQ (text ("SELECT name || '/' || factory AS v FROM mic_model WHERE id = " + std::to_string (added.value)), "Pack Special/0");
    const auto cab = matchCatalogEntry (lib(), Catalog::cabModel, session, "marshall 1960a");
    EXPECT_EQ (text ("SELECT name AS v FROM cab_model WHERE id = " + std::to_string (cab)), "Marshall 1960A");
}
}
}
