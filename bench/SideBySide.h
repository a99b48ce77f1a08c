// Times two ways of doing the same work in alternation within one benchmark, so the ratio between them
// comes from the same run on the same machine state. runSideBySide times a unit's block path beside
// its plain per-sample reference: the iteration time Google Benchmark reports is the block path's; the
// counters give both costs per sample and the speed-up.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace vorda::bench
{
// Seconds spent in each of the two, over the whole run; the iteration time reported is the second's.
struct AlternatingSeconds
{
    double first = 0.0;
    double second = 0.0;
};

template <typename First, typename Second>
AlternatingSeconds timeAlternately (benchmark::State& state, First&& first, Second&& second)
{
    using Clock = std::chrono::steady_clock;
    AlternatingSeconds seconds;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        first();
        const auto middle = Clock::now();
        second();
        const auto end = Clock::now();
        seconds.first += std::chrono::duration<double> (middle - start).count();
        const double secondIteration = std::chrono::duration<double> (end - middle).count();
        seconds.second += secondIteration;
        state.SetIterationTime (secondIteration);
    }
    return seconds;
}

template <typename Reference, typename Fast>
void runSideBySide (benchmark::State& state, int samplesPerIteration, Reference&& reference, Fast&& fast)
{
    const auto seconds = timeAlternately (state, reference, fast);

    const double samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["reference_ns_per_sample"] = seconds.first * 1.0e9 / samples;
    state.counters["block_ns_per_sample"] = seconds.second * 1.0e9 / samples;
    state.counters["speed_up"] = seconds.second > 0.0 ? seconds.first / seconds.second : 0.0;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
}
} // namespace vorda::bench
