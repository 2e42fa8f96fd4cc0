// Writes the fuzzer's seed packs into the folder named by the one argument: real packs as the
// writer makes them, from the smallest to one with several takes, mixes and strips.
#include "persist/PackFile.h"

#include "tests/model/PackSample.h"

#include <cstdio>
#include <filesystem>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: pack_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder (argv[1]);
    std::filesystem::create_directories (folder);

    auto imperial = vesk::testing::fullPack();
    imperial.card.unit = "in";
    imperial.card.notes = "Notes";
    const std::pair<const char*, vesk::PackModel> models[] = {
        { "smallest.cabpack", vesk::testing::smallestPack() },
        { "full.cabpack", vesk::testing::fullPack() },
        { "imperial.cabpack", imperial },
    };
    for (const auto& [name, model] : models)
    {
        std::filesystem::remove (folder / name);
        const auto written = vesk::pack::write (folder / name, model, 268435456, {});
        if (const auto* refusal = std::get_if<vesk::pack::Refusal> (&written))
        {
            std::fprintf (stderr, "pack_fuzz_seeds: %s: %s [%s]\n", name, refusal->message.c_str(), refusal->detail.c_str());
            return 1;
        }
    }
    return 0;
}
