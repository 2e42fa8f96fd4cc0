#pragma once

// What the library benchmarks share: a private folder, a library made the program's way, and
// takes saved through the library's row inserters.

#include "persist/Id.h"
#include "persist/Library.h"
#include "persist/Records.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vesk::bench
{
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRate = 96000;
constexpr std::size_t kChannels = 6;
constexpr std::size_t kRawFrames = 20 * kRate;
constexpr std::size_t kIrFrames = kRate / 2;

// A private folder on the build's disk; HOME and the data folder point into it, so a benchmark
// never touches the user's own.
std::filesystem::path benchFolder();

library::Library openLibrary (const std::filesystem::path& path);

// A deterministic signal of the given length and scale.
std::vector<float> signal (std::size_t frames, float scale);

library::Id<library::SessionTag> addSession (library::Library& library);
library::Id<library::RigTag> addOpenRig (library::Library& library, library::Id<library::SessionTag> session);

// One capture of six microphones (raw recording and IR each) in one transaction.
void saveTake (library::Library& library, library::Id<library::SessionTag> session, library::Id<library::RigTag> rig,
               std::int32_t number, const std::vector<std::vector<float>>& raws, const std::vector<std::vector<float>>& irs);

double seconds (Clock::duration d);

// This process's bytes read so far, from /proc/self/io: from the drive (read_bytes) and through
// read calls, the page cache's included (rchar).
struct ReadBytes
{
    double drive = 0.0;
    double calls = 0.0;
};
ReadBytes readBytes();

// Writes back what is dirty and drops the whole page cache (sync; echo 3 > drop_caches); false
// when this process may not.
bool dropAllCaches();

// A library of six-microphone takes (20 s raw and 0.5 s IR at 96 kHz each) of at least the given
// size, made in a benchmark folder of its own and removed with it; its session and rig stay for
// more takes.
struct BigLibrary
{
    explicit BigLibrary (double gib);
    ~BigLibrary();
    BigLibrary (const BigLibrary&) = delete;
    BigLibrary& operator= (const BigLibrary&) = delete;

    // Drops the file's pages from the page cache (posix_fadvise on the file alone), after
    // writing back what is dirty.
    static void dropFromCache (const std::filesystem::path& file);

    // Saves one more take in a process of its own (forked: no other thread of this one may be
    // using SQLite) and kills it with SIGKILL once the save's journal is there and pages of the
    // take have reached the file itself, which the next opening must take out again.
    void killMidSave();

    std::filesystem::path root, path;
    double gib = 0.0;
    library::Id<library::SessionTag> session;
    library::Id<library::RigTag> rig;
    std::int32_t takes = 0;
    std::vector<std::vector<float>> raws, irs;
};
}
