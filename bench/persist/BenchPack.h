#pragma once

// What the pack benchmarks share: a pack of about 256 MiB of IR samples, the most a pack holds.

#include "model/PackModel.h"

#include <filesystem>

namespace vesk::bench
{
// 56 takes of six microphones, each IR two seconds at 96 kHz.
PackModel bigPack();

// The big pack written once per run into a private folder, removed at exit.
const std::filesystem::path& packFile();
}
