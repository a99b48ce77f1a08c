/*
 * Measures what the step sequencer costs per sample when it runs free, follows a host transport or
 * plays in chord mode, beside a baseline with the sequencer switched off. The shared runner
 * configures the sequencer once, outside the timed loop; each iteration then passes the transport
 * in and processes 512 samples. Notes land in counters, so no voice is rendered. Items are samples
 * in all cases, so their rates compare directly.
 */
#include "engine/SimpleObject.h"
#include "processor/StepSequencer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Note entry point that only counts, so the figure is the sequencer's own cost.
class CountingTarget : public SimpleObject
{
public:
    void noteOn (int, int, int) override { ++notes; }
    void noteOff (int, int) override { ++notes; }
    long notes = 0;
};

constexpr int sequencerBlockSize = 512;

void runBlocks (benchmark::State& state, bool followHost, int mode)
{
    // Declared before the sequencer, which is given their addresses, so that they are destroyed
    // after it.
    CountingTarget module8;
    CountingTarget allocator;
    auto uiEvents = std::make_unique<LockFreeQueue<int>>();
    std::atomic<bool> editorActive{false};
    StepSequencer sequencer ({&module8, &allocator, nullptr, uiEvents.get(), &editorActive});
    sequencer.setSampleRate (48000.0);
    sequencer.setTempo (120.0);
    sequencer.setRate (15.0f); // "1/32": a step every 3000 samples
    sequencer.setMode (static_cast<float> (mode));
    sequencer.setFollowHostTransport (followHost ? 1.0f : 0.0f);
    sequencer.setOutput (1.0f);
    sequencer.setSequencerOn (1.0f);

    StepSequencer::HostTransport transport;
    transport.isPlaying = true;
    transport.positionMoved = true;
    // At 120 beats a minute two beats pass each second: 512 * 2 / 48000 is about 0.0213 beats a
    // block, and a step of 3000 samples comes about every 5.9 blocks.
    const double beatsPerBlock = sequencerBlockSize * 2.0 / 48000.0;

    for (auto _ : state)
    {
        sequencer.beginBlock (transport);
        for (int i = 0; i < sequencerBlockSize; ++i)
            sequencer.processSample();
        // Moves on by the samples just processed, so the next block starts where this one ended.
        transport.ppqPosition += beatsPerBlock;
    }
    benchmark::DoNotOptimize (allocator.notes);
    state.SetItemsProcessed (state.iterations() * sequencerBlockSize);
}
} // namespace

// Baseline in the same run: drawing the per-sample random value alone (the sequencer switched off).
static void sequencerSwitchedOffBaseline (benchmark::State& state)
{
    CountingTarget module8;
    CountingTarget allocator;
    StepSequencer sequencer ({&module8, &allocator, nullptr, nullptr, nullptr});
    for (auto _ : state)
    {
        sequencer.beginBlock ({});
        for (int i = 0; i < sequencerBlockSize; ++i)
            sequencer.processSample();
        benchmark::DoNotOptimize (sequencer.getRandomValue());
    }
    state.SetItemsProcessed (state.iterations() * sequencerBlockSize);
}
BENCHMARK (sequencerSwitchedOffBaseline);

static void sequencerFreeRunning (benchmark::State& state)
{
    runBlocks (state, false, StepSequencer::forwards);
}
BENCHMARK (sequencerFreeRunning);

static void sequencerFollowingHost (benchmark::State& state)
{
    runBlocks (state, true, StepSequencer::forwards);
}
BENCHMARK (sequencerFollowingHost);

static void sequencerChordFollowingHost (benchmark::State& state)
{
    runBlocks (state, true, StepSequencer::chord);
}
BENCHMARK (sequencerChordFollowingHost);
