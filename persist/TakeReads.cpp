/*
 * Reads a take's stored audio and mixes and checks that the rows fit together before returning
 * them. The queries for audio and mixes use LEFT JOINs, so a missing partner row arrives as NULL
 * and can be refused instead of making its channel or mix vanish from the result. Strips are read
 * by a separate query and merged into the mixes in one pass, which depends on both queries sorting
 * by mix id.
 */
#include "persist/TakeReads.h"

#include "kit/sql/Statement.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"
#include "persist/SampleBytes.h"
#include "persist/ValueBinders.h"

#include <span>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

// The role is tested in the join condition and not in WHERE, where it would drop channels lacking
// that audio and return the take short without notice.
constexpr std::string_view kReadAudio =
    "SELECT c.id AS channel_id, c.ordinal AS ordinal, a.id AS audio_id, a.sample_rate AS sample_rate, "
    "a.frames AS frames, f.code AS format, f.bytes_per_sample AS bytes_per_sample, d.samples AS samples "
    "FROM take_channel c "
    "LEFT JOIN audio a ON a.channel_id = c.id AND a.role_id = :role "
    "LEFT JOIN sample_format f ON f.id = a.format_id "
    "LEFT JOIN audio_data d ON d.audio_id = a.id "
    "WHERE c.take_id = :take ORDER BY c.ordinal";

// EXISTS yields one row holding 0 or 1, so a session without a pack origin still produces a value
// to read.
constexpr std::string_view kOpenedFromPack =
    "SELECT EXISTS (SELECT 1 AS opened FROM pack_origin WHERE session_id = :id) AS opened";

// The master's own mix_id is selected as a marker: NULL there means that no master row exists,
// whatever the settings columns hold.
constexpr std::string_view kReadMixes =
    "SELECT m.id AS id, m.name AS name, m.from_pack AS from_pack, x.mix_id AS mastered, x.gain_db AS gain_db, "
    "x.hpf_on AS hpf_on, x.hpf_hz AS hpf_hz, x.hpf_slope_db AS hpf_slope_db, "
    "x.lpf_on AS lpf_on, x.lpf_hz AS lpf_hz, x.lpf_slope_db AS lpf_slope_db "
    "FROM mix m LEFT JOIN mix_master x ON x.mix_id = m.id WHERE m.take_id = :take ORDER BY m.id";

// The strip row has no ordinal, so it is joined in from the channel. The sort by mix id must stay
// in step with kReadMixes, or readMixes would lose strips.
constexpr std::string_view kReadMixStrips =
    "SELECT s.mix_id AS mix_id, s.channel_id AS channel_id, c.ordinal AS ordinal, s.gain_db AS gain_db, "
    "s.phase_deg AS phase_deg, s.shift_ms AS shift_ms, s.solo AS solo, s.mute AS mute, "
    "s.hpf_on AS hpf_on, s.hpf_hz AS hpf_hz, s.hpf_slope_db AS hpf_slope_db, "
    "s.lpf_on AS lpf_on, s.lpf_hz AS lpf_hz, s.lpf_slope_db AS lpf_slope_db "
    "FROM mix_strip s JOIN take_channel c ON c.id = s.channel_id WHERE s.take_id = :take "
    "ORDER BY s.mix_id, c.ordinal";

constexpr std::string_view kCapture = "capture";
}

// Copies the samples, leaving the channels intact; entry i belongs to channels[i].
std::vector<std::vector<float>> TakeAudio::samples() const
{
    std::vector<std::vector<float>> all;
    all.reserve (channels.size());
    for (const auto& channel : channels)
        all.push_back (channel.samples);
    return all;
}

