// The whole pack build for a pack of the size an author makes: four takes of all six
// microphones with one mix each, IRs of one second at 48 kHz, every rate and length ticked
// (420 IR files), the pack file written and read back, zipped at level 6.

#include "export/PackBuild.h"

#include "../persist/BenchPack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace vesk;

constexpr int kTakes = 4;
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

packexport::Job benchJob()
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
    for (int t = 1; t <= kTakes; ++t)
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
        job.pictures.emplace_back ("placement/0" + std::to_string (t) + ".svg", std::string (20000, ' ') + "<svg/>");
    }
    job.reportHtml = "<!doctype html>" + std::string (200000, 'r');
    job.licenceText = "Bench Pack, by Ann Bee\n\nFree for music.\n";
    return job;
}

void packBuild (benchmark::State& state)
{
    const auto job = benchJob();
    std::string pattern = (fs::temp_directory_path() / "halcyra-build-bench-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();
    const juce::File target ((fs::path (pattern) / "Bench Pack.zip").string());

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
    std::error_code ignored;
    fs::remove_all (pattern, ignored);
}
}

BENCHMARK (packBuild)->Name ("pack build/4 takes x 6 mics, 420 IR files")->Unit (benchmark::kMillisecond)->Iterations (3);
