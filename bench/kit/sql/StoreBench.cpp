/*
 * Measures hashing throughput over one shared 64 MiB buffer, once with the kit's SHA-256 and once
 * with OpenSSL's, and the cost of inserting rows into a store on disk. The two hash benchmarks
 * report bytes per second, the insert benchmark rows per second. The store lives in a temporary
 * folder that is removed when the insert benchmark ends.
 */
#include "kit/sql/OpenStore.h"
#include "kit/sql/Sha256.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t kHashBytes = std::size_t (64) << 20;
constexpr int kRows = 1000;

// Filled on the first call and then kept, so both hash benchmarks read identical bytes; they call
// it ahead of their loops, which keeps the filling out of the timing.
const std::vector<std::uint8_t>& hashInput()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b (kHashBytes);
        // The seed must not be zero, because xorshift maps zero to zero and the buffer would be
        // constant.
        std::uint32_t x = 2463534242u; // xorshift: bytes no compressor or branch predictor can shortcut
        for (auto& v : b)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = std::uint8_t (x);
        }
        return b;
    }();
    return bytes;
}

void sha256Ours (benchmark::State& state)
{
    const auto& bytes = hashInput();
    for (auto _ : state)
    {
        korvell::sql::Sha256 hash;
        hash.update (std::span<const std::uint8_t> (bytes));
        benchmark::DoNotOptimize (hash.finish());
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * std::int64_t (bytes.size()));
}

void sha256OpenSsl (benchmark::State& state)
{
    const auto& bytes = hashInput();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state)
    {
        SHA256 (bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize (digest);
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * std::int64_t (bytes.size()));
}

constexpr std::string_view kCreate = R"SQL(CREATE TABLE sample (id INTEGER PRIMARY KEY, label TEXT NOT NULL, gain_db REAL NOT NULL, data BLOB NOT NULL) STRICT)SQL";
constexpr std::string_view kInsert = R"SQL(INSERT INTO sample (label, gain_db, data) VALUES (:label, :gain_db, :data))SQL";

// 1,000 rows of text, a real and a 256-byte blob in one immediate transaction, on a store with the
// library's profile (full sync, so the commit's fsyncs are part of the figure).
void insertThousandRows (benchmark::State& state)
{
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which
    // afterwards holds the real folder name.
    std::string folder = (std::filesystem::temp_directory_path() / "halcyra-bench-XXXXXX").string();
    if (mkdtemp (folder.data()) == nullptr)
    {
        state.SkipWithError ("mkdtemp failed");
        return;
    }
    {
        using namespace korvell::sql::sqlite;
        // The database is declared in an inner scope so that it is destroyed before the folder is
        // deleted below.
        Db db = openStore (std::filesystem::path (folder) / "bench.db", kLibraryProfile, OpenMode::create);
        db.exec (kCreate);
        const std::vector<std::uint8_t> blob (256, 0x5a);
        for (auto _ : state)
        {
            // Each iteration opens its own transaction and prepares the statement again, so both
            // are part of the figure. The table is not emptied in between and grows by 1000 rows
            // per iteration.
            Transaction transaction (db);
            Statement insert (db, kInsert);
            for (int i = 0; i < kRows; ++i)
            {
                // The gain runs from -6.0 to -5.001 over the rows. The reset after each step
                // matters, since SQLite refuses new bindings on a statement that has been stepped
                // and not reset.
                insert.bind (":label", "row").bind (":gain_db", -6.0 + i * 0.001).bind (":data", blob);
                insert.stepDone();
                insert.reset();
            }
            transaction.commit();
        }
        state.SetItemsProcessed (std::int64_t (state.iterations()) * kRows);
    }
    std::filesystem::remove_all (folder);
}
} // namespace

BENCHMARK (sha256Ours)->Name ("sha256/64MiB ours")->Unit (benchmark::kMillisecond);
BENCHMARK (sha256OpenSsl)->Name ("sha256/64MiB openssl")->Unit (benchmark::kMillisecond);
BENCHMARK (insertThousandRows)->Name ("store/insert 1000 rows in one transaction")->Unit (benchmark::kMillisecond);
