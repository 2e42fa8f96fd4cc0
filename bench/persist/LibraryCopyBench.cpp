// library_copy/NGiB: "Export library" of a library of takes (six microphones, 20 s raw and 0.5 s
// IR at 96 kHz each, saved through the row inserters), one session of two takes deleted, with the
// file's pages in the page cache ("warm") and dropped from it first ("cold", posix_fadvise on the
// file alone), beside SQLite's own VACUUM INTO of the same file and `cp` with an fsync of the copy.
//
// The export runs as the window runs it: started and finished on this thread (the library's
// owner, standing for the message thread), its copy on a thread of its own, while this thread
// ticks every 5 ms as the window's timer does, asks the progress and, half-way, renames a session
// as a user would. Counters: wait_ms, the longest this thread was kept from its next tick (the
// start, the finish, the rename and every tick counted); rename_ms, how long the rename took to be
// answered (refused at once while the copy reads the library). Three runs of each; reported in
// seconds, the median first.
//
// The size is HALCYRA_BENCH_COPY_GIB (1 unless set; 12 for the large figure, never in CI).

#include "BenchLibrary.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/LibraryCopy.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
using namespace vesk::bench;
namespace transfer = vesk::library::transfer;
namespace sqlite = korvell::sql::sqlite;

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr auto kTick = std::chrono::milliseconds (5);

double sizeInGiB()
{
    const char* asked = std::getenv ("HALCYRA_BENCH_COPY_GIB");
    const double gib = asked != nullptr ? std::atof (asked) : 1.0;
    return gib > 0.0 ? gib : 1.0;
}

void dropFromCache (const std::filesystem::path& path)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error ("cannot open " + path.string());
    ::fdatasync (fd);
    ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close (fd);
}

void syncFile (const std::filesystem::path& path)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error ("cannot open " + path.string());
    ::fsync (fd);
    ::close (fd);
}

struct BigLibrary
{
    std::filesystem::path root, path, copy;
    double gib = 0.0;
    std::optional<vesk::library::Library> library;

    BigLibrary()
    {
        root = benchFolder();
        path = root / "library.db";
        copy = root / "out" / "copy.cablibrary";
        std::filesystem::create_directories (copy.parent_path());
        library.emplace (openLibrary (path));
        std::vector<std::vector<float>> raws, irs;
        for (std::size_t i = 0; i < kChannels; ++i)
        {
            raws.push_back (signal (kRawFrames, 0.5f + 0.05f * static_cast<float> (i)));
            irs.push_back (signal (kIrFrames, 0.9f));
        }
        const auto deleted = addSession (*library);
        const auto deletedRig = addOpenRig (*library, deleted);
        for (std::int32_t number = 1; number <= 2; ++number)
            saveTake (*library, deleted, deletedRig, number, raws, irs);
        library->db.exec ("UPDATE session SET deleted_at = 1700000000000 WHERE id = " + std::to_string (deleted.value));

        const auto session = addSession (*library);
        const auto rig = addOpenRig (*library, session);
        const auto bytes = static_cast<std::uintmax_t> (sizeInGiB() * kGiB);
        for (std::int32_t number = 1; std::filesystem::file_size (path) < bytes; ++number)
            saveTake (*library, session, rig, number, raws, irs);
        gib = static_cast<double> (std::filesystem::file_size (path)) / kGiB;
    }

