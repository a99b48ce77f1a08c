// The processor time of the calling thread, in seconds: what a benchmark of message-thread work
// measures on a shared machine, where wall time also counts the other programs' turns.
#pragma once

#include <ctime>

inline double threadCpuSeconds()
{
    timespec time{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double> (time.tv_sec) + 1.0e-9 * static_cast<double> (time.tv_nsec);
}
