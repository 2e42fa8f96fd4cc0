/*
 * Follows a DI sample from insertDiSample into the di_sample and di_sample_data tables and back
 * out through listDiSamples and loadDiSample. Inserts that must succeed go through the fixture's
 * store(), while tests of refusals call insertDiSample directly and compare the failure's kind
 * and, mostly, its exact message. Plain SQL reads back what was written and also puts rows into
 * states that the insert would refuse. Row counts follow the refusals, because a refused insert
 * must leave both tables as they were.
 */
#include "QueryLibrary.h"

#include "persist/DiSamples.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vesk::library::testing
{
namespace
{
class DiSamples : public QueryLibrary
{
protected:
    // Uses EXPECT rather than ASSERT, since a fatal assertion returns void and cannot stand in a
    // function with a result. After a failed insert the test therefore runs on with a default id.
    Id<DiSampleTag> store (std::string_view name, std::int32_t channels, const std::vector<float>& samples,
                           std::int32_t rate = 48000, std::optional<std::string> file = std::nullopt)
    {
        auto stored = insertDiSample (lib(), name, channels, samples, rate, file);
        EXPECT_TRUE (stored.ok()) << (stored.ok() ? "" : stored.failure().message);
        return stored.ok() ? stored.value() : Id<DiSampleTag> {};
    }

    // Packs both row counts into one number: the tens are di_sample rows, the units di_sample_data
    // rows. Two whole samples give 22, and a sample row left without its audio would turn that
    // into 32. It reads clearly only while there are fewer than ten data rows.
    std::int64_t rows() { return number ("SELECT (SELECT count(*) FROM di_sample) * 10 + (SELECT count(*) FROM di_sample_data) AS v"); }
};

// Byte order puts capitals before small letters: R is 0x52, Z is 0x5A and a is 0x61, so "apple"
// comes last although it was stored first. An order that ignores case would put it at the front.
TEST_F (DiSamples, ListSortsByByteOrderOfTheNameAndCarriesEveryColumn)
{
    store ("apple", 1, { 0.5f, 0.25f });
    store ("Zed", 2, { 1, 2, 3, 4, 5, 6 }, 44100, "zed.wav");
    store ("Riff", 1, { 0.0f });

    const auto list = listDiSamples (lib());
    ASSERT_TRUE (list.ok());
    ASSERT_EQ (list.value().size(), 3u);
    EXPECT_EQ (list.value()[0].name, "Riff");
    EXPECT_EQ (list.value()[1].name, "Zed");
    EXPECT_EQ (list.value()[2].name, "apple");

    const auto& zed = list.value()[1];
    EXPECT_EQ (zed.sourceFileName, std::optional<std::string> ("zed.wav"));
    EXPECT_EQ (zed.channels, 2);
    EXPECT_EQ (zed.sampleRate, 44100);
    // Frames count samples per channel: six samples in two channels make three.
    EXPECT_EQ (zed.frames, 3);
    EXPECT_EQ (list.value()[0].sourceFileName, std::nullopt);
}

TEST_F (DiSamples, AStoredSampleLoadsBackBitForBitWithItsRate)
{
    const std::vector<float> samples { 1.0f, -1.0f, 0.125f, -0.0f, 3.0e-39f, 0.75f };
    const auto id = store ("  \tStereo riff\t ", 2, samples, 44100, "riff.wav");
    EXPECT_EQ (text ("SELECT name AS v FROM di_sample WHERE id = " + std::to_string (id.value)), "Stereo riff");

    const auto audio = loadDiSample (lib(), id);
    ASSERT_TRUE (audio.ok()) << audio.failure().message;
    EXPECT_EQ (audio.value().channels, 2);
    EXPECT_EQ (audio.value().sampleRate, 44100);
    ASSERT_EQ (audio.value().samples.size(), samples.size());
    EXPECT_EQ (std::memcmp (audio.value().samples.data(), samples.data(), samples.size() * 4), 0);
}

TEST_F (DiSamples, ANameIsTakenOnlyByTheSameTrimmedTextAndARefusedStoreLeavesNoRow)
{
    store ("Riff", 1, { 0.1f });
    store ("riff", 1, { 0.2f }); // another case is another name

    // Trimming comes before the comparison, so " Riff\t" collides with the stored "Riff".
    const auto again = insertDiSample (lib(), " Riff\t", 1, { 0.3f, 0.4f }, 48000, std::nullopt);
    ASSERT_FALSE (again.ok());
    EXPECT_EQ (again.failure().kind, FailureKind::nameTaken);
    EXPECT_EQ (again.failure().message, "The DI sample was not added: the name is taken");
    EXPECT_EQ (rows(), 22);
}

TEST_F (DiSamples, InsertRefusesBadInputBeforeAnyWrite)
{
    struct Case
    {
        const char* name;
        std::int32_t channels;
        std::vector<float> samples;
        FailureKind kind;
        const char* message;
    };
    // A case breaks one rule and keeps the others, so its message can come from that rule alone.
    // 1001 samples cannot be split over two channels. The empty list needs its own refusal,
    // because zero samples would pass a test for divisibility.
    const Case cases[] = {
        { " \t ", 1, { 0.0f }, FailureKind::invalid, "The DI sample was not added: the name is empty" },
        { "Three", 3, { 0, 0, 0 }, FailureKind::invalid, "The DI sample was not added: a DI sample is mono or stereo" },
        { "None", 0, { 0.0f }, FailureKind::invalid, "The DI sample was not added: a DI sample is mono or stereo" },
        { "Odd", 2, std::vector<float> (1001, 0.0f), FailureKind::invalid,
          "The DI sample was not added: the samples do not make whole frames" },
        { "Empty", 1, {}, FailureKind::invalid, "The DI sample was not added: the samples do not make whole frames" },
        { "NaN", 2, { 0.5f, std::numeric_limits<float>::quiet_NaN() }, FailureKind::invalid,
          "The DI sample was not added: a sample is not a finite number" },
        { "Inf", 1, { -std::numeric_limits<float>::infinity() }, FailureKind::invalid,
          "The DI sample was not added: a sample is not a finite number" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto refused = insertDiSample (lib(), c.name, c.channels, c.samples, 48000, std::nullopt);
        const auto failure = failed (refused);
        EXPECT_EQ (failure.kind, c.kind);
        EXPECT_EQ (failure.message, c.message);
    }
    EXPECT_EQ (rows(), 0);

    // What the schema refuses comes back through the guard's mapping, and nothing stays either.
    const auto noRate = failed (insertDiSample (lib(), "No rate", 1, { 0.5f }, 0, std::nullopt));
    // A rate of 0 comes back as rule, not invalid, which tells a refusal by the database from the
    // checks made on the input above.
    EXPECT_EQ (noRate.kind, FailureKind::rule);
    const auto longName = failed (insertDiSample (lib(), std::string (201, 'x'), 1, { 0.5f }, 48000, std::nullopt));
    EXPECT_NE (longName.kind, FailureKind::internal);
    EXPECT_EQ (rows(), 0);
}

TEST_F (DiSamples, LoadRefusesAMissingOrDamagedSample)
{
    const auto gone = failed (loadDiSample (lib(), Id<DiSampleTag> { 99 }));
    EXPECT_EQ (gone.kind, FailureKind::gone);
    EXPECT_EQ (gone.message, "The DI sample could not be loaded: the DI sample is not in the library");

    // A damaged file: the triggers that keep these rows whole are gone with the damage.
    exec ("DROP TRIGGER di_sample_data_stays; DROP TRIGGER di_sample_fixed");
    const auto noData = store ("No data", 1, { 0.5f, 0.5f });
    exec ("DELETE FROM di_sample_data WHERE di_sample_id = " + std::to_string (noData.value));
    // The sample's own row is still there, so this is damaged and not gone, the kind an unknown id
    // gets.
    const auto missing = failed (loadDiSample (lib(), noData));
    EXPECT_EQ (missing.kind, FailureKind::damaged);
    EXPECT_EQ (missing.message,
               "The DI sample could not be loaded: the DI sample's audio is missing or in a format the app does not read");

    // Two mono samples are stored, then the row claims three frames, so the length no longer
    // agrees with the audio.
    const auto stretched = store ("Stretched", 1, { 0.5f, 0.5f });
    exec ("UPDATE di_sample SET frames = 3 WHERE id = " + std::to_string (stretched.value));
    const auto wrongLength = failed (loadDiSample (lib(), stretched));
    EXPECT_EQ (wrongLength.kind, FailureKind::damaged);
    EXPECT_EQ (wrongLength.message, "The DI sample could not be loaded: the DI sample: its samples do not match its length");

    // A riff an earlier version recorded from a feedback loop: 1.0, a NaN, an infinity.
    exec ("INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) "
          "VALUES ('Crunch riff A', (SELECT id FROM sample_format WHERE code = 'f32le'), 1, 48000, 3); "
          "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (last_insert_rowid(), x'0000803f0000c07f0000807f')");
    // The list still succeeds with this row in it; the bad samples come to light only on loading.
    // The row's three mono frames match its 12 bytes of audio, so the load gets past the length
    // check and fails on the values.
    const auto list = listDiSamples (lib());
    ASSERT_TRUE (list.ok());
    // The row was inserted by SQL and not through store(), so its id has to be looked up by name.
    const auto riff = std::find_if (list.value().begin(), list.value().end(), [] (const DiSample& s) { return s.name == "Crunch riff A"; });
    ASSERT_NE (riff, list.value().end());
    const auto notNumbers = failed (loadDiSample (lib(), riff->id));
    EXPECT_EQ (notNumbers.kind, FailureKind::damaged);
    EXPECT_EQ (notNumbers.message, "The DI sample could not be loaded: the DI sample holds samples that are not numbers");
}
}
}
