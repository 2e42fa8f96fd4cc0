// rollback/<size>: the start after a kill mid-save. A child process saves one more take into a
// library of about 1 GiB or 12 GiB of takes (six microphones, 20 s raw and 0.5 s IR at 96 kHz
// each) and is killed with SIGKILL once the save's journal is there and its pages have reached
// the file; then the time from the start of transfer::open, as the start-up calls it, to the
// library in use: the journal's rollback rehearsed on the view of the file as it would leave it,
// SQLite's rollback, the check of the file after it, and the opening itself. "cold" drops the
// library's and the journal's pages from the page cache first (posix_fadvise on those files
// alone); "warm" leaves them there. Reported in milliseconds, with the size in GiB, the journal's
// size in KiB and the pages a rollback wrote back; seven kills each, their median. Beside it, the
// rehearsal alone (the view of the file as the journal leaves it, checked), on one journal, and
// the anchor: the same opening with no journal, which every start makes.
//
// The 12 GiB library is made only when a 12 GiB benchmark runs (about a minute, and 12 GiB on the
// build's disk): --benchmark_filter=rollback/1GiB for the quick figure.

#include "BenchLibrary.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/RolledBack.h"
#include "persist/Opened.h"
#include "persist/RollBackRehearsal.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace vesk::bench;
namespace fs = std::filesystem;
namespace transfer = vesk::library::transfer;

BigLibrary& libraryOf (int gib)
{
    if (gib == 1)
    {
        static BigLibrary one (1.0);
        return one;
    }
    static BigLibrary twelve (12.0);
    return twelve;
}

std::uintmax_t sizeOf (const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size (path, error);
    return error ? 0 : size;
}

struct JournalFacts
{
    double kib = 0.0;
    double pages = 0.0;
};

JournalFacts journalFacts (const fs::path& library)
{
    const int file = ::open (library.c_str(), O_RDONLY | O_CLOEXEC);
    const int journal = ::open ((library.string() + "-journal").c_str(), O_RDONLY | O_CLOEXEC);
    JournalFacts facts;
    if (file >= 0 && journal >= 0)
    {
        facts.kib = static_cast<double> (sizeOf (library.string() + "-journal")) / 1024.0;
        facts.pages = static_cast<double> (korvell::sql::sqlite::RolledBack::read (file, journal).pagesRestored());
    }
    ::close (file);
    ::close (journal);
    return facts;
}

void startAfterKillOnce (benchmark::State& state, int gib, bool cold)
{
    auto& big = libraryOf (gib);
    JournalFacts facts;
    for (auto _ : state)
    {
        state.PauseTiming();
        big.killMidSave();
        facts = journalFacts (big.path);
        if (cold)
        {
            BigLibrary::dropFromCache (big.path);
            BigLibrary::dropFromCache (big.path.string() + "-journal");
        }
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto opened = transfer::open (big.path.string(), transfer::OpenMode::remembered, {});
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! opened.ok())
        {
            state.SkipWithError ((opened.failure().message + " [" + opened.failure().detail + "]").c_str());
            break;
        }
        if (fs::exists (big.path.string() + "-journal"))
        {
            state.SkipWithError ("the journal is still there");
            break;
        }
    }
    state.counters["GiB"] = big.gib;
    state.counters["journal KiB"] = facts.kib;
    state.counters["pages rolled back"] = facts.pages;
}

// The anchor: the same opening of the same library with no journal beside it, as any start makes it.
void startWithoutJournalOnce (benchmark::State& state, int gib, bool cold)
{
    auto& big = libraryOf (gib);
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        auto opened = transfer::open (big.path.string(), transfer::OpenMode::remembered, {});
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! opened.ok())
        {
            state.SkipWithError (opened.failure().message.c_str());
            break;
        }
    }
    state.counters["GiB"] = big.gib;
}

