// The whole processor at 48 kHz in blocks of 512 with the delay and reverb on: 0, 1 and 8 voice
// modules sounding. Reports the real-time factor (seconds of audio per second of computing) next
// to the cost per block.
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setPlain (VordaAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void wholeProcessor (benchmark::State& state)
{
    const int voices = static_cast<int> (state.range (0));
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

    for (auto _ : state)
    {
        processor->processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realTimeFactor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (wholeProcessor)->Arg (0)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
