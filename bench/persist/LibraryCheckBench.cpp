// library_check: what an opening costs on a library of takes (six microphones, 20 s raw and 0.5 s
// IR at 96 kHz each, saved through the row inserters) of 1 GiB, or of HALCYRA_BENCH_GIB GiB (a
// pack maker's library is 5 to 20 GiB: make such a one here, never in the tests), with the file's
// pages in the page cache ("warm") and dropped from it first ("cold", posix_fadvise on the file
// alone):
// - the opening before use, which checks what a write may change (the small tables with their
//   indexes and the sample tables' own pages), as the start-up and every switch run it;
// - the read of every sample that follows on a thread of its own;
// - the longest wait of a session rename made again and again while that read runs, the wait a
//   user's write meets on the message thread, with the opening's own time and the longest of the
//   same rename with nothing else reading the file beside it;
// - SQLite's integrity check of every page, which the start-up held every write for before.
// Reported in milliseconds, with the file's size in GiB.

#include "BenchLibrary.h"
#include "persist/Checked.h"
#include "persist/LibraryInUse.h"
#include "persist/Opened.h"
#include "persist/SessionOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using namespace vesk::bench;
namespace library = vesk::library;
namespace transfer = vesk::library::transfer;

// A user types and lets go of a name far less often than this.
constexpr auto kRenameEvery = std::chrono::milliseconds (20);

double wantedGiB()
{
    const char* text = std::getenv ("HALCYRA_BENCH_GIB");
    const double wanted = text != nullptr ? std::atof (text) : 1.0;
    return wanted > 0.0 ? wanted : 1.0;
}

BigLibrary& bigLibrary()
{
    static BigLibrary made (wantedGiB());
    return made;
}

double ms (Clock::duration d)
{
    return seconds (d) * 1000.0;
}

void openingBeforeUse (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        auto opened = transfer::open (big.path.string(), transfer::OpenMode::remembered, {});
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! opened.ok())
            state.SkipWithError (opened.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

void samplesRead (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    const auto canonical = std::filesystem::canonical (big.path).string();
    const auto id = transfer::fileIdentity (canonical);
    const std::atomic<bool> stop { false };
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        const auto verdict = transfer::readSamples (canonical, *id, stop);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! verdict.ok())
            state.SkipWithError (verdict.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

void renameWhileRead (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    double longest = 0.0, opening = 0.0, renames = 0.0, alone = 0.0;
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        library::LibraryInUse inUse;
        const auto t0 = Clock::now();
        if (! inUse.openAtStartUp (big.path.string(), transfer::OpenMode::remembered))
        {
            state.SkipWithError (inUse.fault().message.c_str());
            break;
        }
        opening = std::max (opening, ms (Clock::now() - t0));
        auto& lib = inUse.store()->library;
        double worst = 0.0;
        for (int n = 0; inUse.settleSamplesCheck() == library::LibraryInUse::SamplesCheck::running; ++n)
        {
            const auto r0 = Clock::now();
            const auto renamed = lib.guard ("rename", [&] { library::renameSession (lib, big.session, "Rename " + std::to_string (n)); });
            worst = std::max (worst, ms (Clock::now() - r0));
            renames += 1.0;
            if (! renamed.ok())
            {
                state.SkipWithError (renamed.failure().message.c_str());
                break;
            }
            std::this_thread::sleep_for (kRenameEvery);
        }
        if (inUse.awaitSamplesCheck() != library::LibraryInUse::SamplesCheck::passed)
            state.SkipWithError (inUse.fault().message.c_str());
        // The same write with nothing else reading the file: what the drive's sync alone costs.
        for (int n = 0; n < 5; ++n)
        {
            const auto r0 = Clock::now();
            (void) lib.guard ("rename", [&] { library::renameSession (lib, big.session, "Alone " + std::to_string (n)); });
            alone = std::max (alone, ms (Clock::now() - r0));
        }
        longest = std::max (longest, worst);
        state.SetIterationTime (worst / 1000.0);
    }
    state.counters["GiB"] = big.gib;
    state.counters["longest_rename_ms"] = longest;
    state.counters["opening_ms"] = opening;
    state.counters["renames"] = renames;
    state.counters["rename_alone_ms"] = alone;
}

void integrityCheck (benchmark::State& state, bool cold)
{
    auto& big = bigLibrary();
    const auto canonical = std::filesystem::canonical (big.path).string();
    const auto id = transfer::fileIdentity (canonical);
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        const auto verdict = transfer::detail::scanFile (canonical, *id, transfer::detail::Scan::integrity);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! verdict.ok())
            state.SkipWithError (verdict.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

#define LIBRARY_BENCH(function, what)                                                                                             \
    BENCHMARK_CAPTURE (function, warm, false)->Name ("library_check/" what ", warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond); \
    BENCHMARK_CAPTURE (function, cold, true)->Name ("library_check/" what ", cold")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond)

LIBRARY_BENCH (openingBeforeUse, "opening before use (what a write may change)");
LIBRARY_BENCH (samplesRead, "read of every sample after the opening");
LIBRARY_BENCH (renameWhileRead, "longest rename wait while the samples are read");
LIBRARY_BENCH (integrityCheck, "integrity check of every page (the start-up before)");
}
