#include "export/ZipWrite.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <sys/resource.h>

// zip/one entry of 256 MiB: the zip writer over one file the size of a large pack file (float
// samples that deflate a little), at the pack's level 6. peak_rss_MiB is the process's peak
// resident memory once the zip is written: the file itself is made a MiB at a time.
namespace
{
void zipOneLargeEntry (benchmark::State& state)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("pack.cabpack");
    {
        juce::FileOutputStream out (file);
        juce::Random random (5);
        std::vector<float> block (1 << 18);
        for (int mib = 0; mib < 256; ++mib)
        {
            for (auto& sample : block)
                sample = static_cast<float> (random.nextInt (2001) - 1000) / 1024.0f;
            out.write (block.data(), block.size() * sizeof (float));
        }
    }
    const std::vector<vesk::packexport::detail::ZipEntry> entries { { file, "Pack/Pack.cabpack", file.getSize() } };
    const auto target = folder.getFile().getChildFile ("pack.zip");
    for (auto _ : state)
    {
        juce::FileOutputStream out (target);
        out.setPosition (0);
        out.truncate();
        if (! vesk::packexport::detail::writeZip (entries, out, {}))
            state.SkipWithError ("the zip was not written");
    }
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double> (usage.ru_maxrss) / 1024.0;
    state.counters["zip_MiB"] = static_cast<double> (target.getSize()) / (1 << 20);
    folder.getFile().deleteRecursively();
}
}

BENCHMARK (zipOneLargeEntry)->Name ("zip/one entry of 256 MiB, level 6")->Unit (benchmark::kMillisecond)->Iterations (3);
