// A loaded machine, as musicians' machines often are: while it lives, as many spinning threads as
// the machine has cores (two at least) compete with the test's own threads. Made and destroyed on
// one thread; the destructor stops and joins the spinning threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vorda::test
{
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max (2u, std::thread::hardware_concurrency()); ++i)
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

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};
} // namespace vorda::test
