/*
 * Keeps DI samples as two rows: one describes the sample, the other holds its interleaved floats
 * as bytes. Inserting checks everything it can before opening a transaction, then writes both rows
 * under one commit. Loading distrusts what it reads and compares the stored bytes with the
 * described length before converting them. The operations run as lambdas inside the library's
 * guard, return plain values there and report trouble by throwing through refuse.
 */
#include "persist/DiSamples.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/SampleBytes.h"
#include "persist/ValueBinders.h"

#include <algorithm>
#include <cmath>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kListSamples =
    "SELECT id, name, source_file_name, channels, sample_rate, frames FROM di_sample ORDER BY name, id";

// The LEFT JOIN still gives a row when the audio row is missing, with samples as NULL. That lets
// loadDiSample tell a damaged sample from one that is gone; an inner join would make both look
// gone.
constexpr std::string_view kLoadSample =
    "SELECT s.channels AS channels, s.sample_rate AS sample_rate, s.frames AS frames, f.code AS format, "
    "d.samples AS samples FROM di_sample s JOIN sample_format f ON f.id = s.format_id "
    "LEFT JOIN di_sample_data d ON d.di_sample_id = s.id WHERE s.id = :id";

constexpr std::string_view kFindName = "SELECT id FROM di_sample WHERE name = :name";

constexpr std::string_view kInsertSample =
    "INSERT INTO di_sample (name, source_file_name, format_id, channels, sample_rate, frames) "
    "VALUES (:name, :source_file_name, :format_id, :channels, :sample_rate, :frames)";

constexpr std::string_view kInsertData = "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (:id, :samples)";

constexpr std::string_view kDeleteSample = "DELETE FROM di_sample WHERE id = :id";

// Written by insertDiSample and required by loadDiSample, so a change here makes samples already
// stored under the old code unreadable.
constexpr std::string_view kFloat32Le = "f32le";
constexpr std::int64_t kBytesPerSample = 4;

// A NaN or an infinity would play as silence or a blast: the library neither keeps nor hands one out.
bool allFinite (const std::vector<float>& samples)
{
    // True for an empty vector too, which is why insertDiSample tests for emptiness separately.
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}
}

Result<std::vector<DiSample>> listDiSamples (Library& library)
{
    return library.guard (kListDiSamplesAction, [&library]
    {
        std::vector<DiSample> list;
        Statement rows (library.db, kListSamples);
        while (rows.step())
        {
            auto& sample = list.emplace_back();
            sample.id = detail::readId<DiSampleTag> (rows, "id");
            sample.name = rows.getText ("name");
            sample.sourceFileName = detail::optionalText (rows, "source_file_name");
            sample.channels = detail::readInt (rows, "channels");
            sample.sampleRate = detail::readInt (rows, "sample_rate");
            sample.frames = rows.getInt64 ("frames");
        }
        return list;
    });
}

Result<DiSampleAudio> loadDiSample (Library& library, Id<DiSampleTag> sample)
{
    return library.guard (kLoadDiSampleAction, [&library, sample]
    {
        Statement row (library.db, kLoadSample);
        row.bind (":id", sample.value);
        if (! row.step())
            detail::refuse (FailureKind::gone, "the DI sample is not in the library");
        if (row.isNull ("samples") || row.getText ("format") != kFloat32Le)
            detail::refuse (FailureKind::damaged, "the DI sample's audio is missing or in a format the app does not read");

        const auto channels = row.getInt64 ("channels");
        const auto frames = row.getInt64 ("frames");
        const auto bytes = row.getBlob ("samples");
        // Checked factor by factor, so a damaged row's huge counts cannot overflow the product.
        const auto stored = static_cast<std::uint64_t> (bytes.size() / kBytesPerSample);
        // Two channels of 3 frames need 24 bytes: stored is 6, 2 is within 6, 3 is within 6 / 2,
        // and 2 * 3 * 4 is 24. A blob of 25 bytes also gives stored = 6, because the division
        // drops the remainder, and only the last comparison catches it. The tests for positive
        // counts come first, since they keep the division from meeting zero and the casts from
        // turning a negative count into a huge one.
        const bool lengthMatches = channels > 0 && frames > 0 && static_cast<std::uint64_t> (channels) <= stored
                                   && static_cast<std::uint64_t> (frames) <= stored / static_cast<std::uint64_t> (channels)
                                   && static_cast<std::uint64_t> (frames * channels * kBytesPerSample) == bytes.size();
        if (! lengthMatches)
            detail::refuse (FailureKind::damaged, "the DI sample: its samples do not match its length");

        DiSampleAudio audio;
        // The cast loses nothing: channels is at most the number of stored samples, and SQLite
        // keeps a blob below 2^31 bytes.
        audio.channels = static_cast<std::int32_t> (channels);
        audio.sampleRate = detail::readInt (row, "sample_rate");
        audio.samples = detail::floatsOfF32le (bytes);
        // Earlier versions stored what the input gave, a feedback loop's NaN included.
        if (! allFinite (audio.samples))
            detail::refuse (FailureKind::damaged, "the DI sample holds samples that are not numbers");
        return audio;
    });
}

