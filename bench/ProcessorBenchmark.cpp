// The whole processor at 48 kHz with the delay and reverb on: 0, 1 and 8 voice modules sounding, in
// blocks of 64 and 512, and eight modules in blocks of 32 and 4096 as well (the cost per sample should
// not depend on the block size). Reports the real-time factor (seconds of audio per second of
// computing) next to the cost per block, and the worst block's share of its own duration with the
// share that no more than one block in a thousand exceeds (on a shared machine the very worst block is
// often one the system interrupted). Then eight modules in blocks of 512 beside the same processor
// rendering sample by sample through the units' plain per-sample code, in the same run; one processor
// alternating between blocks of 512 and blocks of 32 or 4096, for their ratio within one run; and
// blocks of 64 while chords start and end inside blocks, for the worst block.
#include "SideBySide.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

// Each block's share of its duration, in steps of 0.5 % (the last step holds everything above), and
// the worst.
class BlockShares
{
public:
    explicit BlockShares (int blockSize) : blockSeconds (blockSize / sampleRate) {}

    void add (std::chrono::steady_clock::time_point start)
    {
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worstSeconds = std::max (worstSeconds, seconds);
        ++shares[std::min<std::size_t> (shares.size() - 1, static_cast<std::size_t> (seconds / blockSeconds * 200.0))];
        ++count;
    }

    // The worst share, and the share no more than one block in a thousand exceeds: a stray interruption
    // of the virtual machine lands in the worst block alone.
    void report (benchmark::State& state) const
    {
        std::int64_t above = 0;
        std::size_t step = shares.size();
        while (step > 0 && (above + shares[step - 1]) * 1000 <= count)
            above += shares[--step];
        state.counters["blockShare999"] = static_cast<double> (step) / 200.0;
        state.counters["worstBlockShare"] = worstSeconds / blockSeconds;
    }

private:
    double blockSeconds;
    double worstSeconds = 0.0;
    std::array<std::int64_t, 401> shares{};
    std::int64_t count = 0;
};

std::unique_ptr<VordaAudioProcessor> makeSoundingProcessor (int blockSize)
{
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
    return processor;
}

// Settles the parameter ramps, then starts the notes.
void startNotes (VordaAudioProcessor& processor, int voices, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, none;
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, static_cast<juce::uint8> (100)), 0);
    for (int i = 0; i < 64; ++i)
        processor.processBlock (buffer, none);
    processor.processBlock (buffer, midi);
}

void wholeProcessor (benchmark::State& state)
{
    const int voices = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    // The processor reads and writes its data files: never the real user folders.
    const vorda::test::TemporaryXdgFolders folders;
    auto processor = makeSoundingProcessor (blockSize);
    startNotes (*processor, voices, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    BlockShares shares (blockSize);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        shares.add (start);
    }
    shares.report (state);

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realTimeFactor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Eight modules in blocks of 512: the block rendering beside the sample-by-sample rendering.
void wholeProcessorBesideReference (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const vorda::test::TemporaryXdgFolders folders;
    auto reference = makeSoundingProcessor (blockSize);
    auto block = makeSoundingProcessor (blockSize);
    reference->setRendersSampleBySample (true);
    startNotes (*reference, 8, blockSize);
    startNotes (*block, 8, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    vorda::bench::runSideBySide (
        state, blockSize,
        [&]
        {
            reference->processBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        },
        [&]
        {
            block->processBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        });
}
// Eight modules in one processor, rendering alternately 4096 samples in blocks of 512 and 4096 samples
// in blocks of `block` (32 or 4096): the cost per sample of each block size, and their ratio, from the
// same run and the same caches. The iteration time reported is the other block size's.
void blockSizeBeside512 (benchmark::State& state)
{
    constexpr int stretch = 4096;
    constexpr int baseBlock = 512;
    const int blockSize = static_cast<int> (state.range (0));
    const vorda::test::TemporaryXdgFolders folders;
    auto processor = makeSoundingProcessor (std::max (blockSize, baseBlock));
    startNotes (*processor, 8, baseBlock);

    juce::AudioBuffer<float> base (2, baseBlock), other (2, blockSize);
    juce::MidiBuffer none;
    const auto render = [&] (juce::AudioBuffer<float>& buffer)
    {
        for (int done = 0; done < stretch; done += buffer.getNumSamples())
        {
            processor->processBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    const auto seconds = vorda::bench::timeAlternately (
        state, [&] { render (base); }, [&] { render (other); });

    const double samples = static_cast<double> (state.iterations()) * stretch;
    state.counters["ns_per_sample_at_512"] = seconds.first * 1.0e9 / samples;
    state.counters["ns_per_sample"] = seconds.second * 1.0e9 / samples;
    state.counters["cost_against_512"] = seconds.first > 0.0 ? seconds.second / seconds.first : 0.0;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
}

// Blocks of 64 while eight-note chords start inside a block and end inside another, over and over:
// the blocks where notes start are the costly ones.
void blocksOf64WithChords (benchmark::State& state)
{
    constexpr int blockSize = 64;
    const vorda::test::TemporaryXdgFolders folders;
    auto processor = makeSoundingProcessor (blockSize);
    startNotes (*processor, 0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer chord, release, none;
    for (int v = 0; v < 8; ++v)
    {
        chord.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, static_cast<juce::uint8> (100)), 17 + v);
        release.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * v), 40);
    }
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    BlockShares shares (blockSize);
    std::int64_t block = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (block % 96 == 0)
            midi.addEvents (chord, 0, -1, 0);
        else if (block % 96 == 60)
            midi.addEvents (release, 0, -1, 0);
        ++block;

        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        shares.add (start);
    }
    shares.report (state);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (wholeProcessor)
    ->ArgNames ({"voices", "block"})
    ->ArgsProduct ({{0, 1, 8}, {64, 512}})
    ->Args ({8, 32})
    ->Args ({8, 4096})
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (blockSizeBeside512)
    ->ArgName ("block")
    ->Arg (32)
    ->Arg (4096)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (blocksOf64WithChords)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeProcessorBesideReference)->UseManualTime()->Unit (benchmark::kMicrosecond);
