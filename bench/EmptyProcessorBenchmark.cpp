#include "processor/VordaAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// Baseline: the cost of a block through the processor interface with nothing sounding.
static void processorBlockBaseline (benchmark::State& state)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (processorBlockBaseline);
