// A loaded machine, as musicians' machines often are: while it lives, as many spinning threads as
// the process may run on cores (two at least) compete with the test's own threads. Made and
// destroyed on one thread; the destructor stops and joins the spinning threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

namespace vorda::test
{
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max (2u, coresThisProcessMayUse()); ++i)
            threads.emplace_back (
                [this]
                {
                    volatile unsigned spins = 0;
                    while (!stop.load (std::memory_order_relaxed))
                        spins = spins + 1;
                });
    }

    ~BusyCores()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }

    BusyCores (const BusyCores&) = delete;
    BusyCores& operator= (const BusyCores&) = delete;

    // The machine's cores count only where the process may run: a test program pinned to two
    // cores of eight (a shared build machine) keeps both busy with two spinners, where eight would
    // starve every other test pinned beside it for as long as the loaded test runs.
    static unsigned coresThisProcessMayUse()
    {
        cpu_set_t cores;
        CPU_ZERO (&cores);
        if (::sched_getaffinity (0, sizeof (cores), &cores) == 0)
            return static_cast<unsigned> (CPU_COUNT (&cores));
        return std::thread::hardware_concurrency();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};
} // namespace vorda::test
