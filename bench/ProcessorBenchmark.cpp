// The whole processor at 48 kHz with the delay and reverb on: 0, 1 and 8 voice modules sounding, in
// blocks of 64 and 512, and eight modules in blocks of 32 and 4096 as well (the cost per sample should
// not depend on the block size). Reports the real-time factor (seconds of audio per second of
// computing) next to the cost per block, and the worst block's share of its own duration.
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

void setPlain (VordaAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void wholeProcessor (benchmark::State& state)
{
    const int voices = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    // The processor reads and writes its data files: never the real user folders.
    const vorda::test::TemporaryXdgFolders folders;
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    setPlain (*processor, "KeyboardVoiceMode", 0.0f);
    setPlain (*processor, "DelayBypass", 1.0f);
    for (int n = 1; n <= 8; ++n)
    {
        setPlain (*processor, "voice" + juce::String (n) + "vco1mix", 0.0f);
        setPlain (*processor, "voice" + juce::String (n) + "vcfcutoff", 0.8f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, none;
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, static_cast<juce::uint8> (100)), 0);

    // Settle the parameter ramps, then start the notes.
    for (int i = 0; i < 64; ++i)
        processor->processBlock (buffer, none);
    processor->processBlock (buffer, midi);

    double worstSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        worstSeconds =
            std::max (worstSeconds, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realTimeFactor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["worstBlockShare"] = worstSeconds / (blockSize / sampleRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (wholeProcessor)
    ->ArgNames ({"voices", "block"})
    ->ArgsProduct ({{0, 1, 8}, {64, 512}})
    ->Args ({8, 32})
    ->Args ({8, 4096})
    ->Unit (benchmark::kMicrosecond);
