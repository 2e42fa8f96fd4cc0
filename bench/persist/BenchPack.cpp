/*
 * Builds a large pack model from synthetic takes and writes it to a temporary file for benchmarks
 * to read. The path from model to file is packFile, which calls bigPack, which calls benchTake
 * once per take with one shared impulse response. The values are fixed, so each run works on the
 * same content.
 */
#include "BenchPack.h"

#include "persist/PackFile.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace vesk::bench
{
namespace
{
namespace fs = std::filesystem;

constexpr int kTakes = 56;
constexpr int kMics = 6;
constexpr std::int32_t kRate = 96000;
constexpr std::size_t kSamples = 2 * kRate; // the longest IR a pack holds

const char* const kSlots[kMics] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };
}

// Comes to 56 x 6 x 192000 = 64512000 samples, or 258048000 bytes as 32-bit floats, so callers
// should build it outside their timing.
PackModel bigPack()
{
    vesk::PackModel m;
    m.card = { { 1 }, 1, "Bench", "Bench", "cm", "L", std::nullopt, std::nullopt, "v1", 1 };
    std::vector<float> ir (kSamples);
    // A slow sine with a peak of 0.5, well inside full scale.
    for (std::size_t i = 0; i < kSamples; ++i)
        ir[i] = static_cast<float> (std::sin (0.001 * static_cast<double> (i)) * 0.5);
    for (int t = 1; t <= kTakes; ++t)
        m.takes.push_back (benchTake (t, kRate, ir));
    return m;
}

// All six channels receive the same ir, and the sweep and rig values are constants; only number,
// rate and ir vary between calls.
PackTake benchTake (std::int32_t number, std::int32_t rate, const std::vector<float>& ir)
{
    vesk::PackTake take;
    take.number = number;
    take.capturedAt = 1;
    take.appVersion = "v1";
    take.interface = "i";
    take.rig = { "guitar", "cabinet", "C", std::nullopt, std::nullopt, "tube", "open", std::nullopt, 1, 12.0, false };
    take.f1Hz = 20, take.f2Hz = 20000, take.sweepSeconds = 5, take.tailSeconds = 1;
    take.sampleRate = rate;
    for (int c = 0; c < kMics; ++c)
    {
        vesk::PackChannel channel;
        channel.ordinal = c + 1;
        channel.slot = kSlots[c];
        channel.micModel = "M";
        // The commas make this one statement, so all three assignments depend on the condition.
        // The distance below is set for all six channels.
        if (c < 4)
            channel.radiusMm = 10, channel.angleDeg = 0, channel.aimDeg = 0;
        channel.distanceMm = 20;
        channel.unit = "cm";
        channel.inputChannel = c + 1;
        channel.ir = ir;
        take.channels.push_back (std::move (channel));
    }
    return take;
}

// The static's initialiser runs on the first call only, and later calls return the same path. That
// first call builds and writes the whole pack, so it belongs ahead of a timed loop.
const fs::path& packFile()
{
    static const fs::path path = []
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-seal-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        const fs::path file = fs::path (pattern) / "bench.cabpack";
        const auto written = vesk::pack::write (file, bigPack(), std::uint64_t { 1 } << 30, {});
        // The result is a variant, and only the Seal alternative counts as a written pack;
        // anything else ends the process.
        if (! std::holds_alternative<vesk::pack::Seal> (written))
            std::abort();
        std::atexit ([] { std::error_code e; fs::remove_all (packFile().parent_path(), e); });
        return file;
    }();
    return path;
}
}
