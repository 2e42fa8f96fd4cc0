#include "persist/TakeReads.h"

#include "kit/sql/Statement.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/RowReads.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

constexpr std::string_view kReadAudio =
    "SELECT c.ordinal AS ordinal, a.sample_rate AS sample_rate, a.frames AS frames, a.format_id AS format_id, "
    "d.samples AS samples FROM take_channel c "
    "LEFT JOIN audio a ON a.channel_id = c.id AND a.role_id = :role "
    "LEFT JOIN audio_data d ON d.audio_id = a.id WHERE c.take_id = :take ORDER BY c.ordinal";

constexpr std::string_view kReadMixes = "SELECT id, name, from_pack FROM mix WHERE take_id = :take ORDER BY id";

constexpr std::string_view kReadStrips =
    "SELECT s.channel_id AS channel_id, s.gain_db AS gain_db, s.phase_deg AS phase_deg, s.shift_ms AS shift_ms, "
    "s.solo AS solo, s.mute AS mute, s.hpf_on AS hpf_on, s.hpf_hz AS hpf_hz, s.hpf_slope_db AS hpf_slope_db, "
    "s.lpf_on AS lpf_on, s.lpf_hz AS lpf_hz, s.lpf_slope_db AS lpf_slope_db "
    "FROM mix_strip s JOIN take_channel c ON c.id = s.channel_id WHERE s.mix_id = :mix ORDER BY c.ordinal";

constexpr std::string_view kReadMaster =
    "SELECT gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db FROM mix_master WHERE mix_id = :mix";

constexpr std::string_view kFloat32Le = "f32le";

std::vector<float> floatsOf (std::span<const std::uint8_t> bytes)
{
    static_assert (sizeof (float) == 4 && std::numeric_limits<float>::is_iec559, "f32le needs 32-bit IEEE floats");
    std::vector<float> samples (bytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= std::uint32_t { bytes[i * 4 + static_cast<std::size_t> (b)] } << (8 * b);
        samples[i] = std::bit_cast<float> (bits);
    }
    return samples;
}

korvell::blend::FilterParams filterOf (const Statement& row, const char* on, const char* hz, const char* slope)
{
    return { row.getInt64 (on) != 0, row.getDouble (hz), static_cast<std::int32_t> (row.getInt64 (slope)) };
}
}

TakeAudio loadTakeAudio (Library& library, Id<TakeTag> take, std::string_view role)
{
    requireTake (library, take);

    const auto roleId = library.lookupId (Lookup::audio_role, role);
    const auto formatId = library.lookupId (Lookup::sample_format, kFloat32Le);

    TakeAudio audio;
    Statement rows (library.db, kReadAudio);
    rows.bind (":role", roleId).bind (":take", take.value);
    while (rows.step())
    {
        auto& samples = audio.channels.emplace_back();
        if (rows.isNull ("sample_rate"))
            continue;

        if (rows.getInt64 ("format_id") != formatId)
            detail::refuse (FailureKind::damaged, "stored audio is in a format this version does not read");

        const auto rate = rows.getInt64 ("sample_rate");
        if (rate <= 0 || rate > std::numeric_limits<std::int32_t>::max()
            || (audio.sampleRate != 0 && rate != audio.sampleRate))
            detail::refuse (FailureKind::damaged, "the take's audio has more than one sample rate");
        audio.sampleRate = static_cast<std::int32_t> (rate);

        const auto bytes = rows.isNull ("samples") ? std::span<const std::uint8_t> {} : rows.getBlob ("samples");
        if (static_cast<std::uint64_t> (rows.getInt64 ("frames")) * 4 != bytes.size())
            detail::refuse (FailureKind::damaged, "stored audio does not have the length its row states");
        samples = floatsOf (bytes);
    }
    return audio;
}

std::vector<Mix> readMixes (Library& library, Id<TakeTag> take)
{
    requireTake (library, take);

    std::vector<Mix> mixes;
    {
        Statement rows (library.db, kReadMixes);
        rows.bind (":take", take.value);
        while (rows.step())
        {
            auto& mix = mixes.emplace_back();
            mix.id = detail::readId<MixTag> (rows, "id");
            mix.name = rows.getText ("name");
            mix.fromPack = rows.getInt64 ("from_pack") != 0;
        }
    }

    for (auto& mix : mixes)
    {
        Statement strips (library.db, kReadStrips);
        strips.bind (":mix", mix.id.value);
        while (strips.step())
        {
            StripEntry entry;
            entry.channel = detail::readId<ChannelTag> (strips, "channel_id");
            entry.params.gainDb = strips.getDouble ("gain_db");
            entry.params.phaseDeg = strips.getDouble ("phase_deg");
            entry.params.shiftMs = strips.getDouble ("shift_ms");
            entry.params.solo = strips.getInt64 ("solo") != 0;
            entry.params.mute = strips.getInt64 ("mute") != 0;
            entry.params.hpf = filterOf (strips, "hpf_on", "hpf_hz", "hpf_slope_db");
            entry.params.lpf = filterOf (strips, "lpf_on", "lpf_hz", "lpf_slope_db");
            mix.strips.push_back (entry);
        }

        Statement master (library.db, kReadMaster);
        master.bind (":mix", mix.id.value);
        if (master.step())
        {
            mix.master.gainDb = master.getDouble ("gain_db");
            mix.master.hpf = filterOf (master, "hpf_on", "hpf_hz", "hpf_slope_db");
            mix.master.lpf = filterOf (master, "lpf_on", "lpf_hz", "lpf_slope_db");
        }
    }
    return mixes;
}
}
