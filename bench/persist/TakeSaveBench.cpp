// take_save/6ch_20s_96k: one capture of six microphones (each a 20 s raw recording and a 0.5 s IR at
// 96 kHz) saved through the library's row inserters in one transaction, against SQLite's own
// limit on the same disk: a plain insert of the same twelve blobs, with the same store settings,
// into a table without triggers. Reported as MB/s each and as their ratio (1.0 = no overhead).

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Library.h"
#include "persist/TakeInserters.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRate = 96000;
constexpr std::size_t kChannels = 6;
constexpr std::size_t kRawFrames = 20 * kRate;
constexpr std::size_t kIrFrames = kRate / 2;
constexpr const char* kSlots[kChannels] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };

constexpr std::string_view kPlainTable = "CREATE TABLE plain_blob (id INTEGER PRIMARY KEY, samples BLOB NOT NULL) STRICT";
constexpr std::string_view kPlainInsert = "INSERT INTO plain_blob (samples) VALUES (:samples)";

// A private folder on the build's disk; HOME and the data folder point into it, so the benchmark
// never touches the user's own.
std::filesystem::path benchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-bench-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("no temporary folder");
    const std::filesystem::path root (pattern);
    std::filesystem::create_directories (root / "home");
    ::setenv ("HOME", (root / "home").c_str(), 1);
    ::setenv ("HALCYRA_DATA_DIR", root.c_str(), 1);
    return root;
}

Library openLibrary (const std::filesystem::path& path)
{
    auto opened = Library::open (path.string(), [] (const std::string&) {}, false, -1);
    if (! opened.ok())
        throw std::runtime_error (opened.failure().message);
    return std::move (opened).value();
}

std::vector<float> signal (std::size_t frames, float scale)
{
    std::vector<float> samples (frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = scale * static_cast<float> ((i * 2654435761u) % 2001u) / 1000.0f - scale;
    return samples;
}

std::int64_t lastId (Library& library)
{
    Statement last (library.db, "SELECT last_insert_rowid() AS id");
    last.step();
    return last.getInt64 ("id");
}

Id<SessionTag> addSession (Library& library)
{
    library.db.exec ("INSERT INTO session (name, author, distance_unit_id) "
                     "SELECT 'Bench', 'Bench', id FROM length_unit WHERE code = 'cm'");
    return Id<SessionTag> { lastId (library) };
}

Id<RigTag> addOpenRig (Library& library, Id<SessionTag> session)
{
    Statement insert (library.db, "INSERT INTO rig (session_id, cab_back_id) SELECT :session, id FROM cab_back WHERE code = 'open'");
    insert.bind (":session", session.value);
    insert.stepDone();
    return Id<RigTag> { lastId (library) };
}

void saveTake (Library& library, Id<SessionTag> session, Id<RigTag> rig, std::int32_t number,
               const std::vector<std::vector<float>>& raws, const std::vector<std::vector<float>>& irs)
{
    Transaction transaction (library.db);
    const auto take = insertTake (library, session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                                  std::string ("Bench Interface"), rig);
    insertTakeSweep (library, take, { 20.0, 20000.0, 20.0, 1.0 });
    for (std::size_t i = 0; i < kChannels; ++i)
    {
        ChannelPlacement placement;
        if (i < 4)
        {
            placement.radiusMm = 25.0;
            placement.aimDeg = 0.0;
            placement.angleDeg = 90.0;
        }
        else
        {
            placement.distanceMm = 300.0;
            placement.distanceUnit = "cm";
        }
        const auto ordinal = static_cast<std::int32_t> (i + 1);
        const auto channel = insertTakeChannel (library, take, ordinal, std::string (kSlots[i]), ordinal, std::nullopt, placement);
        insertChannelMeasurement (library, channel, { -3.0, 50.0, 60.0, 256, 10, 0, static_cast<std::int64_t> (kIrFrames) });
        insertChannelAudio (library, channel, "raw", kRate, raws[i]);
        insertChannelAudio (library, channel, "ir", kRate, irs[i]);
    }
    transaction.commit();
}

void plainInsert (Library& library, const std::vector<std::vector<float>>& raws, const std::vector<std::vector<float>>& irs)
{
    Transaction transaction (library.db);
    Statement insert (library.db, kPlainInsert);
    for (std::size_t i = 0; i < kChannels; ++i)
        for (const auto* samples : { &raws[i], &irs[i] })
        {
            insert.bind (":samples", std::as_bytes (std::span<const float> (*samples)));
            insert.stepDone();
            insert.reset();
        }
    transaction.commit();
}

double seconds (Clock::duration d)
{
    return std::chrono::duration<double> (d).count();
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
    double oursSeconds = 0.0, plainSeconds = 0.0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        saveTake (ours, session, rig, ++number, raws, irs);
        const auto t1 = Clock::now();
        plainInsert (plain, raws, irs);
        const auto t2 = Clock::now();
        state.SetIterationTime (seconds (t1 - t0));
        oursSeconds += seconds (t1 - t0);
        plainSeconds += seconds (t2 - t1);

        // Both files go back to their empty state, so every round writes into the same free pages.
        ours.db.exec ("DELETE FROM take");
        plain.db.exec ("DELETE FROM plain_blob");
    }

    const double rounds = static_cast<double> (state.iterations());
    state.SetBytesProcessed (static_cast<std::int64_t> (bytes * rounds));
    state.counters["ours_MBps"] = bytes * rounds / oursSeconds / 1e6;
    state.counters["plain_MBps"] = bytes * rounds / plainSeconds / 1e6;
    state.counters["ours_over_plain"] = plainSeconds / oursSeconds;

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

BENCHMARK (takeSaveVsPlainBlobInsert)
    ->Name ("take_save/6ch_20s_96k ours vs plain blob insert")
    ->UseManualTime()
    ->Iterations (8)
    ->Unit (benchmark::kMillisecond);
}
