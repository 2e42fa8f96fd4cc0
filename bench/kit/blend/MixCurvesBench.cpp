#include "kit/blend/Curves.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// mixCurves/8 strips: one refresh of the Mix page's spectrum view for a take of eight 0.5 s IRs at
// 48 kHz, with rotations, filters, shifts and a filtered master.
namespace
{
void mixCurvesEightStrips (benchmark::State& state)
{
    constexpr std::size_t kStrips = 8;
    std::mt19937 rng (3);
    std::normal_distribution<float> g;
    std::vector<std::vector<float>> irs (kStrips, std::vector<float> (24000));
    std::vector<korvell::blend::StripParams> strips (kStrips);
    for (std::size_t s = 0; s < kStrips; ++s)
    {
        for (std::size_t i = 0; i < irs[s].size(); ++i)
            irs[s][i] = 0.3f * g (rng) * std::exp (-static_cast<float> (i) / 600.0f);
        strips[s].gainDb = -3.0 * static_cast<double> (s % 3);
        strips[s].phaseDeg = 20.0 * static_cast<double> (s);
        strips[s].shiftMs = 0.1 * static_cast<double> (s % 4);
        strips[s].hpf = { true, 80.0 + 10.0 * static_cast<double> (s), 24 };
        strips[s].lpf = { s % 2 == 0, 8000.0, 12 };
    }
    korvell::blend::MasterParams master;
    master.hpf = { true, 60.0, 12 };
    const korvell::blend::CurveOptions options;

    for (auto _ : state)
        benchmark::DoNotOptimize (korvell::blend::mixCurves (irs, strips, master, 48000.0, options));
}
}

BENCHMARK (mixCurvesEightStrips)->Name ("mixCurves/8 strips")->Unit (benchmark::kMillisecond);
