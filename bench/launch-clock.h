#pragma once

// The clock talvix-frame-ratio starts a measured process by and the process reads its start-up time from.

#include <time.h>

namespace talvix::bench {

inline double monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

} // namespace talvix::bench
