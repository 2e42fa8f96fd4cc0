// The whole pack reader over the largest pack it accepts (about 256 MiB of IR samples): copy,
// pristine store, verification, contents read and content rules, under the callers' limits.
#include "BenchPack.h"

#include "persist/PackFile.h"
#include "persist/PackRead.h"

#include "tests/model/PackSample.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
void readBigPack (benchmark::State& state)
{
    const auto& file = vesk::bench::packFile();
    const auto temp = file.parent_path() / "tmp";
    const vesk::pack::ReadLimits limits;
    double verifyMicros = 0;
    for (auto _ : state)
    {
        const auto result = vesk::pack::read (file, temp, limits);
        const auto* verified = std::get_if<vesk::pack::Verified> (&result);
        if (verified == nullptr)
        {
            state.SkipWithError (std::get<vesk::pack::Refusal> (result).message.c_str());
            return;
        }
        verifyMicros += static_cast<double> (verified->elapsedMicros);
    }
    state.counters["verify_ms"] = verifyMicros / 1000.0 / static_cast<double> (state.iterations());
    state.counters["MiB"] = static_cast<double> (std::filesystem::file_size (file)) / (1 << 20);
}

// A pack of the usual size (one take of six channels, about 1 MiB), where the fixed cost of a
// read shows: the private folder, the pristine comparison, the checks of every table.
void readUsualPack (benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / ("halcyra-bench-usual-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto file = folder / "usual.cabpack";
    std::filesystem::remove (file);
    if (std::holds_alternative<vesk::pack::Refusal> (vesk::pack::write (file, vesk::testing::fullPack(), 268435456, {})))
    {
        state.SkipWithError ("the pack could not be written");
        return;
    }
    const vesk::pack::ReadLimits limits;
    for (auto _ : state)
    {
        const auto result = vesk::pack::read (file, folder / "tmp", limits);
        if (! std::holds_alternative<vesk::pack::Verified> (result))
        {
            state.SkipWithError (std::get<vesk::pack::Refusal> (result).message.c_str());
            break;
        }
    }
    std::filesystem::remove_all (folder);
}
}

BENCHMARK (readUsualPack)->Name ("read/1 MiB pack, callers' limits")->Unit (benchmark::kMillisecond);
BENCHMARK (readBigPack)->Name ("read/256MiB pack, callers' limits")->Unit (benchmark::kMillisecond)->Iterations (3);
