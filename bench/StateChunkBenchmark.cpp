// The plug-in state a host saves with its project and restores when it opens it, for a full patch.
//
// saveState times getStateInformation (the global data file written, the current patch captured,
// the "STATE" tree turned into binary XML) against the capture alone in the same run.
//
// restoreState times setStateInformation of that chunk (XML parsed and checked, the patch loaded
// with the locks, the lock tree taken over) against loading the same patch tree directly.
#include "patches/PatchTree.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct SavedInstance
{
    SavedInstance()
    {
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        auto patch = createEmptyPatchTree();
        patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, "Benchmark", nullptr);
        processor->getPatchManager().setCurrentPatch (patch);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const vorda::test::TemporaryXdgFolders folders;
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();
};

void saveState (benchmark::State& state)
{
    SavedInstance fixture;
    auto& processor = *fixture.processor;
    double saveSeconds = 0.0, captureSeconds = 0.0;
    juce::MemoryBlock chunk;

    for (auto _ : state)
    {
        auto start = Clock::now();
        auto patch = processor.getPatchManager().getCurrentPatchTree();
        benchmark::DoNotOptimize (patch);
        captureSeconds += secondsSince (start);

        start = Clock::now();
        processor.getStateInformation (chunk);
        const double seconds = secondsSince (start);
        saveSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const auto runs = static_cast<double> (state.iterations());
    state.counters["save_ms"] = saveSeconds * 1.0e3 / runs;
    state.counters["capture_ms"] = captureSeconds * 1.0e3 / runs;
    state.counters["save_per_capture"] = captureSeconds > 0.0 ? saveSeconds / captureSeconds : 0.0;
    state.counters["chunk_bytes"] = static_cast<double> (chunk.getSize());
}

void restoreState (benchmark::State& state)
{
    SavedInstance fixture;
    auto& processor = *fixture.processor;
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    const auto patch = processor.getPatchManager().getCurrentPatchTree();
    double restoreSeconds = 0.0, loadSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        processor.getPatchManager().loadPatch (patch);
        loadSeconds += secondsSince (start);
        processor.drainChangedParameters();

        start = Clock::now();
        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        const double seconds = secondsSince (start);
        restoreSeconds += seconds;
        state.SetIterationTime (seconds);
        processor.drainChangedParameters();
    }

    const auto runs = static_cast<double> (state.iterations());
    state.counters["restore_ms"] = restoreSeconds * 1.0e3 / runs;
    state.counters["load_ms"] = loadSeconds * 1.0e3 / runs;
    state.counters["restore_per_load"] = loadSeconds > 0.0 ? restoreSeconds / loadSeconds : 0.0;
}
} // namespace

BENCHMARK (saveState)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (restoreState)->UseManualTime()->Unit (benchmark::kMillisecond);
