// Times a unit's block path and its plain per-sample reference in alternation within one benchmark,
// so the ratio between them comes from the same run on the same machine state. The iteration time
// Google Benchmark reports is the block path's; the counters give both costs per sample and the
// speed-up.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace vorda::bench
{
template <typename Reference, typename Fast>
void runSideBySide (benchmark::State& state, int samplesPerIteration, Reference&& reference, Fast&& fast)
{
    using Clock = std::chrono::steady_clock;
    double referenceSeconds = 0.0;
    double fastSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        reference();
        const auto middle = Clock::now();
        fast();
        const auto end = Clock::now();
        referenceSeconds += std::chrono::duration<double> (middle - start).count();
        const double fastIteration = std::chrono::duration<double> (end - middle).count();
        fastSeconds += fastIteration;
        state.SetIterationTime (fastIteration);
    }

    const double samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["reference_ns_per_sample"] = referenceSeconds * 1.0e9 / samples;
    state.counters["block_ns_per_sample"] = fastSeconds * 1.0e9 / samples;
    state.counters["speed_up"] = fastSeconds > 0.0 ? referenceSeconds / fastSeconds : 0.0;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
}
} // namespace vorda::bench
