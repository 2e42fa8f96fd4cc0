#include "export/PackPlan.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vesk;

// A session of `takes` captured takes of six microphones and two mixes each, everything ticked,
// every rate and length on: the largest plan the dialog redoes after each keystroke.
packexport::PlanInput bigInput (int takes)
{
    packexport::PlanInput in;
    in.title = "Cab Pack";
    in.author = "Ann Bee";
    in.licence = "Mine";
    auto& s = in.selection;
    s.rate44k1 = s.rate48k = s.rate96k = true;
    s.length1024 = s.length2048 = s.length4096 = s.length200ms = s.length500ms = true;
    for (int n = 1; n <= takes; ++n)
    {
        packexport::PlanTake t;
        t.number = n;
        t.rig = library::Rig { "guitar", "cabinet", 1, {}, {}, "tube", "closed", {}, 4, 12.0, false };
        for (int m = 0; m < 6; ++m)
        {
            library::Channel c;
            c.ordinal = m + 1;
            c.slot = "grille_a";
            c.placement.micModel = library::Id<library::MicModelTag> { m + 1 };
            c.placement.distanceMm = 20.0;
            t.channels.push_back (c);
            t.channelTicks.push_back (true);
            t.names.mics.pieces.push_back ("Mic" + std::to_string (m));
            t.names.mics.facts.push_back ({});
        }
        for (const char* mix : { "Main", "Dark" })
            t.mixes.push_back ({ mix, std::vector<korvell::blend::StripParams> (6), true });
        t.names.author = in.author;
        t.names.fileCabName = "Cab";
        in.takes.push_back (std::move (t));
    }
    return in;
}

void packPlan (benchmark::State& state)
{
    const auto in = bigInput (static_cast<int> (state.range (0)));
    std::size_t files = 0;
    for (auto _ : state)
    {
        const auto plan = packexport::plan (in);
        files = plan.files.size();
        benchmark::DoNotOptimize (plan);
    }
    state.counters["files"] = static_cast<double> (files);
}
}

// The dialog's validation per keystroke: ours, takes x 6 mics x 2 mixes x 3 rates x 5 lengths.
BENCHMARK (packPlan)->Name ("packplan/takes x 6 mics, every rate and length")->Arg (1)->Arg (8)->Arg (32)->Unit (benchmark::kMicrosecond);
