// take_save/6ch_20s_96k: one capture of six microphones (each a 20 s raw recording and a 0.5 s IR at
// 96 kHz) saved through the library's row inserters in one transaction, against SQLite's own
// limit on the same disk: a plain insert of the same twelve blobs, with the same store settings,
// into a table without triggers, each blob bound uncopied as the library binds its samples.
// Reported as MB/s each and as their ratio (1.0 = no overhead).
// The two run in turns, one round each, and the figures are the medians of their rounds: the
// disk is shared, and one slow sync of either would otherwise decide the ratio. The ratio of their
// CPU times ("_cpu") leaves the waits for the disk out.

#include "BenchLibrary.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/TakeInserters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace vesk::library;
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;
using namespace vesk::bench;

constexpr std::string_view kPlainTable = "CREATE TABLE plain_blob (id INTEGER PRIMARY KEY, samples BLOB NOT NULL) STRICT";
constexpr std::string_view kPlainInsert = "INSERT INTO plain_blob (samples) VALUES (:samples)";

void plainInsert (Library& library, const std::vector<std::vector<float>>& raws, const std::vector<std::vector<float>>& irs)
{
    Transaction transaction (library.db);
    Statement insert (library.db, kPlainInsert);
    for (std::size_t i = 0; i < kChannels; ++i)
        for (const auto* samples : { &raws[i], &irs[i] })
        {
            insert.bindUncopied (":samples", std::as_bytes (std::span<const float> (*samples)));
            insert.stepDone();
            insert.reset();
        }
    transaction.commit();
}

double threadCpuSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void takeSaveVsPlainBlobInsert (benchmark::State& state)
{
    const auto root = benchFolder();
    auto ours = openLibrary (root / "ours.db");
    auto plain = openLibrary (root / "plain.db");
    plain.db.exec (kPlainTable);

    std::vector<std::vector<float>> raws, irs;
    for (std::size_t i = 0; i < kChannels; ++i)
    {
        raws.push_back (signal (kRawFrames, 0.5f + 0.05f * static_cast<float> (i)));
        irs.push_back (signal (kIrFrames, 0.9f));
    }
    const double bytes = static_cast<double> (kChannels * (kRawFrames + kIrFrames) * sizeof (float));

    const auto session = addSession (ours);
    const auto rig = addOpenRig (ours, session);
    std::int32_t number = 0;
    std::vector<double> oursRounds, plainRounds, oursCpu, plainCpu;

    for (auto _ : state)
    {
        const auto c0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        saveTake (ours, session, rig, ++number, raws, irs);
        const auto t1 = Clock::now();
        const auto c1 = threadCpuSeconds();
        plainInsert (plain, raws, irs);
        const auto t2 = Clock::now();
        const auto c2 = threadCpuSeconds();
        oursCpu.push_back (c1 - c0);
        plainCpu.push_back (c2 - c1);
        state.SetIterationTime (seconds (t1 - t0));
        oursRounds.push_back (seconds (t1 - t0));
        plainRounds.push_back (seconds (t2 - t1));

        // Both files go back to their empty state, so every round writes into the same free pages.
        ours.db.exec ("DELETE FROM take");
        plain.db.exec ("DELETE FROM plain_blob");
    }

    const double rounds = static_cast<double> (state.iterations());
    const double oursSeconds = median (oursRounds);
    const double plainSeconds = median (plainRounds);
    state.SetBytesProcessed (static_cast<std::int64_t> (bytes * rounds));
    state.counters["ours_MBps"] = bytes / oursSeconds / 1e6;
    state.counters["plain_MBps"] = bytes / plainSeconds / 1e6;
    state.counters["ours_over_plain"] = plainSeconds / oursSeconds;
    state.counters["ours_over_plain_cpu"] = median (plainCpu) / median (oursCpu);

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

BENCHMARK (takeSaveVsPlainBlobInsert)
    ->Name ("take_save/6ch_20s_96k ours vs plain blob insert")
    ->UseManualTime()
    ->Iterations (41)
    ->Unit (benchmark::kMillisecond);
}