TakeAudio loadTakeAudio (Library& library, Id<TakeTag> take, AudioRole role)
{
    const auto head = readTakeHead (library, take);
    // Only raw audio is restricted by where the take came from; impulse responses are read for
    // every take.
    if (role == AudioRole::raw)
    {
        if (head.source != kCapture)
            detail::refuse (FailureKind::gone, "an imported take has no recordings");
        if (openedFromPack (library.db, head.session))
            detail::refuse (FailureKind::gone, "a take from a pack carries no recordings");
    }

    const auto roleId = library.lookupId (Lookup::audio_role, role == AudioRole::raw ? "raw" : "ir");

    TakeAudio audio;
    Statement rows (library.db, kReadAudio);
    rows.bind (":role", roleId).bind (":take", take.value);
    while (rows.step())
    {
        const auto ordinal = detail::readInt (rows, "ordinal");
        const auto label = "channel " + std::to_string (ordinal);
        // Two gaps end here: no audio row for this role, or an audio row whose sample data is
        // missing.
        if (rows.isNull ("audio_id") || rows.isNull ("samples"))
            detail::refuse (FailureKind::damaged, label + " has no stored audio");
        // NULL is tested first so that the text is read only when there is one. The size of 4 is
        // what the length check and the float conversion below rely on.
        if (rows.isNull ("format") || rows.getText ("format") != detail::kFloat32Le || rows.getInt64 ("bytes_per_sample") != 4)
            detail::refuse (FailureKind::damaged, label + ": its audio is in a format the app does not read");

        const auto rate = detail::readInt (rows, "sample_rate");
        // A channel is appended only at the end of the loop body, so an empty list identifies the
        // first row, whose rate becomes the take's.
        if (audio.channels.empty())
            audio.sampleRate = rate;
        else if (rate != audio.sampleRate)
            detail::refuse (FailureKind::damaged, label + ": its sample rate differs from the take's");

        const auto frames = rows.getInt64 ("frames");
        const auto bytes = rows.getBlob ("samples");
        // The order matters: frames is known to be positive before the cast to unsigned, and
        // bounded by the division before it is multiplied, so the product cannot overflow. With
        // 4096 bytes only 1024 frames pass: 1025 exceeds the quotient, and 1023 gives 4092. With
        // 4098 bytes, 1024 frames pass the division but fail the exact comparison.
        if (frames < 1 || static_cast<std::uint64_t> (frames) > bytes.size() / 4 || bytes.size() != static_cast<std::uint64_t> (frames) * 4)
            detail::refuse (FailureKind::damaged, label + ": its samples do not match its length");

        audio.channels.push_back ({ detail::readId<ChannelTag> (rows, "channel_id"), ordinal, detail::floatsOfF32le (bytes) });
    }
    return audio;
}

bool openedFromPack (korvell::sql::sqlite::Db& db, Id<SessionTag> session)
{
    Statement statement (db, kOpenedFromPack);
    statement.bind (":id", session.value);
    return statement.step() && statement.getInt64 ("opened") != 0;
}

std::vector<Mix> readMixes (Library& library, Id<TakeTag> take)
{
    // Without this a missing take would look like a take that has no mixes.
    requireTake (library, take);

    std::vector<Mix> mixes;
    {
        Statement rows (library.db, kReadMixes);
        rows.bind (":take", take.value);
        while (rows.step())
        {
            // The reference is used only within this pass, as the next emplace_back may move the
            // elements.
            auto& mix = mixes.emplace_back();
            mix.id = detail::readId<MixTag> (rows, "id");
            mix.takeId = take;
            mix.name = rows.getText ("name");
            mix.fromPack = rows.getInt64 ("from_pack") != 0;
            if (rows.isNull ("mastered"))
                detail::refuse (FailureKind::damaged, "the mix '" + mix.name + "' has no master");
            mix.master.gainDb = rows.getDouble ("gain_db");
            mix.master.hpf = readFilterColumns (rows, "hpf");
            mix.master.lpf = readFilterColumns (rows, "lpf");
        }
    }

    // Both lists run in ascending mix id, so one pass matches every strip to its mix.
    std::size_t at = 0;
    for (auto& strip : readMixStrips (library.db, take))
    {
        // The index only moves forward. With mixes 3, 5 and 8 and strips for 3, 3 and 8, it stays
        // at 0 for the first two, then passes 5, which keeps an empty strip list, and stops at 8.
        while (at < mixes.size() && mixes[at].id.value < strip.mixId.value)
            ++at;
        if (at < mixes.size() && mixes[at].id == strip.mixId)
            mixes[at].strips.push_back ({ strip.channelId, strip.settings });
    }
    return mixes;
}

// Does not check that the take exists; an unknown id gives an empty list.
std::vector<Strip> readMixStrips (korvell::sql::sqlite::Db& db, Id<TakeTag> take)
{
    std::vector<Strip> strips;
    Statement rows (db, kReadMixStrips);
    rows.bind (":take", take.value);
    while (rows.step())
    {
        auto& strip = strips.emplace_back();
        strip.mixId = detail::readId<MixTag> (rows, "mix_id");
        strip.channelId = detail::readId<ChannelTag> (rows, "channel_id");
        strip.ordinal = detail::readInt (rows, "ordinal");
        auto& s = strip.settings;
        s.gainDb = rows.getDouble ("gain_db");
        s.phaseDeg = rows.getDouble ("phase_deg");
        s.shiftMs = rows.getDouble ("shift_ms");
        s.solo = rows.getInt64 ("solo") != 0;
        s.mute = rows.getInt64 ("mute") != 0;
        s.hpf = readFilterColumns (rows, "hpf");
        s.lpf = readFilterColumns (rows, "lpf");
    }
    return strips;
}

// Builds the column names from the prefix, so "hpf" reads hpf_on, hpf_hz and hpf_slope_db. The
// query behind the row must return its columns under exactly these names.
korvell::blend::FilterParams readFilterColumns (const korvell::sql::sqlite::Statement& row, std::string_view prefix)
{
    const std::string p (prefix);
    return { row.getInt64 (p + "_on") != 0, row.getDouble (p + "_hz"), detail::readInt (row, p + "_slope_db") };
}
}
