// library_check/1GiB: the content check of a library of about 1 GiB of takes (six microphones,
// 20 s raw and 0.5 s IR at 96 kHz each, saved through the row inserters), as the start-up runs it
// on its own thread through a read-only connection of its own, with the file's pages in the page
// cache ("warm") and dropped from it first ("cold", posix_fadvise on the file alone): SQLite's
// quick check, which the start-up ran before, against its integrity check, which it runs now; and
// the whole check of a picked library (header, schema against a new library's, size, integrity
// check) warm. Reported in milliseconds, with the file's size in GiB.

#include "BenchLibrary.h"
#include "persist/Checked.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace vesk::bench;
namespace transfer = vesk::library::transfer;

BigLibrary& bigLibrary()
{
    static BigLibrary library (1.0);
    return library;
}

void startUpCheck (benchmark::State& state, transfer::detail::Scan scan, bool cold)
{
    auto& big = bigLibrary();
    const auto canonical = std::filesystem::canonical (big.path).string();
    const auto id = transfer::fileIdentity (canonical);
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        const auto verdict = transfer::detail::scanFile (canonical, *id, scan);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! verdict.ok())
            state.SkipWithError (verdict.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

void quickCheck (benchmark::State& state, bool cold)
{
    startUpCheck (state, transfer::detail::Scan::quick, cold);
}

void integrityCheck (benchmark::State& state, bool cold)
{
    startUpCheck (state, transfer::detail::Scan::integrity, cold);
}

void pickedCheck (benchmark::State& state)
{
    auto& big = bigLibrary();
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        const auto checked = transfer::check (big.path.string(), transfer::ReadPages::yes);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! checked.ok())
            state.SkipWithError (checked.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

BENCHMARK_CAPTURE (quickCheck, warm, false)->Name ("library_check/1GiB quick check (the start-up before), warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (quickCheck, cold, true)->Name ("library_check/1GiB quick check (the start-up before), cold")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, warm, false)->Name ("library_check/1GiB integrity check (the start-up now), warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, cold, true)->Name ("library_check/1GiB integrity check (the start-up now), cold")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (pickedCheck)->Name ("library_check/1GiB whole check of a picked library, warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
}
