#pragma once

// What the pack benchmarks share: a pack of about 256 MiB of IR samples, the most a pack holds.

#include "model/PackModel.h"

#include <filesystem>

namespace vesk::bench
{
// 56 takes of six microphones, each IR two seconds at 96 kHz.
PackModel bigPack();

// One take of all six microphones (grille A to D, room, rear), each holding ir, at rate.
PackTake benchTake (std::int32_t number, std::int32_t rate, const std::vector<float>& ir);

// The big pack written once per run into a private folder, removed at exit.
const std::filesystem::path& packFile();
}
