// The whole pack reader over the largest pack it accepts (about 256 MiB of IR samples): copy,
// pristine store, verification, contents read and content rules, under the callers' limits.
#include "BenchPack.h"

#include "persist/PackRead.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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
}

BENCHMARK (readBigPack)->Name ("read/256MiB pack, callers' limits")->Unit (benchmark::kMillisecond)->Iterations (3);
