// The whole pack build for a pack of the size an author makes: four takes of all six
// microphones with one mix each, IRs of one second at 48 kHz, every rate and length ticked
// (420 IR files), the pack file written and read back, zipped at level 6; the same for a large
// pack of 28 takes (2,940 IR files); and how long a cancel takes to end a large build once it is
// set while the IR files are being written.

#include "export/PackBuild.h"

#include "../persist/BenchPack.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace vesk;

constexpr int kMics = 6;
constexpr std::int32_t kRate = 48000;

std::vector<float> ringing()
{
    std::vector<float> ir (kRate);
    for (std::size_t i = 0; i < ir.size(); ++i)
    {
        const double t = static_cast<double> (i) / kRate;
        ir[i] = static_cast<float> (0.8 * std::exp (-t * 20.0) * std::sin (2.0 * 3.14159265358979 * 120.0 * t));
    }
    return ir;
}

packexport::Job benchJob (int takes)
{
    packexport::Job job;
    job.contents.card = { { 7 }, 1, "Bench Pack", "Ann Bee", "cm", "Free for music.", std::nullopt, std::nullopt, "v0.4.0", 1 };

    exportplan::Selection all { true, true, true, true, true, true, true, true, true, true, false };
    exportplan::NameParts parts;
    parts.author = "Ann Bee";
    parts.cabName = "Cab";
    for (int c = 0; c < kMics; ++c)
        parts.mics.pieces.push_back ("Mic" + std::to_string (c + 1)), parts.mics.facts.push_back ({});

    const auto ir = ringing();
    for (int t = 1; t <= takes; ++t)
    {
        auto take = bench::benchTake (t, kRate, ir);
        PackMix mix;
        mix.name = "Main";
        take.mixes.push_back (mix);
        job.contents.takes.push_back (std::move (take));

        for (auto deliverable : exportplan::plan (all, parts, kMics))
        {
            const bool isMix = deliverable.micIndex < 0;
            deliverable.path = "Take " + std::to_string (t) + "/" + deliverable.path;
            job.plannedFiles.push_back ({ t, isMix ? "Main" : "", deliverable });
        }
        job.pictures.emplace_back ("placement/" + std::string (t < 10 ? "0" : "") + std::to_string (t) + ".svg",
                                   std::string (20000, ' ') + "<svg/>");
    }
    job.reportHtml = "<!doctype html>" + std::string (200000, 'r');
    job.licenceText = "Bench Pack, by Ann Bee\n\nFree for music.\n";
    return job;
}

// A private folder for the bench's zip, removed when the bench ends.
struct BenchFolder
{
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "halcyra-build-bench-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all (path, ignored);
    }
    juce::File file (const std::string& name) const { return juce::File ((path / name).string()); }
    fs::path path;
};

void packBuild (benchmark::State& state)
{
    const auto job = benchJob (static_cast<int> (state.range (0)));
    const BenchFolder folder;
    const auto target = folder.file ("Bench Pack.zip");

    for (auto _ : state)
    {
        const auto built = packexport::build (job, target, {});
        if (built.kind != packexport::Built::Kind::saved)
        {
            state.SkipWithError (built.message.c_str());
            break;
        }
        state.counters["files"] = built.fileCount;
        state.counters["zipMiB"] = static_cast<double> (built.bytes) / (1 << 20);
    }
}

// From the cancel, set as the given share (percent) of the IR files are written, to the build's
// return (its temporary files removed); the time is the cancel's latency, not the build's.
void cancelLatency (benchmark::State& state)
{
    const auto job = benchJob (static_cast<int> (state.range (0)));
    const BenchFolder folder;
    const auto target = folder.file ("Bench Pack.zip");
    const auto due = static_cast<int> (job.plannedFiles.size() * static_cast<std::size_t> (state.range (1)) / 100);

    for (auto _ : state)
    {
        std::atomic<bool> cancel { false };
        std::atomic<int> files { 0 };
        std::atomic<std::int64_t> setAt { 0 };
        std::atomic<std::int64_t> lastFileAt { 0 };
        packexport::Progress progress;
        progress.cancel = &cancel;
        progress.reached = [&] (packexport::Step step)
        {
            if (step == packexport::Step::irFile && ++files == due)
            {
                setAt = std::chrono::steady_clock::now().time_since_epoch().count();
                cancel = true;
            }
            lastFileAt = std::chrono::steady_clock::now().time_since_epoch().count();
        };
        const auto built = packexport::build (job, target, progress);
        const auto ended = std::chrono::steady_clock::now().time_since_epoch().count();
        if (built.kind != packexport::Built::Kind::cancelled)
        {
            state.SkipWithError ("the build was not cancelled");
            break;
        }
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::duration (ended - setAt)).count());
        state.counters["filesAfter"] = files.load() - due;
        // The IR writers' share of the latency: the rest is the removal of the build's temporary files.
        state.counters["writersMs"] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::duration (lastFileAt - setAt)).count();
    }
}
}

BENCHMARK (packBuild)->Name ("pack build/4 takes x 6 mics, 420 IR files")->Arg (4)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (packBuild)->Name ("pack build/28 takes x 6 mics, 2940 IR files")->Arg (28)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (cancelLatency)->Name ("pack build cancel/28 takes, set after this percent of the IR files")
    ->Args ({ 28, 10 })->Args ({ 28, 50 })->Args ({ 28, 90 })->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
