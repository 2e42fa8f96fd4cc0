// The seeds' writers stamp packs, zips and libraries with the wall clock. Linked into the seed
// writer only, these take the place of the C library's wall-clock calls and answer one moment
// (2026-06-01 12:00:00 UTC), so that the seeds come out byte for byte the same on every run; the
// monotonic clocks, which time waits and timeouts, still run.
#include <ctime>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
constexpr std::time_t kHeldSeconds = 1780315200;

bool isWallClock (clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_TAI;
}
} // namespace

extern "C" int clock_gettime (clockid_t clock, struct timespec* now)
{
    if (! isWallClock (clock))
        return static_cast<int> (::syscall (SYS_clock_gettime, clock, now));
    now->tv_sec = kHeldSeconds;
    now->tv_nsec = 0;
    return 0;
}

extern "C" int gettimeofday (struct timeval* now, void*)
{
    now->tv_sec = kHeldSeconds;
    now->tv_usec = 0;
    return 0;
}

extern "C" std::time_t time (std::time_t* now)
{
    if (now != nullptr)
        *now = kHeldSeconds;
    return kHeldSeconds;
}