    ~BigLibrary()
    {
        library.reset();
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    // Before each run: no copy left, nothing dirty from the last one, the source as asked.
    void prepare (bool cold) const
    {
        std::error_code ignored;
        std::filesystem::remove (copy, ignored);
        ::sync();
        if (cold)
            dropFromCache (path);
    }
};

BigLibrary& bigLibrary()
{
    static BigLibrary big;
    return big;
}

std::string named (const char* what, bool cold)
{
    char size[32];
    std::snprintf (size, sizeof (size), "%.0fGiB", sizeInGiB());
    return std::string ("library_copy/") + size + " " + what + (cold ? ", cold" : ", warm");
}

void exportOffTheOwnerThread (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    auto& library = *big.library;
    double longestWait = 0.0, longestRename = 0.0, copiedGiB = 0.0, copySeconds = 0.0, purgeSeconds = 0.0, syncSeconds = 0.0;
    for (auto _ : state)
    {
        big.prepare (cold);
        const auto t0 = Clock::now();
        auto last = t0;
        const auto waited = [&last, &longestWait]
        {
            const auto now = Clock::now();
            longestWait = std::max (longestWait, seconds (now - last) - seconds (kTick));
            last = now;
        };

        auto started = transfer::LibraryExport::start (library, big.copy.string(), false);
        if (! started)
        {
            state.SkipWithError (started.failure().message.c_str());
            break;
        }
        auto& running = *started.value();
        std::atomic<bool> copied { false };
        std::thread worker ([&running, &copied] { running.copy(); copied = true; });
        bool renamed = false;
        double copiedAt = 0.0, purgedAt = 0.0;
        while (! copied.load())
        {
            std::this_thread::sleep_until (last + kTick);
            waited();
            const auto fraction = running.progress()->fraction.load();
            if (copiedAt == 0.0 && fraction >= 0.9)
                copiedAt = seconds (Clock::now() - t0);
            if (purgedAt == 0.0 && fraction >= 0.95)
                purgedAt = seconds (Clock::now() - t0);
            if (! renamed && running.progress()->fraction.load() >= 0.45)
            {
                renamed = true;
                const auto r0 = Clock::now();
                (void) library.guard ("The session was not renamed", [&library]
                {
                    library.db.exec ("UPDATE session SET name = 'Renamed' WHERE id = (SELECT max (id) FROM session)");
                });
                longestRename = std::max (longestRename, seconds (Clock::now() - r0));
            }
            running.letWritesIn (library);
        }
        worker.join();
        const auto done = running.finish (library);
        waited();
        const auto total = seconds (Clock::now() - t0);
        state.SetIterationTime (total);
        copySeconds = copiedAt;
        purgeSeconds = purgedAt - copiedAt;
        syncSeconds = total - purgedAt;
        if (! done)
        {
            state.SkipWithError (done.failure().message.c_str());
            break;
        }
        copiedGiB = static_cast<double> (std::filesystem::file_size (big.copy)) / kGiB;
    }
    state.counters["GiB"] = big.gib;
    state.counters["copy_GiB"] = copiedGiB;
    state.counters["wait_ms"] = longestWait * 1000.0;
    state.counters["rename_ms"] = longestRename * 1000.0;
    // The last run's steps, as the progress told them within a tick: VACUUM INTO, the purge, the
    // sync and the putting in place.
    state.counters["vacuum_s"] = copySeconds;
    state.counters["purge_s"] = purgeSeconds;
    state.counters["sync_s"] = syncSeconds;
}

void vacuumInto (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    for (auto _ : state)
    {
        big.prepare (cold);
        const auto t0 = Clock::now();
        try
        {
            auto db = sqlite::openFile (big.path, sqlite::OpenMode::readOnly);
            sqlite::Statement copy (db, "VACUUM INTO :file");
            copy.bind (":file", big.copy.string());
            while (copy.step()) {}
        }
        catch (const std::exception& e)
        {
            state.SkipWithError (e.what());
            break;
        }
        state.SetIterationTime (seconds (Clock::now() - t0));
    }
    state.counters["GiB"] = big.gib;
}

void copyAndSync (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    const auto command = "cp '" + big.path.string() + "' '" + big.copy.string() + "'";
    for (auto _ : state)
    {
        big.prepare (cold);
        const auto t0 = Clock::now();
        if (std::system (command.c_str()) != 0)
        {
            state.SkipWithError ("cp failed");
            break;
        }
        syncFile (big.copy);
        state.SetIterationTime (seconds (Clock::now() - t0));
    }
    state.counters["GiB"] = big.gib;
}

const bool registered = []
{
    for (const bool cold : { false, true })
    {
        benchmark::RegisterBenchmark (named ("export, its copy off the owner thread", cold).c_str(), exportOffTheOwnerThread, cold)
            ->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kSecond);
        benchmark::RegisterBenchmark (named ("SQLite's VACUUM INTO", cold).c_str(), vacuumInto, cold)
            ->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kSecond);
        benchmark::RegisterBenchmark (named ("cp and fsync", cold).c_str(), copyAndSync, cold)
            ->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kSecond);
    }
    return true;
}();
}
