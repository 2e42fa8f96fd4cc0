/*
 * Times two report paths with Google Benchmark: building the HTML page of a pack, and writing a
 * session bundle to disk. Both cases prepare their input before the state loop, so the loop holds
 * nothing but packHtml or writeBundle. The bundle case works in a scratch folder of its own under
 * the temp directory and removes it after the last round.
 */
#include "report/PackPage.h"
#include "report/SessionBundle.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace
{
// A pack of that many takes with all six places filled.
vesk::PackModel pack (int takes)
{
    // Everything below follows from the take and channel indexes, so equal arguments give equal
    // packs from run to run.
    vesk::PackModel model;
    model.card.title = "Bench pack";
    model.card.author = "Ann";
    model.card.unit = "cm";
    model.card.licence = "Free.";
    const char* slots[] = { "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear" };
    const char* models[] = { "Shure SM57", "Royer R-121", "Neumann U87 Ai", "Sennheiser MD421", "Neumann U47 FET", "Sennheiser e906" };
    for (int t = 0; t < takes; ++t)
    {
        vesk::PackTake take;
        take.number = t + 1;
        take.interface = "Interface";
        take.rig = { "guitar", "cabinet", "Cab", "Speaker", std::nullopt, "tube", "open", std::nullopt, 4, 12.0, false };
        for (int i = 0; i < 6; ++i)
        {
            vesk::PackChannel c;
            c.slot = slots[i];
            c.micModel = models[i];
            if (i < 4)
            {
                // The take index shifts the radius, so the takes do not share one picture: channel
                // 2 of take index 3 sits at 20 * 2 + 3 = 43 mm, at 180 degrees, aimed at 20.
                // Channels 4 and 5 keep the model's defaults for these three.
                c.radiusMm = 20.0 * i + t;
                c.angleDeg = 90.0 * i;
                c.aimDeg = 10.0 * i;
            }
            c.distanceMm = i == 4 ? 900 : 25 + 10 * i;
            take.channels.push_back (c);
        }
        take.mixes.push_back ({ "Main", {}, {} });
        model.takes.push_back (take);
    }
    return model;
}
}

// The report page of a pack: every take's picture, scene and hot spots.
static void packPage (benchmark::State& state)
{
    const auto model = pack (static_cast<int> (state.range (0)));
    const auto look = vesk::report::brandLook();
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::report::packHtml (model, look));
}
BENCHMARK (packPage)->Arg (1)->Arg (12)->Unit (benchmark::kMillisecond);

// One session bundle of the default export (18 files of 2048 samples and 500 ms at three rates,
// 24-bit) with its two reports: from the reports to the zip on the "desktop".
static void bundle (benchmark::State& state)
{
    // mkdtemp replaces the six X in place, so the string must be writable; afterwards it holds the
    // folder's real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-bench-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        state.SkipWithError ("no scratch folder");
        return;
    }
    const std::filesystem::path scratch (pattern);
    std::filesystem::create_directory (scratch / "tmp");
    // The fixed seed repeats the same bytes in every run, and random bytes hardly compress.
    std::mt19937 rng (1);
    // 144000 bytes: half a second at 96 kHz with 3 bytes a sample, the largest file needed.
    std::vector<char> noise (96000 * 3 / 2);
    for (auto& b : noise)
        b = static_cast<char> (rng());

    vesk::report::BundleRequest request;
    request.sessionName = "Bench";
    request.tempRoot = scratch / "tmp";
    request.desktop = juce::File (juce::String ((scratch / "Desktop").string()));
    request.reports.resize (1);
    request.reports[0].rows.resize (2);
    request.exportInto = [&noise] (const juce::File& folder)
    {
        vesk::DeliverableTally tally;
        for (const auto* rate : { "44.1kHz", "48kHz", "96kHz" })
            for (const auto* length : { "2048", "500ms" })
                for (const auto* name : { "A.wav", "B.wav", "MIX-Main.wav" })
                {
                    // 2048 samples take 6144 bytes. The 500 ms files take 144000 * 2 / 2 = 144000
                    // bytes at 96 kHz, found by its leading 9, and 72000 at the two lower rates.
                    const auto bytes = std::string_view (length) == "2048" ? 2048 * 3 : noise.size() * (rate[0] == '9' ? 2 : 1) / 2;
                    const auto file = folder.getChildFile (rate).getChildFile (length).getChildFile (name);
                    file.getParentDirectory().createDirectory();
                    tally.written += file.replaceWithData (noise.data(), std::min (bytes, noise.size())) ? 1 : 0;
                }
        return tally;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::report::writeBundle (request));
    std::error_code ignored;
    std::filesystem::remove_all (scratch, ignored);
}
BENCHMARK (bundle)->Unit (benchmark::kMillisecond);
