// library_check/1GiB: the content check of a library of about 1 GiB of takes (six microphones,
// 20 s raw and 0.5 s IR at 96 kHz each, saved through the row inserters), as the start-up runs it
// on its own thread through a read-only connection of its own, with the file's pages in the page
// cache ("warm") and dropped from it first ("cold", posix_fadvise on the file alone): SQLite's
// quick check, which the start-up ran before, against its integrity check, which it runs now; and
// the whole check of a picked library (header, schema against a new library's, size, integrity
// check) warm. Reported in milliseconds, with the file's size in GiB.

#include "BenchLibrary.h"
#include "persist/Checked.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace
{
using namespace vesk::bench;
namespace transfer = vesk::library::transfer;

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct BigLibrary
{
    std::filesystem::path root, path;
    double gib = 0.0;

    BigLibrary()
    {
        root = benchFolder();
        path = root / "library.db";
        auto library = openLibrary (path);
        std::vector<std::vector<float>> raws, irs;
        for (std::size_t i = 0; i < kChannels; ++i)
        {
            raws.push_back (signal (kRawFrames, 0.5f + 0.05f * static_cast<float> (i)));
            irs.push_back (signal (kIrFrames, 0.9f));
        }
        const auto session = addSession (library);
        const auto rig = addOpenRig (library, session);
        for (std::int32_t number = 1; std::filesystem::file_size (path) < static_cast<std::uintmax_t> (kGiB); ++number)
            saveTake (library, session, rig, number, raws, irs);
        gib = static_cast<double> (std::filesystem::file_size (path)) / kGiB;
    }

    ~BigLibrary()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    void dropFromCache() const
    {
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error ("cannot open the library");
        ::fdatasync (fd);
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close (fd);
    }
};

BigLibrary& bigLibrary()
{
    static BigLibrary library;
    return library;
}

void startUpCheck (benchmark::State& state, transfer::detail::Scan scan, bool cold)
{
    auto& big = bigLibrary();
    const auto canonical = std::filesystem::canonical (big.path).string();
    const auto id = transfer::fileIdentity (canonical);
    for (auto _ : state)
    {
        if (cold)
            big.dropFromCache();
        const auto t0 = Clock::now();
        const auto verdict = transfer::detail::scanFile (canonical, *id, scan);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! verdict.ok())
            state.SkipWithError (verdict.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

void quickCheck (benchmark::State& state, bool cold)
{
    startUpCheck (state, transfer::detail::Scan::quick, cold);
}

void integrityCheck (benchmark::State& state, bool cold)
{
    startUpCheck (state, transfer::detail::Scan::integrity, cold);
}

void pickedCheck (benchmark::State& state)
{
    auto& big = bigLibrary();
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        const auto checked = transfer::check (big.path.string(), transfer::ReadPages::yes);
        state.SetIterationTime (seconds (Clock::now() - t0));
        if (! checked.ok())
            state.SkipWithError (checked.failure().message.c_str());
    }
    state.counters["GiB"] = big.gib;
}

BENCHMARK_CAPTURE (quickCheck, warm, false)->Name ("library_check/1GiB quick check (the start-up before), warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (quickCheck, cold, true)->Name ("library_check/1GiB quick check (the start-up before), cold")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, warm, false)->Name ("library_check/1GiB integrity check (the start-up now), warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (integrityCheck, cold, true)->Name ("library_check/1GiB integrity check (the start-up now), cold")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (pickedCheck)->Name ("library_check/1GiB whole check of a picked library, warm")->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
}