Result<Id<DiSampleTag>> insertDiSample (Library& library, std::string_view name, std::int32_t channels,
                                        const std::vector<float>& samples, std::int32_t sampleRate,
                                        const std::optional<std::string>& sourceFileName)
{
    return library.guard (kInsertDiSampleAction, [&]
    {
        const auto trimmed = detail::trimmedOrRefuse (name, "the name");
        // Must come before the frame check, whose remainder and division need a channel count that
        // is not zero.
        if (channels != 1 && channels != 2)
            detail::refuse (FailureKind::invalid, "a DI sample is mono or stereo");
        // Five floats in stereo leave a remainder of 1 and are refused; six make 3 frames.
        if (samples.empty() || samples.size() % static_cast<std::size_t> (channels) != 0)
            detail::refuse (FailureKind::invalid, "the samples do not make whole frames");
        if (! allFinite (samples))
            detail::refuse (FailureKind::invalid, "a sample is not a finite number");
        const auto frames = static_cast<std::int64_t> (samples.size() / static_cast<std::size_t> (channels));

        // Covers the name lookup and both inserts. A throw from any of them skips the commit, so a
        // description never gets committed without its audio.
        Transaction transaction (library.db);
        {
            // The inner block ends the lookup statement before the inserts begin.
            Statement find (library.db, kFindName);
            find.bind (":name", std::string_view (trimmed));
            if (find.step())
                detail::refuse (FailureKind::nameTaken, "the name is taken");
        }

        Statement insert (library.db, kInsertSample);
        insert.bind (":name", std::string_view (trimmed));
        detail::bindOptionalText (insert, ":source_file_name", sourceFileName);
        // The row stores the id of the format, not its text; kLoadSample joins back to the text.
        insert.bind (":format_id", library.lookupId (Lookup::sample_format, kFloat32Le));
        insert.bind (":channels", std::int64_t { channels });
        insert.bind (":sample_rate", std::int64_t { sampleRate });
        insert.bind (":frames", frames);
        insert.stepDone();
        // Read before the audio row goes in, because that insert adds a row of its own and the id
        // must be the sample's.
        const Id<DiSampleTag> id { detail::lastInsertedId (library) };

        Statement data (library.db, kInsertData);
        data.bind (":id", id.value);
        detail::bindF32le (data, ":samples", samples);
        data.stepDone();

        transaction.commit();
        return id;
    });
}

Result<void> deleteDiSample (Library& library, Id<DiSampleTag> sample)
{
    return library.guard (kDeleteDiSampleAction, [&library, sample]
    {
        Statement remove (library.db, kDeleteSample);
        remove.bind (":id", sample.value);
        remove.stepDone();
        // The delete itself succeeds when no row matches, so the count is what reveals an unknown
        // id.
        if (detail::changedRows (library) == 0)
            detail::refuse (FailureKind::gone, "the DI sample is not in the library");
    });
}
}
