// The content seal of a pack of about 256 MiB of IR samples, beside OpenSSL's SHA-256 of the
// file's bytes: the seal should run at no less than half of OpenSSL's speed.
#include "kit/sql/OpenStore.h"
#include "kit/sql/Sha256.h"
#include "persist/PackFile.h"
#include "persist/PackSeal.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kTakes = 56;
constexpr int kMics = 6;
constexpr std::int32_t kRate = 96000;
constexpr std::size_t kSamples = 2 * kRate; // the longest IR a pack holds

const char* const kSlots[kMics] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };

vesk::PackModel bigPack()
{
    vesk::PackModel m;
    m.card = { { 1 }, 1, "Bench", "Bench", "cm", "L", std::nullopt, std::nullopt, "v1", 1 };
    std::vector<float> ir (kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        ir[i] = static_cast<float> (std::sin (0.001 * static_cast<double> (i)) * 0.5);
    for (int t = 1; t <= kTakes; ++t)
    {
        vesk::PackTake take;
        take.number = t;
        take.capturedAt = 1;
        take.appVersion = "v1";
        take.interface = "i";
        take.rig = { "guitar", "cabinet", "C", std::nullopt, std::nullopt, "tube", "open", std::nullopt, 1, 12.0, false };
        take.f1Hz = 20, take.f2Hz = 20000, take.sweepSeconds = 5, take.tailSeconds = 1;
        take.sampleRate = kRate;
        for (int c = 0; c < kMics; ++c)
        {
            vesk::PackChannel channel;
            channel.ordinal = c + 1;
            channel.slot = kSlots[c];
            channel.micModel = "M";
            if (c < 4)
                channel.radiusMm = 10, channel.angleDeg = 0, channel.aimDeg = 0;
            channel.distanceMm = 20;
            channel.unit = "cm";
            channel.inputChannel = c + 1;
            channel.ir = ir;
            take.channels.push_back (std::move (channel));
        }
        m.takes.push_back (std::move (take));
    }
    return m;
}

// One pack file for every benchmark of the run, removed at exit.
const fs::path& packFile()
{
    static const fs::path path = []
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-seal-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        const fs::path file = fs::path (pattern) / "bench.cabpack";
        const auto written = vesk::pack::write (file, bigPack(), std::uint64_t { 1 } << 30, {});
        if (! std::holds_alternative<vesk::pack::Seal> (written))
            std::abort();
        std::atexit ([] { std::error_code e; fs::remove_all (packFile().parent_path(), e); });
        return file;
    }();
    return path;
}

std::vector<unsigned char> fileBytes()
{
    std::ifstream in (packFile(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void seal (benchmark::State& state, korvell::sql::Sha256::Rounds rounds)
{
    const auto saved = korvell::sql::Sha256::rounds();
    korvell::sql::Sha256::useRounds (rounds);
    auto db = korvell::sql::sqlite::openFile (packFile(), korvell::sql::sqlite::OpenMode::readOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::pack::detail::contentDigest (db));
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations()) * static_cast<std::int64_t> (fs::file_size (packFile())));
    korvell::sql::Sha256::useRounds (saved);
}

void sealOurs (benchmark::State& state)
{
    seal (state, korvell::sql::Sha256::Rounds::cpu);
}

void sealPortable (benchmark::State& state)
{
    seal (state, korvell::sql::Sha256::Rounds::portable);
}

void fileOpenSsl (benchmark::State& state)
{
    const auto bytes = fileBytes();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state)
    {
        SHA256 (bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize (digest);
    }
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations()) * static_cast<std::int64_t> (bytes.size()));
}

// Both in one run, as the ratio of OpenSSL's time to the seal's (1 = as fast as OpenSSL).
void sealRatio (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto bytes = fileBytes();
    auto db = korvell::sql::sqlite::openFile (packFile(), korvell::sql::sqlite::OpenMode::readOnly);
    double ours = 0, openssl = 0;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state)
    {
        const auto a = Clock::now();
        benchmark::DoNotOptimize (vesk::pack::detail::contentDigest (db));
        const auto b = Clock::now();
        SHA256 (bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize (digest);
        const auto c = Clock::now();
        ours += std::chrono::duration<double> (b - a).count();
        openssl += std::chrono::duration<double> (c - b).count();
    }
    state.counters["ratio_of_openssl"] = openssl / ours;
    state.counters["MiB"] = static_cast<double> (bytes.size()) / (1 << 20);
}
}

BENCHMARK (sealOurs)->Name ("seal/256MiB pack ours")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (sealPortable)->Name ("seal/256MiB pack ours, portable rounds")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (fileOpenSsl)->Name ("seal/256MiB pack file openssl sha256")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (sealRatio)->Name ("seal/256MiB ours vs openssl")->Unit (benchmark::kMillisecond)->Iterations (3);
