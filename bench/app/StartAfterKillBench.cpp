// start after a kill/<size>: the application's start after it was killed mid-save. A child
// process saves one more take into the default library of a data folder, about 1 GiB or 12 GiB of
// six-microphone takes, and is killed with SIGKILL once the save's pages have reached the file;
// then the main component is made as the application makes it and its window is put on the
// screen and painted, while the cut-short save is rehearsed (SQLite's whole check of the file as
// the journal leaves it) and rolled back on a thread of its own. Reported: the time until the
// library is in use, in milliseconds, with the time until the window is drawn beside it
// ("window drawn ms"); no write goes anywhere before the library is in use. Beside them, what the
// process read from /proc/self/io until the read of the samples that may follow the opening is
// over ("GB from the drive": read_bytes; "GB read": rchar, the page cache's bytes included), and
// whether such a read ran. "cold" drops the whole page cache first (sync; echo 3 >
// /proc/sys/vm/drop_caches; run as root, else only the library's and the journal's pages are
// dropped, by posix_fadvise). Five kills each, their median; beside it, the same start with no
// journal, which every start makes, and SQLite's own integrity check of the same file. Needs a
// display: run it under xvfb-run. The 12 GiB library is made only when a 12 GiB benchmark runs:
// --benchmark_filter=1GiB for the quick figure.

#include "app/shell/CaptureComponent.h"
#include "bench/persist/BenchLibrary.h"
#include "kit/sql/OpenStore.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

// The main component's own state, reached as its tests reach it.
struct CaptureComponentProbe
{
    static bool hasLibrary (CaptureComponent& c) { return c.hasLibrary(); }
    static bool readingSamples (CaptureComponent& c)
    {
        return c.libraryHold.samplesCheck() == vesk::library::LibraryInUse::SamplesCheck::running;
    }
};

namespace
{
using namespace vesk::bench;

constexpr double kGB = 1e9;

// Drops the page cache as the whole machine's, else the two files' own pages.
void dropCache (const BigLibrary& big, bool journal)
{
    if (dropAllCaches())
        return;
    BigLibrary::dropFromCache (big.path);
    if (journal)
        BigLibrary::dropFromCache (big.path.string() + "-journal");
}

void countRead (benchmark::State& state, const ReadBytes& before)
{
    const auto after = readBytes();
    state.counters["GB from the drive"] = (after.drive - before.drive) / kGB;
    state.counters["GB read"] = (after.calls - before.calls) / kGB;
}

BigLibrary& libraryOf (int gib)
{
    const auto made = [] (double size) {
        auto* library = new BigLibrary (size);
        std::ofstream (library->root / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                       << "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n</PROPERTIES>\n";
        return std::unique_ptr<BigLibrary> (library);
    };
    if (gib == 1)
    {
        static const auto one = made (1.0);
        return *one;
    }
    static const auto twelve = made (12.0);
    return *twelve;
}

void start (benchmark::State& state, int gib, bool cold, bool killed)
{
    try
    {
        auto& big = libraryOf (gib);
        ::setenv ("HALCYRA_DATA_DIR", big.root.c_str(), 1);
        ::setenv ("HOME", (big.root / "home").c_str(), 1);
        // Run as the application does, so the X11 layer sets up its error handlers; once for the
        // whole program, which ends with it still up.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
        (void) gui;
        for (auto _ : state)
        {
            if (killed)
                big.killMidSave();
            if (cold)
                dropCache (big, killed);

            const auto read0 = readBytes();
            const auto t0 = Clock::now();
            auto main = std::make_unique<CaptureComponent> (big.path);
            main->setSize (1400, 900);
            main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            main->setVisible (true);
            if (auto* peer = main->getPeer())
                peer->performAnyPendingRepaintsNow();
            const auto drawn = Clock::now();
            // A journal is rolled back on a thread of its own with the window drawn: then the
            // library is in use once its rehearsal's check passed and SQLite rolled it back.
            while (! CaptureComponentProbe::hasLibrary (*main) && Clock::now() - t0 < std::chrono::minutes (5))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            state.SetIterationTime (seconds (Clock::now() - t0));
            state.counters["window drawn ms"] = 1000.0 * seconds (drawn - t0);

            if (! CaptureComponentProbe::hasLibrary (*main))
            {
                state.SkipWithError ("the library was not opened");
                break;
            }
            // What the start reads in all: until the read of the samples that may follow is over.
            state.counters["samples read afterwards"] = CaptureComponentProbe::readingSamples (*main) ? 1.0 : 0.0;
            while (CaptureComponentProbe::readingSamples (*main) && Clock::now() - t0 < std::chrono::minutes (10))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            state.counters["all read ms"] = 1000.0 * seconds (Clock::now() - t0);
            countRead (state, read0);
            // The component goes before the next kill: no thread of it may be in SQLite then.
            main.reset();
        }
        state.counters["GiB"] = big.gib;
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}

// The measure beside it: SQLite's own integrity check of the same file, on a connection of its own.
void integrityCheck (benchmark::State& state, int gib, bool cold)
{
    try
    {
        auto& big = libraryOf (gib);
        for (auto _ : state)
        {
            if (cold)
                dropCache (big, false);
            const auto read0 = readBytes();
            const auto t0 = Clock::now();
            auto db = korvell::sql::sqlite::openFile (big.path, korvell::sql::sqlite::OpenMode::readOnly);
            const auto answer = korvell::sql::sqlite::pragmaText (db, "integrity_check", "integrity_check");
            state.SetIterationTime (seconds (Clock::now() - t0));
            countRead (state, read0);
            if (answer != "ok")
            {
                state.SkipWithError (answer.c_str());
                break;
            }
        }
        state.counters["GiB"] = big.gib;
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}

void startAfterKill (benchmark::State& state, int gib, bool cold) { start (state, gib, cold, true); }
// The anchor: the same start with no journal beside the library.
void startWithoutJournal (benchmark::State& state, int gib, bool cold) { start (state, gib, cold, false); }
}

BENCHMARK_CAPTURE (startAfterKill, 1GiB warm, 1, false)->Name ("start after a kill/1GiB library in use, warm")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 1GiB cold, 1, true)->Name ("start after a kill/1GiB library in use, cold")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 12GiB warm, 12, false)->Name ("start after a kill/12GiB library in use, warm")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startAfterKill, 12GiB cold, 12, true)->Name ("start after a kill/12GiB library in use, cold")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 1GiB warm, 1, false)->Name ("start after a kill/1GiB window drawn with no journal (the anchor), warm")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 1GiB cold, 1, true)->Name ("start after a kill/1GiB window drawn with no journal (the anchor), cold")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 12GiB warm, 12, false)->Name ("start after a kill/12GiB window drawn with no journal (the anchor), warm")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (startWithoutJournal, 12GiB cold, 12, true)->Name ("start after a kill/12GiB window drawn with no journal (the anchor), cold")->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 1GiB warm, 1, false)->Name ("start after a kill/1GiB SQLite's integrity check, warm")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 1GiB cold, 1, true)->Name ("start after a kill/1GiB SQLite's integrity check, cold")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 12GiB warm, 12, false)->Name ("start after a kill/12GiB SQLite's integrity check, warm")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, 12GiB cold, 12, true)->Name ("start after a kill/12GiB SQLite's integrity check, cold")->UseManualTime()->Iterations (1)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