// The rehearsal alone, on one journal left by one kill: it writes nothing, so it runs again and again.
void rehearsalAloneOnce (benchmark::State& state, int gib, bool cold)
{
    auto& big = libraryOf (gib);
    big.killMidSave();
    const auto canonical = fs::canonical (big.path).string();
    int error = 0;
    auto handle = transfer::openFileHandle (canonical, error, transfer::readOnlyFlags(), 0);
    for (auto _ : state)
    {
        if (cold)
        {
            BigLibrary::dropFromCache (big.path);
            BigLibrary::dropFromCache (big.path.string() + "-journal");
        }
        const auto t0 = Clock::now();
        const auto rehearsed = transfer::RollBackRehearsal::rehearse ("The library was not opened", canonical, handle);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! rehearsed.ok())
        {
            state.SkipWithError (rehearsed.failure().message.c_str());
            break;
        }
    }
    handle.close();
    // The next benchmark starts from a library without a journal.
    (void) transfer::open (big.path.string(), transfer::OpenMode::remembered, {});
    state.counters["GiB"] = big.gib;
}

// The budget's measure: SQLite's own integrity check of the same file, on a connection of its own.
void integrityCheckOnce (benchmark::State& state, int gib, bool cold)
{
    auto& big = libraryOf (gib);
    for (auto _ : state)
    {
        if (cold)
            BigLibrary::dropFromCache (big.path);
        const auto t0 = Clock::now();
        auto db = korvell::sql::sqlite::openFile (big.path, korvell::sql::sqlite::OpenMode::readOnly);
        const auto answer = korvell::sql::sqlite::pragmaText (db, "integrity_check", "integrity_check");
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (answer != "ok")
        {
            state.SkipWithError (answer.c_str());
            break;
        }
    }
    state.counters["GiB"] = big.gib;
}

// A failure (a full disk, a save that ended first) ends the benchmark in its words; the library
// folder still goes when the program ends.
template <void (*Run) (benchmark::State&, int, bool)>
void guarded (benchmark::State& state, int gib, bool cold)
{
    try
    {
        Run (state, gib, cold);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}

void startAfterKill (benchmark::State& state, int gib, bool cold) { guarded<startAfterKillOnce> (state, gib, cold); }
void startWithoutJournal (benchmark::State& state, int gib, bool cold) { guarded<startWithoutJournalOnce> (state, gib, cold); }
void integrityCheck (benchmark::State& state, int gib, bool cold) { guarded<integrityCheckOnce> (state, gib, cold); }
void rehearsalAlone (benchmark::State& state, int gib, bool cold) { guarded<rehearsalAloneOnce> (state, gib, cold); }

BENCHMARK_CAPTURE (startAfterKill, 1GiB warm, 1, false)->Name ("rollback/1GiB start after a kill mid-save, warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 1GiB cold, 1, true)->Name ("rollback/1GiB start after a kill mid-save, cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 12GiB warm, 12, false)->Name ("rollback/12GiB start after a kill mid-save, warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 12GiB cold, 12, true)->Name ("rollback/12GiB start after a kill mid-save, cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rehearsalAlone, 1GiB warm, 1, false)->Name ("rollback/1GiB the rehearsal alone, warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rehearsalAlone, 1GiB cold, 1, true)->Name ("rollback/1GiB the rehearsal alone, cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rehearsalAlone, 12GiB warm, 12, false)->Name ("rollback/12GiB the rehearsal alone, warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rehearsalAlone, 12GiB cold, 12, true)->Name ("rollback/12GiB the rehearsal alone, cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 1GiB warm, 1, false)->Name ("rollback/1GiB SQLite's integrity check of the file, warm")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 1GiB cold, 1, true)->Name ("rollback/1GiB SQLite's integrity check of the file, cold")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 12GiB warm, 12, false)->Name ("rollback/12GiB SQLite's integrity check of the file, warm")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 12GiB cold, 12, true)->Name ("rollback/12GiB SQLite's integrity check of the file, cold")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 1GiB warm, 1, false)->Name ("rollback/1GiB start with no journal (the anchor), warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 1GiB cold, 1, true)->Name ("rollback/1GiB start with no journal (the anchor), cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 12GiB warm, 12, false)->Name ("rollback/12GiB start with no journal (the anchor), warm")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 12GiB cold, 12, true)->Name ("rollback/12GiB start with no journal (the anchor), cold")->UseManualTime()->Iterations (1)->Repetitions (7)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
}
