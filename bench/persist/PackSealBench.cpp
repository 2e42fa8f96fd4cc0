// The content seal of a pack of about 256 MiB of IR samples, beside OpenSSL's SHA-256 of the
// file's bytes: the seal should run at no less than half of OpenSSL's speed.
#include "BenchPack.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Sha256.h"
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

using vesk::bench::packFile;

// Holds the whole pack in memory, so the OpenSSL timings below cover hashing alone and no file
// reads.
std::vector<unsigned char> fileBytes()
{
    std::ifstream in (packFile(), std::ios::binary);
    // The empty braces become the end-of-stream iterator, so the vector takes every byte up to the
    // end of the file.
    return { std::istreambuf_iterator<char> (in), {} };
}

// The choice of rounds is static state of Sha256, shared by whatever runs next: it is saved here,
// set before the first digest and put back after the last.
void seal (benchmark::State& state, korvell::sql::Sha256::Rounds rounds)
{
    const auto saved = korvell::sql::Sha256::rounds();
    korvell::sql::Sha256::useRounds (rounds);
    // Opened outside the loop, so the timings hold the digest and the reads it makes through
    // SQLite, but not the opening.
    auto db = korvell::sql::sqlite::openFile (packFile(), korvell::sql::sqlite::OpenMode::readOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::pack::detail::contentDigest (db));
    // Counts the file's size for each pass, as fileOpenSsl does, so the two rates compare
    // directly: three passes over 256 MiB count as 768 MiB.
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
        // One reading ends the seal's span and starts OpenSSL's.
        const auto b = Clock::now();
        SHA256 (bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize (digest);
        const auto c = Clock::now();
        ours += std::chrono::duration<double> (b - a).count();
        openssl += std::chrono::duration<double> (c - b).count();
    }
    // Divides the sums over all passes, not each pass: 3 s of OpenSSL against 6 s of seal gives
    // 0.5, the lowest ratio wanted.
    state.counters["ratio_of_openssl"] = openssl / ours;
    state.counters["MiB"] = static_cast<double> (bytes.size()) / (1 << 20);
}
}

BENCHMARK (sealOurs)->Name ("seal/256MiB pack ours")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (sealPortable)->Name ("seal/256MiB pack ours, portable rounds")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (fileOpenSsl)->Name ("seal/256MiB pack file openssl sha256")->Unit (benchmark::kMillisecond)->Iterations (3);
// The time reported here spans both hashes; the comparison is in the ratio_of_openssl counter.
BENCHMARK (sealRatio)->Name ("seal/256MiB ours vs openssl")->Unit (benchmark::kMillisecond)->Iterations (3);
