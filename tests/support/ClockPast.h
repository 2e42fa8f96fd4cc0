#pragma once

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Waits until the coarse wall clock, which stamps a file's status changes, has passed the file's
// last one, so that the next write is sure to give it another. Returns at once on a clock error.
inline void waitPastChangeTime (const struct stat& file)
{
    for (timespec now {}; ::clock_gettime (CLOCK_REALTIME_COARSE, &now) == 0
                          && (now.tv_sec < file.st_ctim.tv_sec
                              || (now.tv_sec == file.st_ctim.tv_sec && now.tv_nsec <= file.st_ctim.tv_nsec));)
        ::usleep (1000);
}
